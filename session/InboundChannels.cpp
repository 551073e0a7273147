/*
 * Applies MODE, JOIN, PART, QUIT, TOPIC, NICK and KICK lines to the session and the open windows.
 * Where it matters whether the user is meant, a handler compares with session_.Nick, which
 * HandleNick keeps current, so lines must be handled in the order they arrive. Joins and parts of
 * others are passed to the channel window; the own ones create, keep or close it.
 */
#include "session/ServerConnection.h"

#include "platform/Text.h"
#include "session/ScriptEvents.h"
#include "session/SessionText.h"

#include <array>

namespace {

struct UserModeText {
    char letter;
    std::string_view removed;
    std::string_view set;
};

// Each text ends in a comma and a space so that texts can be joined; HandleMode cuts the last two
// characters.
constexpr std::array<UserModeText, 6> kUserModes = {{
    {'i', "not invisible, ", "invisible, "},
    {'o', "not operator, ", "operator, "},
    {'O', "not local operator, ", "local operator, "},
    {'s', "don't receive server notices, ", "receive server notices, "},
    {'w', "don't receive wallops, ", "receive wallops, "},
    {'r', "restricted, ", "restricted, "},
}};

}  // namespace

void ServerConnection::HandleMode(const IrcLine& line)
{
    const std::string target = line.GetParam(0);
    if (ChannelTarget* window = FindChanWin(target)) {
        window->ModeChange(line, true);
        return;
    }
    if (!EqualsNoCase(target, session_.Nick)) {
        // A channel without a window, or someone else: nothing to describe.
        std::string raw = target;
        for (int i = 1; i < line.ParamCount(); ++i)
            raw += " " + line.GetParam(i);
        AddMessage(std::nullopt, line.GetPrefix().GetNick() + " sets mode " + raw, EvMode, false);
        return;
    }
    const std::string modes = line.GetParam(1);
    // Letters before the first sign count as removed.
    bool set = false;
    std::string description;
    std::string_view away;
    // "+iw-o" becomes "invisible, receive wallops, not operator" once the last separator is cut; a
    // letter missing from kUserModes adds nothing.
    for (const char letter : modes) {
        if (letter == '+' || letter == '-') {
            set = letter == '+';
        } else if (letter == 'a') {
            // Kept out of the description and shown as its own line; the last 'a' in the string
            // decides.
            away = set ? " is away" : " has returned";
        } else {
            for (const UserModeText& mode : kUserModes)
                if (mode.letter == letter)
                    description += set ? mode.set : mode.removed;
        }
    }
    if (!description.empty())
        AddMessage(std::nullopt, session_.Nick + " sets user mode(s) " + description.substr(0, description.size() - 2),
                   EvInfo, false);
    if (!away.empty())
        AddMessage(std::nullopt, session_.Nick + std::string(away), EvInfo, false);
    FireScriptEvent(SE_USERMODE, this, modes);
}

void ServerConnection::HandleJoin(const IrcLine& line)
{
    const HostMask prefix = line.GetPrefix();
    const std::string channel = line.GetParam(0);
    if (EqualsNoCase(prefix.GetNick(), session_.Nick)) {
        // The 324 reply fills the channel modes.
        QueueLine("MODE " + channel);
        // The window is still there when HandlePart kept it for a rejoin.
        if (ChannelTarget* window = FindChanWin(channel))
            window->Joined();
        else
            CreateChanWin(channel);
    } else if (ChannelTarget* window = FindChanWin(channel)) {
        window->UserJoined(prefix);
    }
}

void ServerConnection::HandlePart(const IrcLine& line)
{
    const HostMask prefix = line.GetPrefix();
    ChannelTarget* window = FindChanWin(line.GetParam(0));
    if (!window)
        return;
    if (!EqualsNoCase(prefix.GetNick(), session_.Nick)) {
        window->UserLeft(prefix, line.GetParam(1), false);
    } else if (window->State().IsSet(CHAN_REJOIN_PENDING)) {
        // Uses up the flag: this one PART leaves the window open, and the next own PART closes it
        // unless the flag is set again.
        window->State().Clear(CHAN_REJOIN_PENDING);
    } else {
        // Unlisted first, so lookups no longer find a window that is closing; the window must
        // outlive this call.
        RemoveChanWin(window);
        window->CloseSilently();
    }
}

void ServerConnection::HandleQuit(const IrcLine& line)
{
    const HostMask prefix = line.GetPrefix();
    if (EqualsNoCase(prefix.GetNick(), session_.Nick)) {
        // The own quit leaves the channel windows alone.
        session_.Flags.Clear(SESSION_REGISTERED);
        UnregisterIdent();
        return;
    }
    const std::string reason = line.GetParam(0);
    // The snapshot's guarded pointers allow for windows being destroyed during the loop.
    // Membership is not checked here, so each open channel gets the call.
    for (const QPointer<ChannelTarget>& window : ChannelSnapshot())
        if (window)
            window->UserLeft(prefix, reason, true);
}

void ServerConnection::HandleTopic(const IrcLine& line)
{
    const HostMask prefix = line.GetPrefix();
    ChannelTarget* window = FindChanWin(line.GetParam(0));
    if (!window)
        return;
    const std::string topic = line.GetParam(1);
    window->SetTopic(topic);
    window->SetTopicSetter(NickWithUserHost(prefix.GetNick(), prefix.UserHost()), LongDateTime(Now()));
    window->AddMessage(std::nullopt, prefix.GetNick() + " has set the topic to \"" + topic + "\"", EvTopic, false);
}

void ServerConnection::HandleNick(const IrcLine& line)
{
    const std::string oldNick = line.GetPrefix().GetNick();
    const std::string newNick = line.GetParam(0);
    // Case-sensitive: a change of letter case alone is not taken as the own nick.
    if (oldNick == session_.Nick) {
        // Changed before the windows are told, so whatever they call already sees the new nick.
        session_.Nick = newNick;
        sink_.UpdateStatusPanels();
    }
    const std::vector<QPointer<ChannelTarget>> channels = ChannelSnapshot();
    for (const QPointer<ChannelTarget>& window : channels)
        if (window)
            window->NickChanged(oldNick, newNick);
    for (const QPointer<QueryTarget>& window : QuerySnapshot())
        if (window)
            window->NickChanged(oldNick, newNick);
    // With a channel window open, showing the change is left to the windows.
    if (channels.empty())
        AddMessage(std::nullopt, oldNick + " is now known as " + newNick, EvNickChange, false);
}

void ServerConnection::HandleKick(const IrcLine& line)
{
    const HostMask prefix = line.GetPrefix();
    // The window gets the kicker and the line's next two parameters; whether the own nick was
    // kicked is not checked here.
    if (ChannelTarget* window = FindChanWin(line.GetParam(0)))
        window->Kicked(prefix, line.GetParam(1), line.GetParam(2));
}
