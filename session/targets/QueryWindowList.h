// A connection's query windows in the order they were made, found by peer
// nick through a hash (ASCII letters folded), so a look-up does not grow
// with the number of windows. A window that has gone counts as none.
#pragma once

#include "platform/GoneSweep.h"
#include "session/targets/FiledWindows.h"
#include "session/targets/QueryTarget.h"

#include <QPointer>

#include <cstddef>
#include <string_view>
#include <vector>

class QueryWindowList {
public:
    using Entry = QPointer<QueryTarget>;

    void Add(QueryTarget* window);
    // Takes the window out, and with it every window that has gone.
    void Remove(const QueryTarget* window);
    // The peer's window; skipDCC passes over windows holding a chat.
    QueryTarget* Find(std::string_view nick, bool skipDCC) const;
    // Every window filed under the nick, chats included, in filing order.
    std::vector<Entry> FiledUnder(std::string_view nick) const { return byPeer_.Under(nick); }
    // Files the window under its peer's new nick when it was filed under
    // the old one.
    void PeerRenamed(QueryTarget* window, std::string_view oldNick);

    // In the order they were made; may hold windows that are gone.
    const std::vector<Entry>& Order() const { return order_; }

private:
    std::vector<Entry> order_;
    GoneSweep sweep_;  // of gone windows out of order_
    FiledWindows<QueryTarget> byPeer_;
};
