// A connection's channel and query windows: the lists in the order they were
// made, the look-ups by channel name, peer nick and member nick, and the
// host that makes new ones. Without a host no window is made, and a window
// that was not made counts as none. The lists may hold windows that are
// gone (null).
#pragma once

#include "platform/GoneSweep.h"
#include "session/targets/ChannelTarget.h"
#include "session/targets/FiledWindows.h"
#include "session/targets/MemberIndex.h"
#include "session/targets/QueryTarget.h"
#include "session/targets/QueryWindowList.h"

#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class ConnectionContext;
class WindowHost;

class ConnectionWindows {
public:
    // The windows are made for that connection.
    explicit ConnectionWindows(ConnectionContext& connection) : connection_(connection) {}

    // Makes the channel and query windows; null makes none.
    void SetHost(WindowHost* host) { host_ = host; }

    const std::vector<QPointer<ChannelTarget>>& ChanWindows() const { return chanWindows_; }
    const std::vector<QPointer<QueryTarget>>& QueryWindows() const { return queryWindows_.Order(); }
    // The windows in the lists now, without those that are gone: handlers
    // walk these, as a call may change the lists.
    std::vector<QPointer<ChannelTarget>> ChannelSnapshot() const;
    std::vector<QPointer<QueryTarget>> QuerySnapshot() const;

    // Appends a window made elsewhere, dropping those that are gone.
    void AddChanWin(ChannelTarget* window);
    void AddQueryWin(QueryTarget* window);
    void RemoveChanWin(ChannelTarget* window);
    void RemoveQueryWin(QueryTarget* window);

    ChannelTarget* FindChanWin(std::string_view name) const;
    // The peer's window; made by the host when create is set and there is
    // none. skipDCC passes over windows holding a chat.
    QueryTarget* FindQueryWin(std::string_view nick, bool create, bool skipDCC);
    // A new channel window from the host, appended to the list; null when none is made.
    ChannelTarget* CreateChanWin(std::string_view name);
    // The query windows whose peer has the nick, chats included.
    std::vector<QPointer<QueryTarget>> QueriesWith(std::string_view nick) const
    {
        return queryWindows_.FiledUnder(nick);
    }
    // Files the query window under its peer's new nick.
    void PeerRenamed(QueryTarget* window, std::string_view oldNick) { queryWindows_.PeerRenamed(window, oldNick); }
    // The listed channel windows that list the nick among their members, in
    // the channel list's order.
    std::vector<QPointer<ChannelTarget>> ChannelsWith(std::string_view nick) const;
    // What a channel window tells of its members, listed or not: each nick
    // that comes into its member list, and each that goes.
    void MemberAdded(const ChannelTarget* window, std::string_view nick) { members_.File(window, nick); }
    void MemberRemoved(const ChannelTarget* window, std::string_view nick) { members_.Unfile(window, nick); }
    // A run of members is about to be added.
    void MembersComing(std::string_view nick) const { members_.Prefetch(nick); }
    // Whether a channel window is listed.
    bool HasChannels() const;
    // The channel members and query peers with that nick take the user@host.
    void UpdateUserHost(std::string_view nick, std::string_view userHost);

private:
    // Now and then drops the gone windows from the channel list and the names.
    void DropGoneChannels();

    // A listed channel window's place in the list: later ones have higher numbers.
    struct Listing {
        std::uint64_t place;
        QPointer<ChannelTarget> window;
    };
    using Listings = std::vector<std::pair<const ChannelTarget*, Listing>>;
    // Where the window's listing is, or would be.
    Listings::iterator ListingAt(const ChannelTarget* window);
    Listings::const_iterator ListingAt(const ChannelTarget* window) const;
    bool Listed(const ChannelTarget* window) const;

    ConnectionContext& connection_;
    WindowHost* host_ = nullptr;
    std::vector<QPointer<ChannelTarget>> chanWindows_;
    FiledWindows<ChannelTarget> channelsByName_;
    // By window, sorted: a QUIT looks up each of its channels here.
    Listings listings_;
    std::uint64_t nextPlace_ = 0;
    MemberIndex members_;
    GoneSweep channelSweep_;
    QueryWindowList queryWindows_;
};
