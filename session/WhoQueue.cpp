/*
 * Pairs WHO replies with the reason each WHO was sent. A WhoFor method queues the command and
 * appends an action to WhoActions; HandleWhoReply applies replies to the oldest action, and
 * HandleWhoEnd removes it and does what is still owed. The pairing rests on order, so actions must
 * be appended in the order their WHOs are queued. Replies that match no action are printed, and
 * user@host details reach the open windows either way. The ISON reply is split into words here
 * too.
 */
#include "session/ServerConnection.h"

#include "lists/IgnoreMgr.h"
#include "platform/Text.h"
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
    std::uint32_t events = 0;
    // The flags add up: 6 ignores channel text as well as private messages, notices and DCC chats.
    if (flags & 4)
        events |= IgnoreChannel;
    if (flags & 2)
        events |= IgnorePrivate | IgnoreNotices | IgnoreDCCChat;
    if (flags & 1)
        events |= IgnoreCTCP | IgnoreInvite | IgnoreDCCFiles | IgnoreActions | IgnorePage;
    return events;
}

}  // namespace

// Each WHO's action is appended only when the queue took the WHO: a refused
// one brings no replies to pair with.
void ServerConnection::WhoForDns(std::string_view nick)
{
    if (QueueLine("WHO " + std::string(nick)))
        ExpectWho(WHO_DNS, nick);
}

void ServerConnection::WhoForIgnore(std::string_view nick, int flags)
{
    if (!QueueLine("WHO " + std::string(nick)))
        return;
    ExpectWho(WHO_IGNORE, nick);
    // ExpectWho has just appended this WHO's action, so back() is the right one.
    WhoActions.back().Arg = flags;
}

void ServerConnection::WhoForWhois(std::string_view nick)
{
    if (!QueueLine("WHO " + std::string(nick)))
        return;
    ExpectWho(WHO_WHOIS, nick);
    // The nick of the WHOIS still owed. HandleWhoReply clears it once a WHOIS is queued; otherwise
    // FinishWhoAction uses it.
    WhoActions.back().Text = std::string(nick);
}

void ServerConnection::WhoForQuery(std::string_view nick)
{
    if (!QueueLine("WHO " + std::string(nick)))
        return;
    ExpectWho(WHO_SILENT_QUERY, nick);
    WhoActions.back().Text = std::string(nick);
}

void ServerConnection::ExpectWho(WhoActionKind kind, std::string_view target)
{
    TWHOAction action;
    action.Kind = kind;
    action.Target = std::string(target);
    WhoActions.push_back(std::move(action));
}

void ServerConnection::HandleWhoReply(const IrcLine& line)
{
    const std::string channel = line.GetParam(1);
    const std::string user = line.GetParam(2);
    const std::string host = line.GetParam(3);
    const std::string server = line.GetParam(4);
    const std::string nick = line.GetParam(5);
    std::string flags = line.GetParam(6);
    // The last parameter holds hops and real name, and anything between parameter 6 and it belongs
    // to the flags. With 9 parameters last is 8, so parameter 7 is added to the flags.
    const int last = line.ParamCount() - 1;
    for (int i = 7; i < last; ++i)
        flags += " " + line.GetParam(i);
    const std::string trailing = last > 6 ? line.GetParam(last) : std::string();
    // "3 Ann Lee" gives the hops "3" and the real name "Ann Lee"; without a blank it is all real
    // name.
    const std::size_t blank = trailing.find(' ');
    const std::string hops = blank == std::string::npos ? std::string() : trailing.substr(0, blank);
    const std::string realName = blank == std::string::npos ? trailing : trailing.substr(blank + 1);
    const std::string userHost = user + "@" + host;

    // Only the oldest action is compared. A reply that matches an action already answered is
    // neither printed nor applied again.
    if (WhoActions.empty() || !Answers(WhoActions.front(), channel, nick)) {
        PrintToCurrent(kWhoLabel,
                       nick + " (" + userHost + ") [" + realName + "]: " + server + " (" + hops + " hops) [" + flags
                           + "]",
                       EvWhois);
    } else if (!WhoActions.front().Answered) {
        // A channel's action applies to each member; a nick's to its first reply.
        TWHOAction& action = WhoActions.front();
        action.Answered = action.Kind != WHO_SILENT_CHANNEL;
        switch (action.Kind) {
        case WHO_DNS:
            sink_.LookupHost(host);
            break;
        case WHO_IGNORE:
            IgnoreFromWho(action.Arg, HostMask(nick, user, host));
            break;
        case WHO_OWN_MASK:
            // SendPrivmsg subtracts the length of this mask when it works out how much text fits a
            // line.
            Session.OwnMask = nick + "!" + userHost;
            break;
        case WHO_WHOIS:
            // Names the server as well as the nick. If the queue refuses the line, Text stays and
            // the end of the WHO tries again with the nick alone.
            if (QueueLine("WHOIS " + server + " " + nick))
                action.Text.clear();
            break;
        // Nothing is printed for these; their use is the update below.
        case WHO_SILENT_CHANNEL:
        case WHO_SILENT_QUERY:
            break;
        }
    }
    // Outside the branches, so printed, applied and repeated replies all update the windows.
    UpdateUserHost(nick, userHost);
}

