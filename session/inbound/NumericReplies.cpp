#include "session/inbound/NumericReplies.h"

#include "irc/HostMask.h"
#include "irc/IrcMessage.h"
#include "lists/IgnoreMgr.h"
#include "lists/NotifyHandler.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/seams/ScriptEvents.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"
#include "settings/Server.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <optional>

namespace {

// A MODES value: nothing when it does not convert; at least 1.
std::optional<int> ModesValue(std::string_view value)
{
    std::int64_t number = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || result.ec != std::errc())
        return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(number, 1, INT_MAX));
}

// A USERLEN or HOSTLEN value: nothing when it does not convert; clamped to
// what a 512-byte line can carry.
std::optional<std::size_t> LengthValue(std::string_view value)
{
    std::int64_t number = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || result.ec != std::errc())
        return std::nullopt;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(number, 1, 510));
}

// The own mask when the welcome's text ends with it (nick!user@host);
// empty otherwise.
std::string WelcomedMask(std::string_view nick, std::string_view text)
{
    const std::size_t blank = text.find_last_of(' ');
    const HostMask mask(blank == std::string_view::npos ? text : text.substr(blank + 1));
    if (!EqualsNoCase(mask.GetNick(), nick) || mask.GetUser().empty() || mask.GetHost().empty())
        return {};
    return mask.Get();
}

// The connection's reports of who came and went on its notify list.
class NotifyReports : public NotifySink {
public:
    explicit NotifyReports(ConnectionContext& connection) : connection_(connection) {}

    std::uint32_t NotifyDisplay() const override { return connection_.Server().GetEventDisplay(7); }
    void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) override
    {
        connection_.Sink().PrintToCurrent(label, text, kind);
    }
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override
    {
        connection_.Sink().AddMessage(nick, text, kind, noFilter);
    }
    void PlaySound(SoundEvent slot) override { connection_.Sink().PlaySound(slot); }
    void FireNotifyEvent(std::string_view nick, std::string_view state) override
    {
        FireScriptEvent(SE_NOTIFY, &connection_, nick, state);
    }

private:
    ConnectionContext& connection_;
};

}  // namespace

void NumericReplies::OnWelcome(const IrcMessage& message, ConnectionContext& connection)
{
    TIRCSession& session = connection.Session();
    session.Flags.Set(SESSION_REGISTERED);
    session.Flags.Clear(SESSION_CONNECTING);
    connection.Queue().LagFlags().Clear(LAG_PING_OUTSTANDING);
    connection.Notify().Registered();
    session.Nick = message.GetParam(0);
    // This server's 005 announces its own member statuses, mode groups and
    // lengths, if any.
    session.PrefixModes.clear();
    session.PrefixChars.clear();
    session.ChanModeGroups.reset();
    session.UserLen = kDefaultUserLen;
    session.HostLen = kDefaultHostLen;
    session.OwnMask = WelcomedMask(session.Nick, message.GetParam(1));

    // Nothing leaves before the lines of the welcome are queued: the
    // user's (scripts, on-connect commands, the auto-join channels) ahead
    // of Velko's own. A command that changes the server ends this welcome.
    const SendQueue::Hold hold(connection.Queue());
    connection.Queue().LinkWelcomed();
    connection.Who().SendWho(SendLane::Automatic, {.Kind = WHO_OWN_MASK, .Target = session.Nick});
    connection.Sink().UpdateStatusPanels();
    FireScriptEvent(SE_CONNECT, &connection);

    const TServer& server = connection.Server();
    const std::vector<std::string> commands = server.Commands;
    for (const std::string& command : commands)
        connection.ExecuteCommand(nullptr, command);
    for (const std::string& line : JoinLines(server.Channels))
        connection.Queue().QueueLine(line);
    if (Preferences.GetShowOnConnect())
        connection.Sink().ShowFavourites(session.ServerHost);
}

void NumericReplies::HandleNickInUse(const IrcMessage& message, ConnectionContext& connection)
{
    if (connection.Session().Flags.IsSet(SESSION_CONNECTING))
        connection.TryNextNick();
    else
        connection.Sink().PrintToCurrent({}, message.GetParam(1) + ": " + message.GetParam(2), EvError);
}

void NumericReplies::HandleNickUnavailable(const IrcMessage& message, ConnectionContext& connection)
{
    connection.Sink().PrintToCurrent({}, message.GetParam(1) + ": " + message.GetParam(2), EvError);
    if (connection.Session().Flags.IsSet(SESSION_CONNECTING))
        connection.TryNextNick();
}

