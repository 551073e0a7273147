/*
 * Applies numerics about the connection itself to the session and prints what the user should see.
 * OnWelcome resets the member statuses, mode groups, lengths and channel limits; HandleISupport
 * then fills them from the 005 lines, and AutoJoin reads the limits back to trim its channel list.
 * The nick refusals depend on SESSION_CONNECTING, which OnWelcome clears: while it is set they try
 * another nick, afterwards they just print. The parsers at the top turn server text into bounded
 * values, so a number that does not read changes nothing or is skipped.
 */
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
    // Parsed as 64 bits so that a value above INT_MAX can still be clamped; one too large even for
    // 64 bits counts as not converting. Reading stops at the first character that is no digit, so
    // "4x" gives 4, while "0" and "-3" give 1.
    std::int64_t number = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || result.ec != std::errc())
        return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(number, 1, INT_MAX));
}

// A count: nothing when it does not convert; clamped to [least, most]. A
// USERLEN or HOSTLEN is clamped to what a 512-byte line can carry.
std::optional<std::size_t> LengthValue(std::string_view value, std::int64_t least = 1, std::int64_t most = 510)
{
    std::int64_t number = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || result.ec != std::errc())
        return std::nullopt;
    // The cast to an unsigned type relies on `least` not being negative; the callers pass 0 or the
    // default 1.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(number, least, most));
}

// A CHANLIMIT value "#&:20,+:10": the groups with a limit; a group without
// a number or with 0 (a server's word for none) has none, and an item that
// does not read is skipped.
std::vector<ChanLimit> ChanLimitsValue(std::string_view value)
{
    std::vector<ChanLimit> limits;
    while (!value.empty()) {
        // The min turns "no comma" into the end of the text, so the last item is taken whole. For
        // "#&:20,+:10" the first comma is at 5, leaving "+:10"; there the end, 4, stands in for
        // the comma and the remainder becomes empty, which ends the loop.
        const std::size_t comma = std::min(value.find(','), value.size());
        const std::string_view item = value.substr(0, comma);
        value.remove_prefix(std::min(comma + 1, value.size()));
        const std::size_t colon = item.find(':');
        // An item needs a colon with at least one prefix character before it.
        if (colon == std::string_view::npos || colon == 0)
            continue;
        // The lower bound is 0 here, not the default 1: otherwise "#:0" would become a limit of
        // one channel instead of being dropped by the next check.
        const std::optional<std::size_t> limit = LengthValue(item.substr(colon + 1), 0, 65535);
        if (limit && *limit > 0)
            limits.push_back({std::string(item.substr(0, colon)), *limit});
    }
    return limits;
}

// The channels the limits allow, in order; the names of the others go into `left`.
std::vector<JoinChannel> WithinChanLimits(const std::vector<JoinChannel>& channels,
                                          const std::vector<ChanLimit>& limits, std::vector<std::string>& left)
{
    // One counter per group, at the same index as its limit. Prefixes in one group share it: with
    // "#&:2", the list #a, &b, #c keeps #a and &b and leaves #c out.
    std::vector<std::size_t> counts(limits.size(), 0);
    std::vector<JoinChannel> allowed;
    for (const JoinChannel& channel : channels) {
        // The name must not be empty, since front() reads its first character.
        const char prefix = channel.name.front();
        // The first group that lists the prefix decides; a later group with the same prefix is not
        // counted.
        const auto group = std::find_if(limits.begin(), limits.end(), [&](const ChanLimit& limit) {
            return limit.prefixes.find(prefix) != std::string::npos;
        });
        // A channel whose prefix is in no group is allowed and uses up no limit.
        if (group != limits.end()) {
            std::size_t& count = counts[static_cast<std::size_t>(group - limits.begin())];
            if (count >= group->limit) {
                left.push_back(channel.name);
                continue;
            }
            ++count;
        }
        allowed.push_back(channel);
    }
    return allowed;
}

// A refused nick with the server's reason, its last parameter.
std::string NickRefusal(const IrcMessage& message, const TIRCSession& session)
{
    // Needs at least one parameter, or the index would be -1. The table rows that lead here ask
    // for two or three.
    const std::string& reason = message.GetParam(message.ParamCount() - 1);
    return session.Nick.empty() ? reason : session.Nick + ": " + reason;
}

// The own mask when the welcome's text ends with it (nick!user@host);
// empty otherwise.
std::string WelcomedMask(std::string_view nick, std::string_view text)
{
    // Takes the last word: "Welcome bob!ident@host" yields "bob!ident@host", and a text without
    // blanks is tested whole. The word counts when its nick equals ours, ignoring case, and both
    // user and host are filled in.
    const std::size_t blank = text.find_last_of(' ');
    const HostMask mask(blank == std::string_view::npos ? text : text.substr(blank + 1));
    if (!EqualsNoCase(mask.GetNick(), nick) || mask.GetUser().empty() || mask.GetHost().empty())
        return {};
    return mask.Get();
}

