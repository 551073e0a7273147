/*
 * Sorts incoming messages, notices, invites, wallops and errors into CTCP handling, channel
 * windows, query windows or the connection's own output. CTCP bodies are split off first and skip
 * the ignore test here. Otherwise a user's message or notice passes the ignore list, then the
 * script event, and only then is shown; a script result of 0 hides it. Scripts may close windows,
 * so those found before an event are held in guarded pointers.
 */
#include "session/ServerConnection.h"

#include "lists/IgnoreMgr.h"
#include "platform/Text.h"
#include "session/ScriptEvents.h"
#include "settings/Prefs.h"

namespace {

// EventDisplay categories and their values.
constexpr std::size_t kInviteDisplay = 5;
constexpr std::size_t kNoticeDisplay = 6;
// For notices, values other than 1 and 2 go by the target; for invites, values other than 0 and 1
// show nothing.
constexpr std::uint32_t kDisplayServerWindow = 1;
constexpr std::uint32_t kDisplayHidden = 2;

bool IsIgnored(const HostMask& sender, std::string& text, std::uint32_t bit)
{
    return Preferences.GetIgnore().IsIgnored(sender, text, bit);
}

}  // namespace

void ServerConnection::HandlePrivmsg(const IrcLine& line)
{
    if (line.ParamCount() < 2)
        return;
    const HostMask prefix = line.GetPrefix();
    const std::string target = line.GetParam(0);
    std::string text = line.GetParam(1);
    if (!text.empty() && text.front() == '\x01' && text.back() == '\x01') {
        // VERSION between two 0x01 bytes is nine long and gives substr(1, 7). A lone 0x01 is both
        // first and last byte, so it gets an empty body; its size minus 2 would wrap.
        ctcp_.HandleCtcp(line, text.size() < 2 ? std::string_view() : std::string_view(text).substr(1, text.size() - 2));
        return;
    }
    if (EqualsNoCase(target, session_.Nick)) {
        HandlePrivateMessage(line, {});
        return;
    }
    QPointer<ChannelTarget> window = FindChanWin(target);
    if (!window) {
        // A target without a window, such as #x, lands in the sender's query window with [#x]
        // before the text.
        HandlePrivateMessage(line, "\x02[" + target + "]\x02 ");
        return;
    }
    if (IsIgnored(prefix, text, IgnoreChannel) || FireScriptEvent(SE_TEXT, window.data(), prefix, text) == 0)
        return;
    if (window)
        window->AddMessage(prefix.GetNick(), text, EvNormal, false);
}

void ServerConnection::HandlePrivateMessage(const IrcLine& line, std::string_view prefixText)
{
    const std::string lead(prefixText);
    const HostMask prefix = line.GetPrefix();
    std::string text = line.GetParam(1);
    if (IsIgnored(prefix, text, IgnorePrivate))
        return;
    // A first private message opens the window, also when a script hides the text.
    QPointer<QueryTarget> window = FindQueryWin(prefix.GetNick(), true, false);
    // Tested twice: once before its pointer is passed on, once more because the script may have
    // closed it.
    if (window && FireScriptEvent(SE_TEXT, window.data(), prefix, text) != 0 && window)
        window->AddMessage(prefix.GetNick(), lead + text, EvMessage, false, false);
    // Also reached when a script hid the text, but not for ignored senders.
    sink_.RequestAttention();
}

void ServerConnection::HandleNotice(const IrcLine& line)
{
    session_.Flags.Set(SESSION_REGISTERED);
    if (line.ParamCount() < 2)
        return;
    const HostMask prefix = line.GetPrefix();
    const std::string nick = prefix.GetNick();
    const std::string target = line.GetParam(0);
    std::string text = line.GetParam(1);
    // Unlike in HandlePrivmsg, two 0x01 bytes with nothing between them do not count as CTCP and
    // go on as plain text.
    if (text.size() > 2 && text.front() == '\x01' && text.back() == '\x01') {
        ctcp_.HandleCtcpReply(line, std::string_view(text).substr(1, text.size() - 2));
        return;
    }
    // Notices from the server itself skip the ignore list and the display setting.
    if (EqualsNoCase(nick, session_.ServerHost)) {
        if (FireScriptEvent(SE_SNOTICE, this, text) != 0) {
            AddMessage(nick, text, EvNotice, false);
            sink_.PlaySound(SoundNotice);
        }
        return;
    }
    if (IsIgnored(prefix, text, IgnoreNotices) || FireScriptEvent(SE_NOTICE, this, prefix, text) == 0)
        return;
    const std::uint32_t display = server_.GetEventDisplay(kNoticeDisplay);
    // Hidden only after the event has fired, so scripts still see the notice.
    if (display == kDisplayHidden)
        return;
    sink_.PlaySound(SoundNotice);
    if (display == kDisplayServerWindow) {
        AddMessage(std::nullopt, "[" + nick + " => " + target + "] " + text, EvNotice, false);
        return;
    }
    if (!EqualsNoCase(target, session_.Nick)) {
        ChannelTarget* window = FindChanWin(target);
        // A notice to @#chan goes to the window of #chan when no window has the full target as its
        // name.
        if (!window && !target.empty() && target.front() == '@')
            window = FindChanWin(std::string_view(target).substr(1));
        if (window)
            window->AddMessage(nick, text, EvNotice, false);
        else
            PrintToCurrent(nick, "[" + target + "] " + text, EvNotice);
        return;
    }
    // A notice never opens a query window.
    if (QueryTarget* window = FindQueryWin(nick, false, false))
        window->AddMessage(nick, text, EvNotice, false, true);
    else
        PrintToCurrent(nick, text, EvNotice);
}

void ServerConnection::HandleInvite(const IrcLine& line)
{
    const HostMask prefix = line.GetPrefix();
    const std::string channel = line.GetParam(1);
    if (FireScriptEvent(SE_INVITE, this, prefix, channel) == 0)
        return;
    const std::string text = prefix.GetNick() + " (" + prefix.UserHost() + ") has invited you to " + channel;
    switch (server_.GetEventDisplay(kInviteDisplay)) {
    case 0:
        PrintToCurrent({}, text, EvInvite);
        break;
    case kDisplayServerWindow:
        AddMessage(std::nullopt, text, EvInvite, false);
        break;
    default:
        return;
    }
    sink_.PlaySound(SoundInvite);
}

void ServerConnection::HandleWallops(const IrcLine& line)
{
    const HostMask prefix = line.GetPrefix();
    const std::string text = line.GetParam(0);
    if (FireScriptEvent(SE_WALLOPS, this, prefix, text) != 0)
        PrintToCurrent({}, text, EvWallops);
}

void ServerConnection::HandleError(const IrcLine& line)
{
    const std::string text = line.GetParam(0);
    session_.Flags.Clear(SESSION_REGISTERED);
    PrintToCurrent({}, text, EvError);
    // The result is not used: the error is already shown, so a script cannot hide it.
    FireScriptEvent(SE_ERROR, this, text);
}
