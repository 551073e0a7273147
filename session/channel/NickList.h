// The members of one channel in display order, for the channel model and,
// as a Qt list model, for the nick-list view. The rows in display order
// (MemberRows) plus a flat table by the ASCII-folded nick; the operators
// are counted as members change.
//
// While a names list is being received (BeginNames to EndNames) new names
// are appended unsorted and the view is told nothing: it keeps showing
// the previous members until EndNames sorts the list once and resets the
// view. Otherwise every change reaches the view as one row insert, remove
// or move.
#pragma once

#include "platform/Text.h"
#include "session/channel/ChannelData.h"
#include "session/channel/MemberRows.h"
#include "session/channel/NickTable.h"

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// Told of each nick as it enters or leaves the current list (a names list
// being received included); a list being destroyed tells nothing.
class NickWatcher {
public:
    virtual void NickListed(std::string_view nick) = 0;
    virtual void NickUnlisted(std::string_view nick) = 0;

protected:
    ~NickWatcher() = default;
};

class NickList : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // int: the row's status icon (see StatusIcon), -1 for none.
        StatusIconRole = Qt::UserRole + 1,
        // uint: the member's USER_* bits.
        ModesRole,
    };
    enum class SortOrder { ByNick, ByRank };

    // "@+nick" gives (USER_OP | USER_VOICE, "nick"): up to five leading
    // prefix characters, in any order, are taken.
    static std::pair<std::uint32_t, std::string_view> SplitPrefixes(std::string_view name);

    explicit NickList(SortOrder order = SortOrder::ByNick, QObject* parent = nullptr);
    ~NickList() override;

    // The members as they are now (during a names list: the new list so far).
    std::size_t Count() const { return receiving_ ? incoming_.size() : rows_.Size(); }
    int Ops() const { return ops_; }
    TUser* Find(std::string_view nick) const;
    // The nick is about to be looked up: its place in the table starts loading.
    void Prefetch(std::string_view nick) const { byNick_.Prefetch(nick); }
    // Null at or past the end.
    TUser* At(std::size_t index) const;
    bool IsReceivingNames() const { return receiving_; }
    // Null tells no one; the watcher must outlive its attachment.
    void SetWatcher(NickWatcher* watcher) { watcher_ = watcher; }

    SortOrder Order() const { return order_; }
    // Sorts again when the order changes; selections in the view follow their members.
    void SetSortOrder(SortOrder order);

    // Starts an empty list that the names fill; the view keeps the old one.
    void BeginNames();
    // Sorts the new list and shows it: one reset. Nothing when no names
    // list was open.
    void EndNames();

    // A name with its prefix characters; a nick already present takes the
    // new status bits instead. Null for an empty nick.
    TUser* Add(std::string_view name);
    bool Remove(std::string_view nick);
    // False when there is no member of that nick.
    bool Rename(std::string_view oldNick, std::string_view newNick);
    // Sets or clears the bits, moving the member where the order wants it.
    void SetStatus(TUser& user, std::uint32_t bits, bool on);

    // What the view shows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The member shown in that row; null outside the rows.
    TUser* UserAtRow(int row) const;

private:
    using SortKey = MemberRows::SortKey;
    using Entry = MemberRows::Entry;

    // What mostly decides a member's place, smaller first: its rank (0 in
    // nick order) in the top byte, highest first, then the first seven folded
    // bytes of its nick; the nicks decide between equal keys. Held beside
    // the members, so that a search reads few of them.
    SortKey KeyOf(const TUser& user) const;
    SortKey KeyOf(std::string_view nick, int rank) const;
    // Whether a member of that key and nick goes before the one at index.
    bool Before(const SortKey& key, std::string_view nick, std::size_t index) const;
    // The first index in [first, last) whose member does not go before a
    // member of that key and nick.
    std::size_t LowerBound(const SortKey& key, std::string_view nick, std::size_t first, std::size_t last) const;
    // The members in order, each with its key.
    std::vector<Entry> Sorted(const std::vector<TUser*>& members) const;
    // The index of a member of the current list, key being the one held for it.
    std::size_t IndexOf(const TUser& user, const SortKey& key) const;
    // Debug builds: the keys agree with the rows within span of index.
    void CheckKeys(std::size_t index, std::size_t span = 1) const;
    // New USER_* bits: the operator count and the member's place follow.
    void SetBits(TUser& user, std::uint32_t value);
    // Moves the member at index to its sorted place and tells the view.
    void Reposition(std::size_t index);
    // Files the member under its nick and tells the watcher.
    void Index(TUser& user);
    // Tells the watcher of a member taken out of the table.
    void Unlisted(const TUser& user);
    // Deletes the members the rows hold and empties them.
    static void DeleteAll(MemberRows& rows);
    static void DeleteAll(std::vector<TUser*>& members);

    SortOrder order_;
    // What the view shows, each member owned by the list: outside a names
    // list the current members, during one the previous members.
    MemberRows rows_;
    // The names list being received, unsorted, owned.
    std::vector<TUser*> incoming_;
    NickTable byNick_;  // the current members
    NickWatcher* watcher_ = nullptr;
    int ops_ = 0;
    bool receiving_ = false;
};
