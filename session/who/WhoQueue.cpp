/*
 * Pairs WHO replies with the requests that caused them and carries out what each request was for.
 * actions_ holds the sent requests first, in the order they left, then those still waiting;
 * SendWho, ExpectWho and Sent keep that order. HandleWhoReply looks only at the front action, so
 * it relies on replies coming in sending order. HandleWhoEnd and HeadRefused take actions off the
 * front and pass them to FinishWhoAction.
 */
#include "session/who/WhoQueue.h"

#include "irc/IrcMessage.h"
#include "lists/IgnoreMgr.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Prefs.h"

#include <algorithm>

namespace {

const std::string kWhoLabel = Label("WHO");

// Whether a WHO reply (352) answers the action: its nick, or its channel for
// the silent channel WHO, is the action's target.
bool Answers(const TWHOAction& action, std::string_view channel, std::string_view nick)
{
    return EqualsNoCase(action.Kind == WHO_SILENT_CHANNEL ? channel : nick, action.Target);
}

// The ignore events of the /IGNORE flags.
std::uint32_t IgnoreEvents(int flags)
{
    // The flags add up: 5 gives the channel events and the CTCP group but not the private ones,
    // and 0 gives no events.
    std::uint32_t events = 0;
    if (flags & 4)
        events |= IgnoreChannel;
    if (flags & 2)
        events |= IgnorePrivate | IgnoreNotices | IgnoreDCCChat;
    if (flags & 1)
        events |= IgnoreCTCP | IgnoreInvite | IgnoreDCCFiles | IgnoreActions | IgnorePage;
    return events;
}

}  // namespace

WhoQueue::WhoQueue(ConnectionContext& connection) : connection_(connection)
{
}

void WhoQueue::WhoForDns(std::string_view nick)
{
    SendWho(SendLane::User, {.Kind = WHO_DNS, .Target = std::string(nick)});
}

void WhoQueue::WhoForIgnore(std::string_view nick, int flags)
{
    SendWho(SendLane::User, {.Kind = WHO_IGNORE, .Arg = flags, .Target = std::string(nick)});
}

void WhoQueue::WhoForWhois(std::string_view nick)
{
    // Text doubles as a mark that the WHOIS is still owed: HandleWhoReply clears it once one is
    // queued, and FinishWhoAction sends one if it is still set.
    SendWho(SendLane::User, {.Kind = WHO_WHOIS, .Text = std::string(nick), .Target = std::string(nick)});
}

void WhoQueue::WhoForQuery(std::string_view nick)
{
    SendWho(SendLane::Automatic, {.Kind = WHO_SILENT_QUERY, .Text = std::string(nick), .Target = std::string(nick)});
}

bool WhoQueue::SendWho(SendLane lane, TWHOAction action)
{
    // Listed before it is queued: it may leave at once. A refused one
    // brings no replies to pair with. Velko's own silent WHOs are
    // information queries.
    if (lane == SendLane::Automatic && (action.Kind == WHO_SILENT_CHANNEL || action.Kind == WHO_SILENT_QUERY))
        lane = SendLane::Query;
    action.Id = ++lastId_;
    action.Sent = false;
    // The id and the line are taken before the action is moved into the list, after which its
    // strings can no longer be relied on.
    const std::uint64_t id = action.Id;
    const std::string line = "WHO " + action.Target;
    actions_.push_back(std::move(action));
    if (connection_.Queue().QueueWho(lane, line, id))
        return true;
    Forget(id);
    return false;
}

// For a WHO that the caller sends itself, so it counts as sent from the start and needs no call to
// Sent. With A and B sent and C waiting, the new action goes between B and C.
void WhoQueue::ExpectWho(WhoActionKind kind, std::string_view target)
{
    TWHOAction action;
    action.Kind = kind;
    action.Target = std::string(target);
    action.Sent = true;
    const auto waiting = std::find_if(actions_.begin(), actions_.end(), [](const TWHOAction& a) { return !a.Sent; });
    actions_.insert(waiting, std::move(action));
}

void WhoQueue::Sent(std::uint64_t id)
{
    const auto it = std::find_if(actions_.begin(), actions_.end(), [&](const TWHOAction& a) { return a.Id == id; });
    if (it == actions_.end() || it->Sent)
        return;
    // Behind the actions sent before it, ahead of those still waiting.
    const auto waiting = std::find_if(actions_.begin(), actions_.end(), [](const TWHOAction& a) { return !a.Sent; });
    it->Sent = true;
    // The action moves to the front of the waiting ones, which shift back by one: with S sent and
    // A, B, C waiting, sending C gives S, C, A, B. The first waiting action is looked up before
    // the flag is set, so it is never behind this one; when it is this one, nothing moves.
    if (waiting < it)
        std::rotate(waiting, it, std::next(it));
}

void WhoQueue::Forget(std::uint64_t id)
{
    const auto it = std::find_if(actions_.begin(), actions_.end(), [&](const TWHOAction& a) { return a.Id == id; });
    if (it != actions_.end())
        actions_.erase(it);
}

