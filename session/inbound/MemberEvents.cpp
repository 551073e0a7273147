#include "session/inbound/MemberEvents.h"

#include "irc/IrcMessage.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SessionSink.h"
#include "session/targets/ConnectionWindows.h"
#include "session/targets/QuitLine.h"

void MemberEvents::HandleQuit(const IrcMessage& message, ConnectionContext& connection)
{
    const HostMask& prefix = message.GetPrefix();
    if (EqualsNoCase(prefix.GetNick(), connection.Session().Nick)) {
        connection.Session().Flags.Clear(SESSION_REGISTERED);
        connection.EndIdentRegistration();
        return;
    }
    const QuitLine line(prefix, message.GetParam(0));
    // Only the channels the user was in hear of it, SE_QUIT included.
    const std::vector<QPointer<ChannelTarget>> channels = connection.Windows().ChannelsWith(prefix.GetNick());
    for (const QPointer<ChannelTarget>& window : channels)
        if (window)
            window->MemberComing(prefix.GetNick());
    for (const QPointer<ChannelTarget>& window : channels)
        if (window)
            window->UserQuit(prefix, line);
}

void MemberEvents::HandleNick(const IrcMessage& message, ConnectionContext& connection)
{
    const std::string& oldNick = message.GetPrefix().GetNick();
    const std::string& newNick = message.GetParam(0);
    if (newNick == oldNick)
        return;
    // Case-sensitive: a change of letter case alone is not taken as the own nick.
    if (oldNick == connection.Session().Nick) {
        TIRCSession& session = connection.Session();
        session.Nick = newNick;
        // The pieces of what we say are cut for the mask the server relays.
        if (const std::size_t bang = session.OwnMask.find('!'); bang != std::string::npos)
            session.OwnMask.replace(0, bang, newNick);
        connection.Sink().UpdateStatusPanels();
    }
    ConnectionWindows& windows = connection.Windows();
    const bool inChannels = windows.HasChannels();
    // Only a channel that lists the old nick has anything to rename.
    for (const QPointer<ChannelTarget>& window : windows.ChannelsWith(oldNick))
        if (window)
            window->NickChanged(oldNick, newNick);
    for (const QPointer<QueryTarget>& window : windows.QueriesWith(oldNick)) {
        if (!window)
            continue;
        window->NickChanged(oldNick, newNick);
        if (window)
            windows.PeerRenamed(window, oldNick);
    }
    if (!inChannels)
        connection.Sink().AddMessage(std::nullopt, oldNick + " is now known as " + newNick, EvNickChange, false);
}