void NumericReplies::SetPrefixModes(TIRCSession& session, std::string_view value)
{
    const std::size_t close = value.find(')');
    if (value.empty() || value.front() != '(' || close == std::string_view::npos) {
        session.PrefixModes.clear();
        session.PrefixChars.clear();
        return;
    }
    session.PrefixModes = std::string(value.substr(1, close - 1));
    session.PrefixChars = std::string(value.substr(close + 1));
}

void NumericReplies::SetChanModeGroups(TIRCSession& session, std::string_view value)
{
    if (value.empty()) {
        session.ChanModeGroups.reset();
        return;
    }
    std::array<std::string, 4> groups;
    for (std::string& group : groups) {
        const std::size_t comma = std::min(value.find(','), value.size());
        group = std::string(value.substr(0, comma));
        value.remove_prefix(std::min(comma + 1, value.size()));
    }
    session.ChanModeGroups = std::move(groups);
}

void NumericReplies::HandleISupport(const IrcMessage& message, ConnectionContext& connection)
{
    TIRCSession& session = connection.Session();
    std::string text;
    for (int i = 1; i < message.ParamCount(); ++i) {
        const std::string& parameter = message.GetParam(i);
        if (i > 1)
            text += ' ';
        text += parameter;
        const std::size_t equals = parameter.find('=');
        const std::string_view key = std::string_view(parameter).substr(0, equals);
        const std::string_view value =
            equals == std::string::npos ? std::string_view() : std::string_view(parameter).substr(equals + 1);
        if (key == "MODES")
            session.Modes = ModesValue(value).value_or(session.Modes);
        else if (key == "CHANTYPES")
            // An empty value would make every word a part message.
            session.ChanTypes = value.empty() ? std::string(kDefaultChanTypes) : std::string(value);
        else if (key == "NETWORK")
            session.Network = std::string(value);
        else if (key == "PREFIX")
            SetPrefixModes(session, value);
        else if (key == "CHANMODES")
            SetChanModeGroups(session, value);
        else if (key == "USERLEN")
            session.UserLen = LengthValue(value).value_or(session.UserLen);
        else if (key == "HOSTLEN")
            session.HostLen = LengthValue(value).value_or(session.HostLen);
    }
    connection.Sink().UpdateStatusPanels();
    connection.Sink().PrintToCurrent({}, text, EvNormal);
}

void NumericReplies::HandleMotd(const IrcMessage& message, ConnectionContext& connection)
{
    if (connection.Server().Flags.IsSet(SRV_SHOW_MOTD))
        connection.Sink().AddMessage(std::nullopt, message.GetParam(1), EvMOTD, false);
}

void NumericReplies::HandleNoSuchCommand(const IrcMessage& message, ConnectionContext& connection)
{
    const std::string& command = message.GetParam(1);
    if (AsciiUpper(command) == "WHO") {
        connection.Session().Flags.Set(SESSION_NO_WHO);
        // The refused WHO was the head action's: it gets no reply.
        connection.Who().HeadRefused();
    }
    connection.Sink().PrintToCurrent({}, command + ": " + message.GetParam(2), EvError);
}

void NumericReplies::HandleIson(const IrcMessage& message, ConnectionContext& connection)
{
    std::vector<std::string> words;
    const std::string& list = message.GetParam(1);
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t blank = std::min(list.find(' ', at), list.size());
        words.push_back(list.substr(at, blank - at));
        at = blank + 1;
    }
    NotifyReports reports(connection);
    connection.Notify().ApplyIsonReply(reports, words);
}

void NumericReplies::HandleInviting(const IrcMessage& message, ConnectionContext& connection)
{
    std::string nick = message.GetParam(1);
    if (!Preferences.GetIgnore().IsIgnored(message.GetPrefix(), nick, IgnoreInvite))
        connection.Sink().PrintToCurrent({}, nick + " has been invited to " + message.GetParam(2), EvInvite);
}

void NumericReplies::PrintNumeric(const IrcMessage& message, ConnectionContext& connection)
{
    std::string text;
    for (int i = 1; i < message.ParamCount(); ++i) {
        if (i > 1)
            text += ' ';
        text += message.GetParam(i);
    }
    connection.Sink().PrintToCurrent({}, text, EvNormal);
}
