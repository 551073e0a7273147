/*
 * Turns one program event into the values its script handlers receive. The event id picks a shape
 * from a table, and BuildEventArguments fills the array in the fixed order window, mask, texts,
 * transfer. The shape alone decides how many values there are, so handlers of an event get the
 * same count even when the program left something out. The caller releases as many values as the
 * returned count.
 */
#include "irc/HostMask.h"
#include "scripting/ScriptClasses.h"
#include "scripting/ScriptHandlers.h"

namespace {

// What handlers of an event receive, in this order.
struct EventShape {
    // The fields stand in argument order, and the constants below fill them by position.
    bool window = false;
    bool mask = false;
    std::uint8_t texts = 0;
    bool transfer = false;
};

constexpr EventShape kNone{};
constexpr EventShape kWindow{true, false, 0, false};
constexpr EventShape kWindowText{true, false, 1, false};
constexpr EventShape kWindowTwoTexts{true, false, 2, false};
constexpr EventShape kWindowMask{true, true, 0, false};
constexpr EventShape kWindowMaskText{true, true, 1, false};
// The longest shape: window, mask and two texts make 4 values, exactly the size of the caller's
// array. A longer one needs a larger array.
constexpr EventShape kKick{true, true, 2, false};
constexpr EventShape kTransfer{false, false, 0, true};

// Indexed by event id, so a row's place is its meaning and an inserted row shifts those after it.
// Too few rows would still compile, the rest becoming empty shapes.
constexpr std::array<EventShape, kScriptEventCount> kShapes = {
    kWindowMaskText,  // 0 SE_ACTION
    kWindow,          // 1 SE_ACTIVE
    kNone,            // 2 SE_APPACTIVE
    kNone,            // 3 the application was deactivated
    kWindowMaskText,  // 4 SE_BAN
    kWindowText,      // 5 SE_CHAT
    kWindow,          // 6 SE_CLOSE
    kWindow,          // 7 SE_CONNECT
    kWindowText,      // 8 SE_CONNECTFAIL
    kWindowMaskText,  // 9 SE_CTCP
    kWindowMaskText,  // 10 SE_CTCPREPLY
    kWindowMaskText,  // 11 SE_DCC
    kWindowMaskText,  // 12 SE_DEOP
    kWindowMaskText,  // 13 SE_DEVOICE
    kWindowText,      // 14 SE_DISCONNECT
    kWindowText,      // 15 SE_ERROR
    kNone,            // 16 SE_EXIT
    kTransfer,        // 17 SE_FILERCVD
    kTransfer,        // 18 SE_FILESENT
    kTransfer,        // 19 SE_GETFAIL
    kWindowText,      // 20 SE_INPUT
    kWindowMaskText,  // 21 SE_INVITE
    kWindowMask,      // 22 SE_JOIN
    kKick,            // 23 SE_KICK
    kWindow,          // 24 SE_LOGON
    kWindowMaskText,  // 25 SE_MODE
    kWindowTwoTexts,  // 26 SE_NICK
    kWindowMaskText,  // 27 SE_NOTICE
    kWindowTwoTexts,  // 28 SE_NOTIFY
    kWindowMaskText,  // 29 SE_OP
    kWindow,          // 30 SE_OPEN
    kWindowMask,      // 31 SE_PART
    kWindowText,      // 32 SE_PING
    kWindowText,      // 33 SE_PONG
    kWindowMask,      // 34 SE_QUIT
    kWindowText,      // 35 SE_RAW
    kTransfer,        // 36 SE_SENDFAIL
    kNone,            // 37 SE_SIGNAL
    kWindowText,      // 38 SE_SNOTICE
    kWindowMaskText,  // 39 SE_TEXT
    kWindowMaskText,  // 40 SE_TOPIC
    kWindowMaskText,  // 41 SE_UNBAN
    kWindowText,      // 42 SE_USERMODE
    kWindowMaskText,  // 43 SE_VOICE
    kWindowMaskText,  // 44 SE_WALLOPS
    kWindowMaskText,  // 45 +h
    kWindowMaskText,  // 46 -h
};

}  // namespace

// For example, id 26 with a single text gives the window, that text and an empty string, and
// returns 3.
std::uint32_t BuildEventArguments(int id, const ScriptEventArgs& args, std::array<zval, 4>& values)
{
    // Checked before the table is read; with 0 returned, no element of values has been set.
    if (id < 0 || id >= kScriptEventCount)
        return 0;
    const EventShape& shape = kShapes[static_cast<std::size_t>(id)];
    std::uint32_t count = 0;
    if (shape.window)
        MakeWindowObject(&values[count++], args.window);
    // A missing mask becomes a script null instead of being skipped, so the texts after it keep
    // their positions.
    if (shape.mask) {
        if (args.mask)
            MakeHostMaskObject(&values[count++], *args.mask);
        else
            ZVAL_NULL(&values[count++]);
    }
    // Texts the event did not supply become empty strings; those beyond the shape's number are
    // ignored.
    for (std::size_t i = 0; i < shape.texts; ++i) {
        const std::string_view text = i < args.texts.size() ? args.texts[i] : std::string_view();
        SetScriptString(&values[count++], text);
    }
    if (shape.transfer) {
        if (args.transfer)
            MakeDCCTransferObject(&values[count++], *args.transfer);
        else
            ZVAL_NULL(&values[count++]);
    }
    // Elements from this index on are left unset, so the caller must neither pass nor release
    // them.
    return count;
}