// The connection's reports of who came and went on its notify list.
class NotifyReports : public NotifySink {
public:
    // Keeps a reference, so it must not outlive the connection. HandleIson builds one on the stack
    // for a single reply.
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
    // From here on a refused nick is printed instead of starting another try, because the refusal
    // handlers test SESSION_CONNECTING.
    session.Flags.Set(SESSION_REGISTERED);
    session.Flags.Clear(SESSION_CONNECTING);
    connection.Queue().LagFlags().Clear(LAG_PING_OUTSTANDING);
    connection.Notify().Registered();
    // The server's own word on the nick replaces what the session held. This must come before
    // OwnMask is worked out, which compares the welcome's mask with it.
    session.Nick = message.GetParam(0);
    // This server's 005 announces its own member statuses, mode groups and
    // lengths, if any.
    session.PrefixModes.clear();
    session.PrefixChars.clear();
    session.ChanModeGroups.reset();
    session.UserLen = kDefaultUserLen;
    session.HostLen = kDefaultHostLen;
    session.ChanLimits.clear();
    session.OwnMask = WelcomedMask(session.Nick, message.GetParam(1));

    // Nothing leaves before the lines of the welcome are queued: the
    // user's (scripts, on-connect commands) ahead of Velko's own. A command
    // that changes the server ends this welcome. The auto-join waits for
    // the server's announcements, which may limit it.
    const SendQueue::Hold hold(connection.Queue());
    connection.Queue().LinkWelcomed();
    // Left for AutoJoin to clear. The JOIN lines are not queued here because ChanLimits has just
    // been emptied and a 005 may still fill it.
    session.AutoJoinPending = true;
    connection.Who().SendWho(SendLane::Automatic, {.Kind = WHO_OWN_MASK, .Target = session.Nick});
    connection.Sink().UpdateStatusPanels();
    FireScriptEvent(SE_CONNECT, &connection);

    // A copy, so the loop keeps its own list even if a command changes the server settings it came
    // from.
    const std::vector<std::string> commands = connection.Server().Commands;
    // One leading slash is dropped, so "/mode x" and "mode x" run alike.
    for (const std::string& command : commands)
        connection.ExecuteCommand(nullptr, std::string_view(command).substr(command.starts_with('/') ? 1 : 0));
    if (Preferences.GetShowOnConnect())
        connection.Sink().ShowFavourites(session.ServerHost);
}

void NumericReplies::AutoJoin(ConnectionContext& connection)
{
    TIRCSession& session = connection.Session();
    // Cleared before anything is queued, so the join is no longer marked as due while it is being
    // sent.
    session.AutoJoinPending = false;
    std::vector<std::string> left;
    // Channels are counted in their configured order, so the ones at the end of the list are the
    // first to be left out.
    const std::vector<JoinChannel> channels =
        WithinChanLimits(JoinChannels(connection.Server().Channels), session.ChanLimits, left);
    for (const std::string& line : JoinLines(channels))
        connection.Queue().QueueUnthrottled(line);
    if (left.empty())
        return;
    std::string text = "Left out of the auto-join, over the server's channel limit:";
    // The first name follows a blank, the others a comma: "limit: #c, #d".
    for (std::size_t i = 0; i < left.size(); ++i)
        text += (i == 0 ? " " : ", ") + left[i];
    connection.Sink().AddMessage(std::nullopt, text, EvError, true);
}

bool NumericReplies::EndsWelcomeAnnouncements(const IrcMessage& message)
{
    // A line that is not a numeric also answers true; among numerics, 2 to 5 are the ones that
    // answer false.
    return !message.IsNumeric() || message.Numeric() < 2 || message.Numeric() > 5;
}

void NumericReplies::HandleNickRefused(const IrcMessage& message, ConnectionContext& connection)
{
    // While connecting, the refusal text goes along with the request for the next nick instead of
    // being printed here. HandleNeedMoreParams also ends up here, for a 461 that names NICK.
    if (connection.Session().Flags.IsSet(SESSION_CONNECTING))
        connection.TryNextNick(NickRefusal(message, connection.Session()));
    else
        connection.Sink().PrintToCurrent({}, message.GetParam(1) + ": " + message.GetParam(2), EvError);
}