void ServerConnection::HandleWhoEnd(const IrcLine& line)
{
    const std::string target = line.GetParam(1);
    // The first action with this target ends, along with those before it: with a, b and c waiting,
    // the end of b removes a and b and keeps c.
    const auto end = std::find_if(WhoActions.begin(), WhoActions.end(),
                                  [&](const TWHOAction& action) { return EqualsNoCase(action.Target, target); });
    if (end == WhoActions.end()) {
        PrintToCurrent(kWhoLabel, "End of WHO list", EvWhois);
        return;
    }
    // Actions before the one this ends lost their replies to another WHO.
    std::vector<TWHOAction> finished(std::make_move_iterator(WhoActions.begin()),
                                     std::make_move_iterator(std::next(end)));
    // Erased before the actions are finished, so WhoActions is already up to date while
    // FinishWhoAction queues lines.
    WhoActions.erase(WhoActions.begin(), std::next(end));
    for (const TWHOAction& action : finished)
        FinishWhoAction(action);
}

void ServerConnection::FinishWhoAction(const TWHOAction& action)
{
    // Text is still set when no reply led to a queued WHOIS, for example when the WHO found
    // nobody.
    if (action.Kind == WHO_WHOIS && !action.Text.empty())
        QueueLine("WHOIS " + action.Text);
}

void ServerConnection::UpdateUserHost(std::string_view nick, std::string_view userHost)
{
    // A QPointer becomes null when its window is destroyed, so each one is tested right before its
    // use.
    for (const QPointer<ChannelTarget>& window : ChannelSnapshot())
        if (window)
            window->SetUserHost(nick, userHost);
    for (const QPointer<QueryTarget>& window : QuerySnapshot())
        if (window)
            window->PeerHostChanged(nick, userHost);
}

void ServerConnection::IgnoreFromWho(int flags, const HostMask& mask)
{
    auto entry = std::make_unique<TIgnore>();
    entry->SetMask(mask.GetMask(3));
    entry->SetEvents(IgnoreEvents(flags));
    entry->SetExclude(false);
    // Built before the entry is moved into the ignore list, as entry is null after that.
    const std::string text = entry->Mask + " is now being ignored";
    Preferences.GetIgnore().Add(std::move(entry));
    Preferences.Save();
    PrintToCurrent(Label("IGNORE"), text, EvLocal);
}

void ServerConnection::HandleIson(const IrcLine& line)
{
    std::vector<std::string> words;
    const std::string& list = line.GetParam(1);
    std::size_t at = 0;
    // Runs once more at the very end, so an empty list gives one empty word, and "a b " gives "a",
    // "b" and an empty one.
    while (at <= list.size()) {
        const std::size_t blank = std::min(list.find(' ', at), list.size());
        words.push_back(list.substr(at, blank - at));
        at = blank + 1;
    }
    Notify.ApplyIsonReply(*this, words);
}
