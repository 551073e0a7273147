/*
 * Applies each message to the channel window it names, looked up in the connection's window list.
 * The own nick takes separate paths: its JOIN makes or revives a window and asks for the channel
 * modes, its PART closes the window unless a rejoin is pending, and its KICK marks the channel as
 * left. The window's state flags carry what was asked or is pending from one message to the next.
 * Without a window PART, TOPIC and KICK are dropped, while a MODE for another target is printed
 * raw.
 */
#include "session/inbound/ChannelEvents.h"

#include "irc/IrcMessage.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/channel/ChannelData.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ConnectionWindows.h"

#include <array>

namespace {

struct UserModeText {
    char letter;
    std::string_view removed;
    std::string_view set;
};

// Each text must end in a comma and a space, because HandleMode strings them together and cuts the
// last two characters. Letter a has no entry, as it gets a line of its own.
constexpr std::array<UserModeText, 6> kUserModes = {{
    {'i', "not invisible, ", "invisible, "},
    {'o', "not operator, ", "operator, "},
    {'O', "not local operator, ", "local operator, "},
    {'s', "don't receive server notices, ", "receive server notices, "},
    {'w', "don't receive wallops, ", "receive wallops, "},
    {'r', "restricted, ", "restricted, "},
}};

}  // namespace

// The target decides between three cases: a channel with a window, anything else that is not the
// own nick, and the own nick, whose letters are turned into words.
void ChannelEvents::HandleMode(const IrcMessage& message, ConnectionContext& connection)
{
    const std::string& target = message.GetParam(0);
    // Here true marks a live change; ChannelReplies passes false for the modes a 324 reports.
    if (ChannelTarget* window = connection.Windows().FindChanWin(target)) {
        window->ModeChange(message, true);
        return;
    }
    const std::string& nick = connection.Session().Nick;
    if (!EqualsNoCase(target, nick)) {
        // A channel without a window, or someone else: nothing to describe.
        std::string raw = target;
        for (int i = 1; i < message.ParamCount(); ++i)
            raw += " " + message.GetParam(i);
        connection.Sink().AddMessage(std::nullopt, message.GetPrefix().GetNick() + " sets mode " + raw, EvMode,
                                     false);
        return;
    }
    const std::string& modes = message.GetParam(1);
    // Letters before the first sign count as removed.
    bool set = false;
    // For Bob, "+iw" collects "invisible, receive wallops, " and prints "Bob sets user mode(s)
    // invisible, receive wallops". Letters without an entry add nothing, and if none has one, no
    // line is printed.
    std::string description;
    // Only the last a counts: "+a-a" ends as "Bob has returned".
    std::string_view away;
    for (const char letter : modes) {
        if (letter == '+' || letter == '-') {
            set = letter == '+';
        } else if (letter == 'a') {
            away = set ? " is away" : " has returned";
        } else {
            for (const UserModeText& mode : kUserModes)
                if (mode.letter == letter)
                    description += set ? mode.set : mode.removed;
        }
    }
    if (!description.empty())
        connection.Sink().AddMessage(
            std::nullopt, nick + " sets user mode(s) " + description.substr(0, description.size() - 2), EvInfo, false);
    if (!away.empty())
        connection.Sink().AddMessage(std::nullopt, nick + std::string(away), EvInfo, false);
    // Scripts get the letters as received, even when nothing was printed for them.
    FireScriptEvent(SE_USERMODE, &connection, modes);
}

void ChannelEvents::HandleJoin(const IrcMessage& message, ConnectionContext& connection)
{
    const HostMask& prefix = message.GetPrefix();
    const std::string& channel = message.GetParam(0);
    ConnectionWindows& windows = connection.Windows();
    if (EqualsNoCase(prefix.GetNick(), connection.Session().Nick)) {
        // The echo shows the mask the server relays with what we say.
        if (!prefix.GetUser().empty() && !prefix.GetHost().empty())
            connection.Session().OwnMask = prefix.Get();
        ChannelTarget* window = windows.FindChanWin(channel);
        if (window) {
            // In it again, and its modes are asked for again.
            window->State().Clear(CHAN_LEFT | CHAN_MODES_ASKED | CHAN_MODES_KNOWN);
            window->Joined();
        } else {
            // This may give no window. The MODE query is still queued then, with no state to mark.
            // With a window, the flag is set only if the queue takes the query.
            window = windows.CreateChanWin(channel);
        }
        // The 324 reply fills the channel modes. A window shown as it was
        // made has asked already.
        if (!window || !window->State().IsSet(CHAN_MODES_ASKED))
            if (connection.Queue().QueueQuery("MODE " + channel) && window)
                window->State().Set(CHAN_MODES_ASKED);
    } else if (ChannelTarget* window = windows.FindChanWin(channel)) {
        window->UserJoined(prefix);
    }
}

void ChannelEvents::HandlePart(const IrcMessage& message, ConnectionContext& connection)
{
    const HostMask& prefix = message.GetPrefix();
    ChannelTarget* window = connection.Windows().FindChanWin(message.GetParam(0));
    if (!window)
        return;
    if (!EqualsNoCase(prefix.GetNick(), connection.Session().Nick)) {
        window->UserLeft(prefix, message.GetParam(1), false);
    } else if (window->State().IsSet(CHAN_REJOIN_PENDING)) {
        // This part belongs to a rejoin: the window stays, so HandleJoin can find and reuse it.
        // Left set, the flag would also keep the window open at the next real part.
        window->State().Clear(CHAN_REJOIN_PENDING);
    } else {
        // Off the list first, so a lookup made during the close no longer finds it. The pointer is
        // used once more below, so the removal must not destroy the window.
        connection.Windows().RemoveChanWin(window);
        window->CloseSilently();
    }
}

void ChannelEvents::HandleTopic(const IrcMessage& message, ConnectionContext& connection)
{
    const HostMask& prefix = message.GetPrefix();
    ChannelTarget* window = connection.Windows().FindChanWin(message.GetParam(0));
    if (!window)
        return;
    const std::string& topic = message.GetParam(1);
    window->SetTopic(topic);
    // A TOPIC message carries no time, so the connection's clock supplies it; the 333 reply brings
    // the server's own.
    window->SetTopicSetter(NickWithUserHost(prefix.GetNick(), prefix.UserHost()), LongDateTime(connection.Now()));
    window->AddMessage(std::nullopt, prefix.GetNick() + " has set the topic to \"" + topic + "\"", EvTopic, false);
}

void ChannelEvents::HandleKick(const IrcMessage& message, ConnectionContext& connection)
{
    ChannelTarget* window = connection.Windows().FindChanWin(message.GetParam(0));
    if (!window)
        return;
    // Out of it, whatever the window makes of the kick.
    if (EqualsNoCase(message.GetParam(1), connection.Session().Nick))
        window->State().Set(CHAN_LEFT);
    // The dispatcher checks for two parameters only, channel and kicked nick, so the reason may be
    // absent.
    window->Kicked(message.GetPrefix(), message.GetParam(1), message.GetParam(2));
}
