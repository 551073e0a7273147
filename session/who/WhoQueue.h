// A connection's WHO actions: what the replies to each WHO are for. Each WHO
// goes through the send queue with its action; a WHO the queue refuses or
// drops unsent takes its action with it. The actions whose WHO left come
// first, in the order they left (the user's lines overtake Velko's own),
// then those still waiting. Replies pair only with actions whose WHO left:
// a 352 reply applies the head action when it answers it and is printed
// otherwise; a 315 ends every sent action up to the one it names.
#pragma once

#include "session/who/WhoAction.h"

#include <cstdint>
#include <deque>
#include <string_view>

enum class SendLane;

class ConnectionContext;
class HostMask;
class IrcMessage;

class WhoQueue {
public:
    // The connection's session takes the own mask.
    explicit WhoQueue(ConnectionContext& connection);

    void WhoForDns(std::string_view nick);
    // flags: 1 CTCP, 2 MSG, 4 PUB.
    void WhoForIgnore(std::string_view nick, int flags);
    void WhoForWhois(std::string_view nick);
    // Learns the peer's host by itself.
    void WhoForQuery(std::string_view nick);
    // Queues "WHO " + the action's target in the lane with the action;
    // false when the queue refused it.
    bool SendWho(SendLane lane, TWHOAction action);
    // Appends an action for a WHO about target that the caller sent itself.
    void ExpectWho(WhoActionKind kind, std::string_view target);
    // The send queue wrote the action's WHO.
    void Sent(std::uint64_t id);
    // The send queue refused or dropped the action's WHO unsent.
    void Forget(std::uint64_t id);

    void HandleWhoReply(const IrcMessage& line);
    void HandleWhoEnd(const IrcMessage& line);
    // The server does not know WHO: the head action gets no reply.
    void HeadRefused();
    void Clear() { actions_.clear(); }
    // Ignores the mask as *!user@domain for the /IGNORE flags, and says so.
    void IgnoreFromWho(int flags, const HostMask& mask);

    const std::deque<TWHOAction>& Actions() const { return actions_; }

private:
    // Queues the WHOIS of a WHO_WHOIS action that no reply answered.
    void FinishWhoAction(const TWHOAction& action);

    ConnectionContext& connection_;
    std::deque<TWHOAction> actions_;
    std::uint64_t lastId_ = 0;
};
