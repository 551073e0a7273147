// One connection's view of which watched nicks are online, kept from the
// server's ISON replies (numeric 303), and the reports of who came and went.
#pragma once

#include "irc/IrcEvent.h"
#include "lists/SoundsMgr.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class NotifyMgr;

// What the connection that owns a handler does with its reports.
class NotifySink {
public:
    virtual ~NotifySink() = default;

    // The connection's EventDisplay[7]: 0 prints in its current window, 1
    // in its server window, anything else shows nothing.
    virtual std::uint32_t NotifyDisplay() const = 0;
    // Without a label when label is empty.
    virtual void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) = 0;
    // The server window's own add-message operation.
    virtual void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                            bool noFilter) = 0;
    virtual void PlaySound(SoundEvent slot) = 0;
    // The script event SE_NOTIFY with the nick and "on" or "off"; its result
    // is not looked at.
    virtual void FireNotifyEvent(std::string_view nick, std::string_view state) = 0;
};

class TNotifyHandler {
public:
    // SetOnline goes to this list (the preferences' notify list).
    explicit TNotifyHandler(NotifyMgr& list) : list_(list) {}

    // Forgets every nick seen online and every reply awaited, and polls
    // send nothing until the next welcome: at a server change and when the
    // connection is lost.
    void Clear();
    // The connection's welcome: Clear, then polls send. Before it the
    // server refuses ISON.
    void Registered();
    bool Polling() const { return polling_; }
    // Forgets the replies awaited, for when the queued ISON lines are
    // dropped unsent.
    void DropBatches();

    // True while ISON lines sent by the last poll have had no reply.
    bool AwaitingReplies() const { return !batches_.empty(); }
    // The same at `now`; replies not come by the give-up time are awaited
    // no more (a server that never answers must not stop the polling).
    bool AwaitingReplies(std::time_t now);
    // The nicks of each ISON line of a poll, in order, of which the first
    // `queued` went into the send queue; replies are awaited until giveUpAt.
    void ExpectReplies(std::vector<std::vector<std::string>> lineNicks, std::size_t queued, std::time_t giveUpAt);

    // One ISON reply: the words of its nick list, in order; empty words are
    // skipped. It answers the oldest line awaiting a reply: only the nicks
    // that line asked about can be marked gone. A reply nobody awaits
    // covers every nick.
    void ApplyIsonReply(NotifySink& sink, const std::vector<std::string>& words);

    // The steps of a reply, over the nicks the reply being applied covers
    // (every nick outside a reply).
    void ClearSeen();
    // The nick is online: a nick not online before is announced.
    void Present(NotifySink& sink, std::string_view nick);
    // Every covered nick not seen in the reply has left.
    void Sweep(NotifySink& sink);

    // The nicks this connection has online, as the server spelled them.
    std::vector<std::string> OnlineNicks() const;

private:
    using NickSet = std::unordered_set<std::string, NoCaseHash, NoCaseEqual>;

    // The nicks one ISON line asked about. The last line of a poll also
    // covers every nick that no line of the poll asked about, so a poll of
    // one line covers every nick.
    struct Batch {
        NickSet nicks;
        std::optional<NickSet> pollNicks;  // the last line's: all the poll asked about

        bool Covers(const std::string& nick) const;
    };

    struct Item {
        std::string Nick;
        bool Seen = false;
    };

    bool Covered(const Item& item) const { return !scope_ || scope_->Covers(item.Nick); }
    void Show(NotifySink& sink, const std::string& text) const;

    NotifyMgr& list_;
    std::vector<Item> items_;
    std::deque<Batch> batches_;
    std::time_t giveUpAt_ = 0;
    const Batch* scope_ = nullptr;  // the reply being applied; null covers all
    std::uint64_t generation_ = 0;  // bumped by Clear, which a report may cause
    bool polling_ = false;          // from the welcome to the next Clear
};
