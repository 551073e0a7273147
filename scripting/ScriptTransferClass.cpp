// DCCTransfer: a copy of one file transfer's nick, server, path and size.
#include "dcc/DCCTransfer.h"
#include "scripting/ScriptClasses.h"
#include "scripting/ScriptObjects.h"

#include <limits>

namespace {

// Null until RegisterTransferClass() has run. SCRIPT_GETTER builds this name from the class name
// plus "Class", so the two have to stay in step.
zend_class_entry* DCCTransferClass = nullptr;

}  // namespace

SCRIPT_GETTER(DCCTransfer, getNick, "nick")
SCRIPT_GETTER(DCCTransfer, getServer, "server")
SCRIPT_GETTER(DCCTransfer, getFile, "file")
SCRIPT_GETTER(DCCTransfer, getSize, "size")

namespace {

const zend_function_entry kTransferMethods[] = {
    ZEND_ME(DCCTransfer, getNick, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(DCCTransfer, getServer, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(DCCTransfer, getFile, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(DCCTransfer, getSize, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_FE_END
};

}  // namespace

// The getters and MakeDCCTransferObject() repeat these property names as plain text, which the
// compiler does not compare.
void RegisterTransferClass()
{
    DCCTransferClass = RegisterScriptClass("DCCTransfer", kTransferMethods, {"nick", "server", "file"}, {"size"});
}

// Everything is read once, here. The object keeps no link to the transfer, so a script may hold it
// after the transfer is gone.
void MakeDCCTransferObject(zval* target, const TDCCTransfer& transfer)
{
    MakeScriptObject(target, DCCTransferClass);
    SetTextProperty(DCCTransferClass, target, "nick", transfer.GetNick());
    SetTextProperty(DCCTransferClass, target, "server", transfer.GetServer());
    SetTextProperty(DCCTransferClass, target, "file", transfer.GetFile());
    // Sizes above the engine's integer range are not offered; clamp anyway.
    const std::uint64_t size = transfer.GetSize();
    // With a 64-bit zend_long the limit is 9223372036854775807. One byte more would become
    // negative in the cast; it is stored as the limit instead.
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<zend_long>::max());
    SetLongProperty(DCCTransferClass, target, "size", static_cast<zend_long>(size > limit ? limit : size));
}