void NumericReplies::HandleNickUnavailable(const IrcMessage& message, ConnectionContext& connection)
{
    // Printed in either state, which is why TryNextNick gets no text below; passing the refusal
    // again could show it twice.
    connection.Sink().PrintToCurrent({}, message.GetParam(1) + ": " + message.GetParam(2), EvError);
    if (connection.Session().Flags.IsSet(SESSION_CONNECTING))
        connection.TryNextNick({});
}

void NumericReplies::HandleNoNickGiven(const IrcMessage& message, ConnectionContext& connection)
{
    // A 431 names no nick, so its row asks for just two parameters. The fallback therefore uses
    // PrintNumeric, which copes with that, and not the "p1: p2" form that needs a third.
    if (connection.Session().Flags.IsSet(SESSION_CONNECTING))
        connection.TryNextNick(NickRefusal(message, connection.Session()));
    else
        PrintNumeric(message, connection);
}

void NumericReplies::HandleNeedMoreParams(const IrcMessage& message, ConnectionContext& connection)
{
    // p1 is the command the server found incomplete. For NICK this is another way of refusing a
    // nick, and during registration it has to lead to a further try.
    if (EqualsNoCase(message.GetParam(1), "NICK"))
        HandleNickRefused(message, connection);
    else
        connection.Sink().PrintToCurrent({}, message.GetParam(1) + ": " + message.GetParam(2), EvError);
}

void NumericReplies::SetPrefixModes(TIRCSession& session, std::string_view value)
{
    // For "(ov)@+" the bracket is at 3, which gives the modes "ov" and the characters "@+". An
    // empty value, or one without both brackets, clears the pair together so that one half cannot
    // stay behind from an earlier value.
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
    // Exactly four groups are read. "b,k,l,imnt,x" fills them with b, k, l and imnt and ignores x;
    // with "b,k" the value is used up after two rounds and the other two stay empty.
    std::array<std::string, 4> groups;
    for (std::string& group : groups) {
        const std::size_t comma = std::min(value.find(','), value.size());
        group = std::string(value.substr(0, comma));
        value.remove_prefix(std::min(comma + 1, value.size()));
    }
    session.ChanModeGroups = std::move(groups);
}

// A server may send several 005 lines, and each updates just the fields it names. The keys are
// compared in exact case, and a parameter that matches none, such as the closing sentence, is
// still printed.
void NumericReplies::HandleISupport(const IrcMessage& message, ConnectionContext& connection)
{
    TIRCSession& session = connection.Session();
    std::string text;
    // Starts at 1 because p0 is the own nick.
    for (int i = 1; i < message.ParamCount(); ++i) {
        const std::string& parameter = message.GetParam(i);
        if (i > 1)
            text += ' ';
        text += parameter;
        const std::size_t equals = parameter.find('=');
        // Without an equals sign the whole parameter is the key and the value is empty. MODES,
        // USERLEN and HOSTLEN then keep what they had, while PREFIX, CHANMODES and CHANLIMIT are
        // cleared.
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
        else if (key == "CHANLIMIT")
            session.ChanLimits = ChanLimitsValue(value);
    }
    connection.Sink().UpdateStatusPanels();
    connection.Sink().PrintToCurrent({}, text, EvNormal);
}

void NumericReplies::HandleMotd(const IrcMessage& message, ConnectionContext& connection)
{
    // With the setting off the line is dropped here; the caller's other work, such as what follows
    // a 376, still goes on.
    if (connection.Server().Flags.IsSet(SRV_SHOW_MOTD))
        connection.Sink().AddMessage(std::nullopt, message.GetParam(1), EvMOTD, false);
}

void NumericReplies::HandleNoSuchCommand(const IrcMessage& message, ConnectionContext& connection)
{
    const std::string& command = message.GetParam(1);
    // Upper-cased first, since the server may repeat the command in the case it was typed.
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
    // The `<=` keeps an empty word after a trailing blank: "a b " gives "a", "b" and an empty
    // word, and an empty list gives one empty word. ApplyIsonReply has to accept those.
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
    // An invitation that matches the ignore list for invites prints nothing.
    if (!Preferences.GetIgnore().IsIgnored(message.GetPrefix(), nick, IgnoreInvite))
        connection.Sink().PrintToCurrent({}, nick + " has been invited to " + message.GetParam(2), EvInvite);
}

void NumericReplies::PrintNumeric(const IrcMessage& message, ConnectionContext& connection)
{
    std::string text;
    // Leaves out p0, the own nick: "me", "There are", "5" prints as "There are 5".
    for (int i = 1; i < message.ParamCount(); ++i) {
        if (i > 1)
            text += ' ';
        text += message.GetParam(i);
    }
    connection.Sink().PrintToCurrent({}, text, EvNormal);
}
