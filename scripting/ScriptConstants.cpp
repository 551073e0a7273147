/*
 * Makes the program's numbers known to scripts by name, as integer constants of the script module.
 * One loop takes event names from ScriptEventConstant, with the event id as the value; the other
 * walks the fixed table below. Both go through Register.
 */
#include "session/seams/ScriptEvents.h"

#include "scripting/ScriptModule.h"
#include "scripting/ScriptProgram.h"

#include <string_view>
#include <utility>

#include "scripting/host/ZendApi.h"

void RegisterScriptConstants(int module);

namespace {

using namespace ScriptDialogValue;

// The mask forms run from 0 to 5, so they pass unchanged through the cut to one byte in the
// getMask method of HostMask.
constexpr std::pair<std::string_view, zend_long> kConstants[] = {
    {"mrNone", mrNone},
    {"mrOk", mrOk},
    {"mrCancel", mrCancel},
    {"mrAbort", mrAbort},
    {"mrRetry", mrRetry},
    {"mrIgnore", mrIgnore},
    {"mrYes", mrYes},
    {"mrNo", mrNo},
    {"mrAll", mrAll},
    {"mtWarning", mtWarning},
    {"mtError", mtError},
    {"mtInformation", mtInformation},
    {"mtConfirmation", mtConfirmation},
    {"mtCustom", mtCustom},
    {"mbYes", mbYes},
    {"mbNo", mbNo},
    {"mbOK", mbOK},
    {"mbCancel", mbCancel},
    {"mbHelp", mbHelp},
    {"mbAbort", mbAbort},
    {"mbRetry", mbRetry},
    {"mbIgnore", mbIgnore},
    {"mbAll", mbAll},
    {"MASK_NICK_USER_HOST", 0},
    {"MASK_NICK_USER_TLD", 1},
    {"MASK_USER_HOST", 2},
    {"MASK_USER_TLD", 3},
    {"MASK_HOST", 4},
    {"MASK_TLD", 5},
};

void Register(std::string_view name, zend_long value, int module)
{
    // The name goes in with its length, without a terminator being counted. CONST_PERSISTENT keeps
    // the constant beyond the end of a request.
    zend_register_long_constant(name.data(), name.size(), value, CONST_PERSISTENT, module);
}

}  // namespace

// The event constants first (3, 45 and 46 have none), then the dialog and
// mask constants.
void RegisterScriptConstants(int module)
{
    for (int id = 0; id < kScriptEventCount; ++id)
        if (const std::string_view name = ScriptEventConstant(id); !name.empty())
            Register(name, id, module);
    for (const auto& [name, value] : kConstants)
        Register(name, value, module);
}
