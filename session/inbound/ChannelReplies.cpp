/*
 * Routes numeric replies to the window of the channel they name; topics and mode lists that have
 * no place to go are printed in the current window instead. A numeric reply starts with the own
 * nick, so its useful parameters begin at 1. The LIST replies depend on a session flag rather than
 * a channel window: the start sets it, an entry starts the listing if it is clear, and the end
 * clears it. EndChannelList uses that flag to finish a listing that was cut short.
 */
#include "session/inbound/ChannelReplies.h"

#include "irc/IrcMessage.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/channel/ChannelModel.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ChanListTarget.h"
#include "session/targets/ConnectionWindows.h"

#include <QPointer>

#include <algorithm>
#include <array>

// Two independent steps: a refused join is reported to the sink, and then the error, refused join
// or not, is also offered to the channel models.
void ChannelReplies::HandleErrorReply(const IrcMessage& message, ConnectionContext& connection)
{
    // No such channel, too many, unavailable, full, invite only, banned, bad key, bad mask, needs registration.
    static constexpr std::array kJoinRefusals{403, 405, 437, 471, 473, 474, 475, 476, 477};
    // Names the letter, not the channel.
    static constexpr int kUnknownModeLetter = 472;
    const int number = message.Numeric();
    if (std::find(kJoinRefusals.begin(), kJoinRefusals.end(), number) != kJoinRefusals.end())
        connection.Sink().JoinRefused(message.GetParam(1));
    ConnectionWindows& windows = connection.Windows();
    if (number == kUnknownModeLetter) {
        // With no channel to single out, every open channel model is told.
        for (const QPointer<ChannelTarget>& window : windows.ChanWindows())
            if (auto* model = qobject_cast<ChannelModel*>(window.data()))
                model->ErrorReply(number);
        return;
    }
    // The channel's place varies: 482 has it in parameter 1, 441 in parameter 2, after a nick. So
    // each parameter is tried in turn, and the first that names a channel model's window takes the
    // error. A failed lookup is harmless, as qobject_cast turns null into null.
    for (int i = 1; i < message.ParamCount(); ++i) {
        if (auto* model = qobject_cast<ChannelModel*>(windows.FindChanWin(message.GetParam(i)))) {
            model->ErrorReply(number);
            return;
        }
    }
}

void ChannelReplies::HandleTopicReply(const IrcMessage& message, ConnectionContext& connection)
{
    const std::string& channel = message.GetParam(1);
    const std::string& topic = message.GetParam(2);
    const std::string text = "Topic for " + channel + " is \"" + topic + "\"";
    // A script run by SE_TOPIC may close the window; the QPointer then turns null, which the
    // second check catches. The event's result is not used, so a script cannot hide the topic.
    QPointer<ChannelTarget> window = connection.Windows().FindChanWin(channel);
    if (!window) {
        connection.Sink().PrintToCurrent({}, text, EvTopic);
        return;
    }
    FireScriptEvent(SE_TOPIC, window.data(), message.GetPrefix(), topic);
    if (!window)
        return;
    window->SetTopic(topic);
    window->AddMessage(std::nullopt, text, EvTopic, false);
}

void ChannelReplies::HandleTopicWhoTime(const IrcMessage& message, ConnectionContext& connection)
{
    const std::string& channel = message.GetParam(1);
    const HostMask setter(message.GetParam(2));
    const std::string by = NickWithUserHost(setter.GetNick(), setter.UserHost());
    // The time comes as seconds since 1970, in text form.
    const std::string time = LongDateTime(ToInteger(message.GetParam(3)));
    const std::string text = "Topic for " + channel + " has been set by " + by + " on " + time;
    if (ChannelTarget* window = connection.Windows().FindChanWin(channel)) {
        window->SetTopicSetter(by, time);
        window->AddMessage(std::nullopt, text, EvTopic, false);
    } else {
        connection.Sink().PrintToCurrent({}, text, EvTopic);
    }
}

void ChannelReplies::HandleNames(const IrcMessage& message, ConnectionContext& connection, bool names)
{
    // A 353 has a channel-type sign before the channel, which puts the channel at 2 and the nicks
    // at 3; a 366 has the channel at 1. A long list takes several 353 replies, so only the 366
    // tells the window that it is complete.
    if (names) {
        const std::string& channel = message.GetParam(2);
        const std::string& list = message.GetParam(3);
        connection.Sink().AddMessage(std::nullopt, channel + " " + list, EvInfo, true);
        if (ChannelTarget* window = connection.Windows().FindChanWin(channel))
            window->NamesReply(list);
    } else {
        connection.Sink().AddMessage(std::nullopt, message.GetParam(2), EvInfo, true);
        if (ChannelTarget* window = connection.Windows().FindChanWin(message.GetParam(1)))
            window->NamesEnd();
    }
}

void ChannelReplies::HandleChannelModes(const IrcMessage& message, ConnectionContext& connection)
{
    // The window gets the whole message, and the modes in a 324 stand one place later than in a
    // MODE, after the own nick and the channel.
    if (ChannelTarget* window = connection.Windows().FindChanWin(message.GetParam(1)))
        window->ModeChange(message, false);
}

void ChannelReplies::HandleModeListReply(const IrcMessage& message, ConnectionContext& connection,
                                         ModeListKind list, bool end)
{
    const std::string& channel = message.GetParam(1);
    ChannelTarget* window = connection.Windows().FindChanWin(channel);
    // Null without a window or when the window has no lists to fill; entries and the end line are
    // then printed alike.
    ModeListSink* dialog = window ? window->PropertiesLists() : nullptr;
    if (!dialog) {
        connection.Sink().PrintToCurrent({}, channel + ": " + message.GetParam(2), EvInfo);
        return;
    }
    // Entries were added as they came, so the dialog needs nothing at the end.
    if (end)
        return;
    // Parameters 2 to 4 hold the mask, who set it and when. A time of 0 is passed on as an empty
    // string, not as a date in 1970.
    const std::int64_t time = ToInteger(message.GetParam(4));
    dialog->AddListEntry(list, message.GetParam(2), message.GetParam(3),
                         time != 0 ? ShortDateTime(time) : std::string());
}

void ChannelReplies::HandleListStart(const IrcMessage&, ConnectionContext& connection)
{
    // Set even without a list window, or each entry that follows would start the listing again.
    connection.Session().ChannelListOpen = true;
    if (ChanListTarget* list = connection.Sink().ChannelListWindow())
        list->BeginList();
}

void ChannelReplies::HandleListEntry(const IrcMessage& message, ConnectionContext& connection)
{
    if (!connection.Session().ChannelListOpen)
        HandleListStart(message, connection);
    // The parameters are the channel, its number of users and its topic. The window is asked for
    // anew each time and may be absent.
    if (ChanListTarget* list = connection.Sink().ChannelListWindow())
        list->AddEntry(message.GetParam(1), ToInteger(message.GetParam(2)), message.GetParam(3));
}

void ChannelReplies::HandleListEnd(const IrcMessage&, ConnectionContext& connection)
{
    connection.Session().ChannelListOpen = false;
    if (ChanListTarget* list = connection.Sink().ChannelListWindow())
        list->EndList();
}

void ChannelReplies::EndChannelList(ConnectionContext& connection)
{
    // Does nothing when no listing is open. An empty message will do, since HandleListEnd reads
    // nothing from it.
    if (connection.Session().ChannelListOpen)
        HandleListEnd(IrcMessage(), connection);
}
