/*
 * Decides whether a received text is shown, and in which window. PRIVMSG and NOTICE split off CTCP
 * first, then ask the ignore list, then fire a script event, whose result of 0 stops the display;
 * the server's own notices skip the ignore list. HandlePrivmsg hands anything without a channel
 * window to HandlePrivateMessage, which may open a query window. Notices and invites also follow
 * the server's display setting. A window held across a script event is a QPointer and is tested
 * again, since a script may close it.
 */
#include "session/inbound/InboundMessages.h"

#include "irc/IrcMessage.h"
#include "lists/IgnoreMgr.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Prefs.h"
#include "settings/Server.h"

#include <QPointer>

namespace {

// EventDisplay categories and their values.
constexpr std::size_t kInviteDisplay = 5;
constexpr std::size_t kNoticeDisplay = 6;
constexpr std::uint32_t kDisplayServerWindow = 1;
constexpr std::uint32_t kDisplayHidden = 2;

// The check takes the text by non-const reference, so callers pass their own copy of the parameter
// and go on with whatever is left in it.
bool IsIgnored(const HostMask& sender, std::string& text, std::uint32_t bit)
{
    return Preferences.GetIgnore().IsIgnored(sender, text, bit);
}

}  // namespace

void InboundMessages::HandlePrivmsg(const IrcMessage& message, ConnectionContext& connection)
{
    const HostMask& prefix = message.GetPrefix();
    const std::string& target = message.GetParam(0);
    std::string text = message.GetParam(1);
    if (!text.empty() && text.front() == '\x01' && text.back() == '\x01') {
        // "\x01VERSION\x01" is handed on as "VERSION". A text of a single \x01 is its own first
        // and last character, so it gets here too and must become an empty request: size() - 2
        // would wrap round.
        connection.HandleCtcp(message,
                              text.size() < 2 ? std::string_view() : std::string_view(text).substr(1, text.size() - 2));
        return;
    }
    if (EqualsNoCase(target, connection.Session().Nick)) {
        HandlePrivateMessage(message, connection, {});
        return;
    }
    QPointer<ChannelTarget> window = connection.Windows().FindChanWin(target);
    if (!window) {
        // \x02 switches bold on and off in IRC text. Without a window for #chan, "hi" sent there
        // appears in the sender's query window as a bold [#chan] followed by hi.
        HandlePrivateMessage(message, connection, "\x02[" + target + "]\x02 ");
        return;
    }
    // The ignore list comes first, so scripts do not hear of an ignored message.
    if (IsIgnored(prefix, text, IgnoreChannel) || FireScriptEvent(SE_TEXT, window.data(), prefix, text) == 0)
        return;
    if (window)
        window->AddMessage(prefix.GetNick(), text, EvNormal, false);
}

void InboundMessages::HandlePrivateMessage(const IrcMessage& message, ConnectionContext& connection,
                                           std::string_view prefixText)
{
    const std::string lead(prefixText);
    const HostMask& prefix = message.GetPrefix();
    std::string text = message.GetParam(1);
    // Checked before the window lookup, so an ignored sender neither opens a window nor asks for
    // attention.
    if (IsIgnored(prefix, text, IgnorePrivate))
        return;
    // A first private message opens the window, also when a script hides the text.
    QPointer<QueryTarget> window = connection.Windows().FindQueryWin(prefix.GetNick(), true, false);
    // Tested twice: the lookup may give no window, and the script may close the one it gave.
    if (window && FireScriptEvent(SE_TEXT, window.data(), prefix, text) != 0 && window)
        window->AddMessage(prefix.GetNick(), lead + text, EvMessage, false, false);
    // Reached even when a script hid the text.
    connection.Sink().RequestAttention();
}

