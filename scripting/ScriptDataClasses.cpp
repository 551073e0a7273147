// User and HostMask: objects that only carry their values.
#include "irc/HostMask.h"
#include "scripting/ScriptClasses.h"
#include "scripting/ScriptObjects.h"
#include "session/channel/ChannelData.h"

#include <cstdint>
#include <string>

namespace {

// Null until RegisterMemberClasses has run; the object makers and property access below need the
// entries.
zend_class_entry* UserClass = nullptr;
zend_class_entry* HostMaskClass = nullptr;

// Rebuilds a mask from the object's present properties on each call, so a value changed by a
// setter counts in the next get, Match or getMask.
HostMask MaskOf(zval* object)
{
    return HostMask(TextProperty(HostMaskClass, object, "nick"), TextProperty(HostMaskClass, object, "user"),
                    TextProperty(HostMaskClass, object, "host"));
}

}  // namespace

// The quoted names must match the properties declared in RegisterMemberClasses. The last five read
// numbers that MakeUserObject sets to 1 or 0.
SCRIPT_GETTER(User, getNick, "nick")
SCRIPT_GETTER(User, getHost, "host")
SCRIPT_GETTER(User, getAwayReason, "awayReason")
SCRIPT_GETTER(User, isOp, "op")
SCRIPT_GETTER(User, isOwner, "owner")
SCRIPT_GETTER(User, isChanAdmin, "chanAdmin")
SCRIPT_GETTER(User, isAway, "away")
SCRIPT_GETTER(User, hasVoice, "voice")

ZEND_METHOD(HostMask, get)
{
    ZEND_PARSE_PARAMETERS_NONE();
    // The text is held in a local because SetScriptString takes only a view; it copies the bytes
    // before the local goes away.
    const std::string text = MaskOf(ZEND_THIS).Get();
    SetScriptString(return_value, text);
}

// The pattern is not copied: pointer and length refer to the argument's own string, which lasts
// for the call. Passing the length keeps zero bytes inside the pattern.
ZEND_METHOD(HostMask, Match)
{
    char* pattern = nullptr;
    size_t length = 0;
    // On a wrong argument count or type Zend has already raised the error, so the method only has
    // to leave.
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "s", &pattern, &length) == FAILURE)
        RETURN_THROWS();
    RETURN_BOOL(MaskOf(ZEND_THIS).Match(std::string_view(pattern, length)));
}

// Only the low eight bits of the number choose the form: 257 becomes 1, the same as
// MASK_NICK_USER_TLD.
ZEND_METHOD(HostMask, getMask)
{
    zend_long form = 0;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "l", &form) == FAILURE)
        RETURN_THROWS();
    // The form is taken as one byte: -1 is 255, which has no mask.
    const std::string text = MaskOf(ZEND_THIS).GetMask(static_cast<std::uint8_t>(form));
    SetScriptString(return_value, text);
}

// Getters and setters work on the script object's own copies. Changing a nick here does not touch
// the HostMask the object was made from.
SCRIPT_GETTER(HostMask, getNick, "nick")
SCRIPT_GETTER(HostMask, getHost, "host")
SCRIPT_GETTER(HostMask, getUser, "user")

#define HOSTMASK_SETTER(method, property)                                                    \
    ZEND_METHOD(HostMask, method)                                                            \
    {                                                                                        \
        char* text = nullptr;                                                                \
        size_t length = 0;                                                                   \
        if (zend_parse_parameters(ZEND_NUM_ARGS(), "s", &text, &length) == FAILURE)          \
            RETURN_THROWS();                                                                 \
        SetTextProperty(HostMaskClass, ZEND_THIS, property, std::string_view(text, length)); \
    }

HOSTMASK_SETTER(setNick, "nick")
HOSTMASK_SETTER(setHost, "host")
HOSTMASK_SETTER(setUser, "user")

namespace {

// The closing 1 is the number of required arguments, which reflection shows to scripts; the
// method's own parsing is what enforces it.
ZEND_BEGIN_ARG_INFO_EX(arginfo_mask_form, 0, 0, 1)
    ZEND_ARG_INFO(0, form)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_mask_pattern, 0, 0, 1)
    ZEND_ARG_INFO(0, pattern)
ZEND_END_ARG_INFO()

const zend_function_entry kUserMethods[] = {
    ZEND_ME(User, getNick, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(User, getHost, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(User, getAwayReason, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(User, isOp, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(User, isOwner, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(User, isChanAdmin, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(User, isAway, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(User, hasVoice, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_FE_END
};

// Zend reads the table up to the ZEND_FE_END entry, so new methods go above it. A method with a
// body but no row here cannot be called from scripts.
const zend_function_entry kHostMaskMethods[] = {
    ZEND_ME(HostMask, get, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(HostMask, Match, arginfo_mask_pattern, ZEND_ACC_PUBLIC)
    ZEND_ME(HostMask, getMask, arginfo_mask_form, ZEND_ACC_PUBLIC)
    ZEND_ME(HostMask, getNick, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(HostMask, getHost, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(HostMask, getUser, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(HostMask, setNick, arginfo_script_text, ZEND_ACC_PUBLIC)
    ZEND_ME(HostMask, setHost, arginfo_script_text, ZEND_ACC_PUBLIC)
    ZEND_ME(HostMask, setUser, arginfo_script_text, ZEND_ACC_PUBLIC)
    ZEND_FE_END
};

}  // namespace

// Has to run before the first User or HostMask object is made, since it fills both class pointers.
void RegisterMemberClasses()
{
    // The first list names the text properties, the second the numeric ones; MakeUserObject writes
    // them with the matching setter.
    UserClass = RegisterScriptClass("User", kUserMethods, {"nick", "host", "awayReason"},
                                    {"op", "owner", "chanAdmin", "away", "voice"});
    HostMaskClass = RegisterScriptClass("HostMask", kHostMaskMethods, {"nick", "host", "user"}, {});
}

// Takes a snapshot: a later change of the user's modes or away reason does not show in an object
// already made.
void MakeUserObject(zval* target, const TUser& user)
{
    // The object must exist in target before the property writes that follow.
    MakeScriptObject(target, UserClass);
    SetTextProperty(UserClass, target, "nick", user.Nick);
    // This property takes the result of GetUserHost, so the script's getHost returns that text.
    SetTextProperty(UserClass, target, "host", user.GetUserHost());
    SetTextProperty(UserClass, target, "awayReason", user.AwayReason);
    // Turns a mode bit into exactly 1 or 0, so scripts never see the bit's own value: a set bit
    // worth 8 would still give 1.
    const auto bit = [&user](std::uint32_t mode) -> zend_long { return user.Modes.IsSet(mode) ? 1 : 0; };
    SetLongProperty(UserClass, target, "op", bit(USER_OP));
    SetLongProperty(UserClass, target, "owner", bit(USER_OWNER));
    SetLongProperty(UserClass, target, "chanAdmin", bit(USER_ADMIN));
    SetLongProperty(UserClass, target, "away", bit(USER_AWAY));
    SetLongProperty(UserClass, target, "voice", bit(USER_VOICE));
}

// The reverse of MaskOf: the three parts are stored separately, and a mask rebuilt from them needs
// no joined text to be split.
void MakeHostMaskObject(zval* target, const HostMask& mask)
{
    MakeScriptObject(target, HostMaskClass);
    SetTextProperty(HostMaskClass, target, "nick", mask.GetNick());
    SetTextProperty(HostMaskClass, target, "user", mask.GetUser());
    SetTextProperty(HostMaskClass, target, "host", mask.GetHost());
}
