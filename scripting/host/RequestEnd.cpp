#include "scripting/host/RequestEnd.h"

#include "scripting/host/VelkoScriptHost.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "scripting/host/ZendApi.h"
// Declared without C linkage.
extern "C" {
#include <ext/standard/basic_functions.h>
}
#include <zend_objects.h>
#include <zend_objects_API.h>

namespace {

std::string TextOf(const zend_string* text)
{
    return text ? std::string(ZSTR_VAL(text), ZSTR_LEN(text)) : std::string();
}

// The file that defines the code: the piece's script ("" for the engine's own).
std::string ScriptOf(const zend_function* function)
{
    return function && function->type == ZEND_USER_FUNCTION ? TextOf(function->op_array.filename) : std::string();
}

std::string ScriptOf(const zend_class_entry* type)
{
    return type && type->type == ZEND_USER_CLASS ? TextOf(type->info.user.filename) : std::string();
}

// Whether the piece ran (its script had budget left).
bool RunPiece(VS_ShutdownPieces& pieces, const std::string& script, void (*body)(void*), void* context)
{
    const long budget = pieces.Budget(script);
    if (budget <= 0)
        return false;
    VS_StartBudget(budget);
    VS_Guarded(body, context);
    pieces.Ran(script);
    return true;
}

zval* EntryAt(HashTable* table, std::uint32_t position)
{
    zval* entry = HT_IS_PACKED(table) ? &table->arPacked[position] : &table->arData[position].val;
    return Z_TYPE_P(entry) == IS_UNDEF ? nullptr : entry;
}

void CallShutdownFunction(void* context)
{
    auto* function = static_cast<php_shutdown_function_entry*>(context);
    zval returned;
    ZVAL_UNDEF(&returned);
    function->fci.retval = &returned;
    zend_call_function(&function->fci, &function->fci_cache);
    zval_ptr_dtor(&returned);
}

void FreeShutdownFunctions(void*)
{
    php_free_shutdown_functions();
}

// Positions stay valid while the functions that run append others.
void RunShutdownFunctions(VS_ShutdownPieces& pieces)
{
    for (std::uint32_t position = 0;; ++position) {
        HashTable* functions = BG(user_shutdown_function_names);
        if (!functions || position >= functions->nNumUsed)
            break;
        zval* entry = EntryAt(functions, position);
        if (!entry)
            continue;
        auto* function = static_cast<php_shutdown_function_entry*>(Z_PTR_P(entry));
        RunPiece(pieces, ScriptOf(function->fci_cache.function_handler), CallShutdownFunction, function);
    }
    // Their references go: a destructor may run.
    if (BG(user_shutdown_function_names))
        RunPiece(pieces, std::string(), FreeShutdownFunctions, nullptr);
}

struct Global {
    HashTable* table;
    Bucket* bucket;
};

void DeleteGlobal(void* context)
{
    auto* global = static_cast<Global*>(context);
    zend_hash_del_bucket(global->table, global->bucket);
}

// As the engine does: a global that holds the last reference to an object
// goes, newest first, until a pass deletes nothing more.
void DestroyGlobals(VS_ShutdownPieces& pieces)
{
    HashTable* symbols = &EG(symbol_table);
    std::uint32_t count = 0;
    do {
        count = zend_hash_num_elements(symbols);
        for (std::uint32_t position = symbols->nNumUsed; position-- > 0;) {
            if (position >= symbols->nNumUsed)
                continue;
            Bucket* bucket = symbols->arData + position;
            if (Z_TYPE(bucket->val) != IS_OBJECT || Z_REFCOUNT(bucket->val) != 1)
                continue;
            zend_object* object = Z_OBJ(bucket->val);
            Global global{symbols, bucket};
            if (!RunPiece(pieces, ScriptOf(object->ce), DeleteGlobal, &global))
                GC_ADD_FLAGS(object, IS_OBJ_DESTRUCTOR_CALLED);
        }
    } while (count != zend_hash_num_elements(symbols));
}

void CallDestructor(void* context)
{
    auto* object = static_cast<zend_object*>(context);
    object->handlers->dtor_obj(object);
}

// Every other object, in the order they were made; one left out is marked
// as destructed, so that the engine's own pass leaves it too.
void CallDestructors(VS_ShutdownPieces& pieces)
{
    EG(flags) |= EG_FLAGS_OBJECT_STORE_NO_REUSE;
    for (std::uint32_t i = 1; i < EG(objects_store).top; ++i) {
        zend_object* object = EG(objects_store).object_buckets[i];
        if (!IS_OBJ_VALID(object) || (OBJ_FLAGS(object) & IS_OBJ_DESTRUCTOR_CALLED))
            continue;
        GC_ADD_FLAGS(object, IS_OBJ_DESTRUCTOR_CALLED);
        if (object->handlers->dtor_obj == zend_objects_destroy_object && !object->ce->destructor)
            continue;
        GC_ADDREF(object);
        RunPiece(pieces, ScriptOf(object->ce), CallDestructor, object);
        GC_DELREF(object);
    }
}

}  // namespace

void EndRequestPieceByPiece(VS_ShutdownPieces& pieces)
{
    // As the engine's own end does: a handled out-of-memory error no longer
    // keeps script code from running.
    EG(flags) |= EG_FLAGS_IN_SHUTDOWN;
#ifdef ZEND_HAS_OOM
    EG(delayed_oom).state = ZEND_OOM_STATE_NONE;
#endif
    EG(current_execute_data) = nullptr;
    RunShutdownFunctions(pieces);
    DestroyGlobals(pieces);
    CallDestructors(pieces);
    // What is left (output handlers, the modules' ends, streams) may still
    // run script code: under one last budget.
    VS_StartBudget(std::max(pieces.Budget(std::string()), 0L));
    php_request_shutdown(nullptr);
}