void WhoQueue::HandleWhoReply(const IrcMessage& line)
{
    const std::string channel = line.GetParam(1);
    const std::string user = line.GetParam(2);
    const std::string host = line.GetParam(3);
    const std::string server = line.GetParam(4);
    const std::string nick = line.GetParam(5);
    std::string flags = line.GetParam(6);
    const int last = line.ParamCount() - 1;
    // Parameters between the sixth and the last are joined to the flags, so extra fields from a
    // server are shown and not lost. When the sixth is itself the last, there is no trailing text.
    for (int i = 7; i < last; ++i)
        flags += " " + line.GetParam(i);
    const std::string trailing = last > 6 ? line.GetParam(last) : std::string();
    // The trailing text is the hop count, a blank and the real name: "3 Some Name" gives "3" and
    // "Some Name". Without a blank all of it is taken as the real name and hops stays empty.
    const std::size_t blank = trailing.find(' ');
    const std::string hops = blank == std::string::npos ? std::string() : trailing.substr(0, blank);
    const std::string realName = blank == std::string::npos ? trailing : trailing.substr(blank + 1);
    const std::string userHost = user + "@" + host;

    // A reply that does not fit the front action is printed, as for a WHO the user typed. One that
    // fits an action already answered is neither printed nor applied.
    if (actions_.empty() || !actions_.front().Sent || !Answers(actions_.front(), channel, nick)) {
        connection_.Sink().PrintToCurrent(kWhoLabel,
                             nick + " (" + userHost + ") [" + realName + "]: " + server + " (" + hops + " hops) ["
                                 + flags + "]",
                             EvWhois);
    } else if (!actions_.front().Answered) {
        // A channel's action applies to each member; a nick's to its first reply.
        TWHOAction& action = actions_.front();
        action.Answered = action.Kind != WHO_SILENT_CHANNEL;
        switch (action.Kind) {
        case WHO_DNS:
            connection_.Sink().LookupHost(host);
            break;
        case WHO_IGNORE:
            IgnoreFromWho(action.Arg, HostMask(nick, user, host));
            break;
        case WHO_OWN_MASK:
            connection_.Session().OwnMask = nick + "!" + userHost;
            break;
        case WHO_WHOIS:
            // Naming the server asks the one the user is on. If the line is refused, Text stays
            // set and the end of the WHO tries a plain WHOIS.
            if (connection_.Queue().QueueLine("WHOIS " + server + " " + nick))
                action.Text.clear();
            break;
        case WHO_SILENT_CHANNEL:
        case WHO_SILENT_QUERY:
            break;
        }
    }
    // This runs for every reply, also printed and repeated ones; for the two silent kinds it is
    // the whole effect.
    connection_.Windows().UpdateUserHost(nick, userHost);
}

void WhoQueue::HandleWhoEnd(const IrcMessage& line)
{
    const std::string target = line.GetParam(1);
    // Only a WHO that left can have ended; the sent actions come first.
    const auto sent = std::find_if(actions_.begin(), actions_.end(), [](const TWHOAction& a) { return !a.Sent; });
    // The search stops at the first waiting action, so a WHO still queued for the same target is
    // not taken as ended.
    const auto end = std::find_if(actions_.begin(), sent,
                                  [&](const TWHOAction& action) { return EqualsNoCase(action.Target, target); });
    if (end == sent) {
        connection_.Sink().PrintToCurrent(kWhoLabel, "End of WHO list", EvWhois);
        return;
    }
    // Actions before the one this ends lost their replies to another WHO.
    std::vector<TWHOAction> finished(std::make_move_iterator(actions_.begin()), std::make_move_iterator(std::next(end)));
    // The matching action goes too: with A, B and C sent, an end for B finishes A and B and leaves
    // C at the front.
    actions_.erase(actions_.begin(), std::next(end));
    for (const TWHOAction& action : finished)
        FinishWhoAction(action);
}

// The front request is treated as ended without replies, so an owed WHOIS still goes out. If the
// front action has not been sent, none has, and there is nothing to drop.
void WhoQueue::HeadRefused()
{
    if (actions_.empty() || !actions_.front().Sent)
        return;
    const TWHOAction action = actions_.front();
    actions_.pop_front();
    FinishWhoAction(action);
}

void WhoQueue::FinishWhoAction(const TWHOAction& action)
{
    // A nick that brought no WHO reply still has its Text, so the WHOIS is sent here without a
    // server name.
    if (action.Kind == WHO_WHOIS && !action.Text.empty())
        connection_.Queue().QueueLine("WHOIS " + action.Text);
}

void WhoQueue::IgnoreFromWho(int flags, const HostMask& mask)
{
    auto entry = std::make_unique<TIgnore>();
    entry->SetMask(mask.GetMask(3));
    entry->SetEvents(IgnoreEvents(flags));
    entry->SetExclude(false);
    // The text is built while entry still owns the object; the Add below takes it over.
    const std::string text = entry->Mask + " is now being ignored";
    Preferences.GetIgnore().Add(std::move(entry));
    Preferences.Save();
    connection_.Sink().PrintToCurrent(Label("IGNORE"), text, EvLocal);
}