void InboundMessages::HandleNotice(const IrcMessage& message, ConnectionContext& connection)
{
    TIRCSession& session = connection.Session();
    SessionSink& sink = connection.Sink();
    session.Flags.Set(SESSION_REGISTERED);
    const HostMask& prefix = message.GetPrefix();
    const std::string& nick = prefix.GetNick();
    const std::string& target = message.GetParam(0);
    std::string text = message.GetParam(1);
    // Unlike in HandlePrivmsg there must be something between the marks: a bare "\x01\x01" goes on
    // as an ordinary notice.
    if (text.size() > 2 && text.front() == '\x01' && text.back() == '\x01') {
        connection.HandleCtcpReply(message, std::string_view(text).substr(1, text.size() - 2));
        return;
    }
    // A server's prefix is its bare host name, which therefore arrives as the nick. Its notices
    // also skip the display setting below.
    if (EqualsNoCase(nick, session.ServerHost)) {
        if (FireScriptEvent(SE_SNOTICE, &connection, text) != 0) {
            sink.AddMessage(nick, text, EvNotice, false);
            sink.PlaySound(SoundNotice);
        }
        return;
    }
    if (IsIgnored(prefix, text, IgnoreNotices) || FireScriptEvent(SE_NOTICE, &connection, prefix, text) == 0)
        return;
    // Read after the script event, so scripts still get the notices that this setting hides.
    const std::uint32_t display = connection.Server().GetEventDisplay(kNoticeDisplay);
    if (display == kDisplayHidden)
        return;
    sink.PlaySound(SoundNotice);
    if (display == kDisplayServerWindow) {
        sink.AddMessage(std::nullopt, "[" + nick + " => " + target + "] " + text, EvNotice, false);
        return;
    }
    if (!EqualsNoCase(target, session.Nick)) {
        ChannelTarget* window = connection.Windows().FindChanWin(target);
        // A notice to a channel's operators is addressed to "@#chan" and belongs in the window of
        // "#chan". The full target is tried first.
        if (!window && !target.empty() && target.front() == '@')
            window = connection.Windows().FindChanWin(std::string_view(target).substr(1));
        if (window)
            window->AddMessage(nick, text, EvNotice, false);
        else
            sink.PrintToCurrent(nick, "[" + target + "] " + text, EvNotice);
        return;
    }
    // A notice never opens a query window.
    if (QueryTarget* window = connection.Windows().FindQueryWin(nick, false, false))
        window->AddMessage(nick, text, EvNotice, false, true);
    else
        sink.PrintToCurrent(nick, text, EvNotice);
}

void InboundMessages::HandleInvite(const IrcMessage& message, ConnectionContext& connection)
{
    const HostMask& prefix = message.GetPrefix();
    const std::string& channel = message.GetParam(1);
    if (FireScriptEvent(SE_INVITE, &connection, prefix, channel) == 0)
        return;
    const std::string text = prefix.GetNick() + " (" + prefix.UserHost() + ") has invited you to " + channel;
    // Any value other than 0 and 1 hides the invite, sound included. HandleNotice differs: it
    // hides only at 2 and treats other unknown values like 0.
    switch (connection.Server().GetEventDisplay(kInviteDisplay)) {
    case 0:
        connection.Sink().PrintToCurrent({}, text, EvInvite);
        break;
    case kDisplayServerWindow:
        connection.Sink().AddMessage(std::nullopt, text, EvInvite, false);
        break;
    default:
        return;
    }
    connection.Sink().PlaySound(SoundInvite);
}

void InboundMessages::HandleWallops(const IrcMessage& message, ConnectionContext& connection)
{
    const std::string& text = message.GetParam(0);
    if (FireScriptEvent(SE_WALLOPS, &connection, message.GetPrefix(), text) != 0)
        connection.Sink().PrintToCurrent({}, text, EvWallops);
}

void InboundMessages::HandleError(const IrcMessage& message, ConnectionContext& connection)
{
    const std::string& text = message.GetParam(0);
    // A server sends ERROR when it is about to close the link, so the session stops counting as
    // registered. The script event comes last and its result is not used, so a script cannot hide
    // the error.
    connection.Session().Flags.Clear(SESSION_REGISTERED);
    connection.Sink().PrintToCurrent({}, text, EvError);
    FireScriptEvent(SE_ERROR, &connection, text);
}

void InboundMessages::HandlePong(const IrcMessage& message, ConnectionContext& connection)
{
    // TakePong must run first: a PONG it claims reaches neither the scripts nor the window. Any
    // other is shown unless a script returns 0.
    if (!connection.Queue().TakePong() && FireScriptEvent(SE_PONG, &connection, message.GetParam(0)) != 0)
        connection.Sink().PrintToCurrent({}, "Received PING reply from the server", EvInfo);
}
