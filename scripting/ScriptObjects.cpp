/*
 * Wraps the engine calls that register a script class, create its objects and move property values
 * in and out. The entry returned by RegisterScriptClass() is passed to the property helpers as the
 * scope, without which the private properties could not be reached.
 */
#include "scripting/ScriptObjects.h"

#include "scripting/ScriptClasses.h"

// An empty view may have a null data pointer, so a literal stands in for it. The bytes are copied,
// so the text need not outlive the call.
void SetScriptString(zval* target, std::string_view text)
{
    ZVAL_STRINGL(target, text.empty() ? "" : text.data(), text.size());
}

// The local entry is only a template: the engine copies it and returns the lasting one, which
// callers keep.
zend_class_entry* RegisterScriptClass(const char* name, const zend_function_entry* methods,
                                      std::initializer_list<std::string_view> texts,
                                      std::initializer_list<std::string_view> integers)
{
    zend_class_entry entry;
    INIT_CLASS_ENTRY_EX(entry, name, std::char_traits<char>::length(name), methods);
    zend_class_entry* type = zend_register_internal_class(&entry);
    for (std::string_view property : texts)
        zend_declare_property_string(type, property.data(), property.size(), "", ZEND_ACC_PRIVATE);
    for (std::string_view property : integers)
        zend_declare_property_long(type, property.data(), property.size(), 0, ZEND_ACC_PRIVATE);
    return type;
}

void MakeScriptObject(zval* target, zend_class_entry* type)
{
    object_init_ex(target, type);
}

void SetTextProperty(zend_class_entry* type, zval* object, std::string_view name, std::string_view value)
{
    zend_update_property_stringl(type, Z_OBJ_P(object), name.data(), name.size(), value.empty() ? "" : value.data(),
                                 value.size());
}

void SetLongProperty(zend_class_entry* type, zval* object, std::string_view name, zend_long value)
{
    zend_update_property_long(type, Z_OBJ_P(object), name.data(), name.size(), value);
}

std::string TextProperty(zend_class_entry* type, zval* object, std::string_view name)
{
    zval scratch;
    const zval* value = zend_read_property(type, Z_OBJ_P(object), name.data(), name.size(), true, &scratch);
    // A property can hold a reference; the type test needs the value behind it.
    ZVAL_DEREF(value);
    if (Z_TYPE_P(value) != IS_STRING)
        return {};
    return std::string(Z_STRVAL_P(value), Z_STRLEN_P(value));
}

// Keeps the stored type, so it serves text and integer properties alike. The result holds its own
// reference and can outlive the object.
void ReturnProperty(zend_class_entry* type, zval* object, std::string_view name, zval* result)
{
    zval scratch;
    zval* value = zend_read_property(type, Z_OBJ_P(object), name.data(), name.size(), true, &scratch);
    ZVAL_COPY_DEREF(result, value);
}
