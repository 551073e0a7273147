/*
 * Keeps a channel's members sorted for a view while a table answers lookups by nick. A change
 * normally goes through the table first, then finds the member's row by its sort key, edits the
 * row between Qt's begin and end calls and leaves the key matching the member. During a names list
 * the table, the operator count and the watcher follow the incoming members, while the rows still
 * hold the previous ones. The table only points at members; the rows and the incoming vector own
 * them, and a member belongs to just one of the two.
 */
#include "session/channel/NickList.h"

#include "platform/DisplayText.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

namespace {

constexpr int kMaxPrefixes = 5;

constexpr std::size_t kKeyBytes = 7;

}  // namespace

std::pair<std::uint32_t, std::string_view> NickList::SplitPrefixes(std::string_view name)
{
    std::uint32_t bits = 0;
    // A sixth prefix character would stay in the nick. The returned nick is a view into the
    // argument, and is empty for a name made up of prefixes alone.
    for (int pass = 0; pass < kMaxPrefixes && !name.empty(); ++pass) {
        const std::uint32_t bit = StatusBitOfPrefix(name.front());
        if (bit == 0)
            break;
        bits |= bit;
        name.remove_prefix(1);
    }
    return {bits, name};
}

NickList::NickList(SortOrder order, QObject* parent) : QAbstractListModel(parent), order_(order)
{
}

NickList::~NickList()
{
    DeleteAll(rows_);
    DeleteAll(incoming_);
}

void NickList::DeleteAll(MemberRows& rows)
{
    rows.ForEach([](const Entry& entry) { delete entry.user; });
    rows.Clear();
}

void NickList::DeleteAll(std::vector<TUser*>& members)
{
    for (TUser* member : members)
        delete member;
    members.clear();
}

TUser* NickList::Find(std::string_view nick) const
{
    return byNick_.Find(nick);
}

TUser* NickList::At(std::size_t index) const
{
    // During a names list the index counts arrival order, not display order; UserAtRow keeps
    // answering for the rows on screen.
    if (receiving_)
        return index < incoming_.size() ? incoming_[index] : nullptr;
    return index < rows_.Size() ? rows_[index].user : nullptr;
}

NickList::SortKey NickList::KeyOf(std::string_view nick, int rank) const
{
    // The seven shifts below carry this byte to the top of the 64 bits. Subtracting puts higher
    // ranks first: rank 0 gives 0xff, rank 3 gives 0xfc. In nick order "Bob" becomes ff 62 6f 62
    // 00 00 00 00, and the zero padding places it before "Bobby". The cast to unsigned char keeps
    // bytes above 0x7f from sign-extending over the rest of the key.
    SortKey key = 0xffu - static_cast<unsigned>(order_ == SortOrder::ByRank ? rank : 0);
    for (std::size_t b = 0; b < kKeyBytes; ++b)
        key = key << 8 | (b < nick.size() ? static_cast<unsigned char>(AsciiLower(nick[b])) : 0u);
    return key;
}

NickList::SortKey NickList::KeyOf(const TUser& user) const
{
    return KeyOf(user.Nick, UserRank(user));
}

bool NickList::Before(const SortKey& key, std::string_view nick, std::size_t index) const
{
    const Entry& other = rows_[index];
    // Equal keys mean only that the first seven folded bytes and the rank byte agree, so the whole
    // nicks must decide.
    return key != other.key ? key < other.key : CompareNoCase(nick, other.user->Nick) < 0;
}

std::size_t NickList::LowerBound(const SortKey& key, std::string_view nick, std::size_t first,
                                 std::size_t last) const
{
    return rows_.LowerBound(first, last, key,
                            [&](const Entry& entry) { return CompareNoCase(entry.user->Nick, nick) < 0; });
}

void NickList::CheckKeys([[maybe_unused]] std::size_t index, [[maybe_unused]] std::size_t span) const
{
#ifndef NDEBUG
    if (receiving_)
        return;
    const std::size_t first = index > span ? index - span : 0;
    for (std::size_t i = first; i < rows_.Size() && i <= index + span; ++i) {
        assert(rows_[i].key == KeyOf(*rows_[i].user));
        assert(i == 0 || Before(rows_[i - 1].key, rows_[i - 1].user->Nick, i));
    }
#endif
}

std::size_t NickList::IndexOf(const TUser& user, const SortKey& key) const
{
    if (receiving_) {
        const auto it = std::find(incoming_.begin(), incoming_.end(), &user);
        return static_cast<std::size_t>(it - incoming_.begin());
    }
    // The search works only with the key the row still holds, so callers that change a nick or
    // status must look up the row using the old values. If it misses, the scan below compares
    // pointers and returns Size() when the member is absent.
    const std::size_t at = LowerBound(key, user.Nick, 0, rows_.Size());
    if (at < rows_.Size() && rows_[at].user == &user)
        return at;
    std::size_t index = 0;
    std::size_t found = rows_.Size();
    rows_.ForEach([&](const Entry& entry) {
        if (entry.user == &user)
            found = index;
        ++index;
    });
    return found;
}

void NickList::Index(TUser& user)
{
    byNick_.Insert(user);
    if (watcher_)
        watcher_->NickListed(user.Nick);
}

void NickList::Unlisted(const TUser& user)
{
    if (watcher_)
        watcher_->NickUnlisted(user.Nick);
}

std::vector<NickList::Entry> NickList::Sorted(const std::vector<TUser*>& members) const
{
    std::vector<Entry> entries;
    entries.reserve(members.size());
    for (TUser* member : members)
        entries.push_back({KeyOf(*member), member});
    // Sorted by the keys held side by side, so that few comparisons reach
    // the members.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return CompareNoCase(a.user->Nick, b.user->Nick) < 0;
    });
    return entries;
}

void NickList::SetSortOrder(SortOrder order)
{
    if (order == order_)
        return;
    order_ = order;
    if (receiving_) {
        // EndNames sorts the new list; the view's rows stay as they are.
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes name rows, which the sort renumbers, so the member behind each one is
    // remembered and looked up again afterwards. Both lists must keep the same length and order,
    // hence an invalid index for a row without a member.
    const QModelIndexList before = persistentIndexList();
    std::vector<TUser*> held;
    held.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        held.push_back(UserAtRow(index.row()));
    std::vector<TUser*> members;
    members.reserve(rows_.Size());
    rows_.ForEach([&](const Entry& entry) { members.push_back(entry.user); });
    rows_.Assign(Sorted(members));
    CheckKeys(0, rows_.Size());
    std::unordered_map<const TUser*, int> rowOf;
    int row = 0;
    rows_.ForEach([&](const Entry& entry) { rowOf.emplace(entry.user, row++); });
    QModelIndexList after;
    after.reserve(before.size());
    for (TUser* user : held)
        after.append(user ? index(rowOf.at(user)) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void NickList::BeginNames()
{
    // The watcher is told before any nick is freed. When a second names list starts before the
    // first has ended, only the incoming nicks are withdrawn, as those of the rows were withdrawn
    // the first time.
    if (watcher_) {
        if (receiving_)
            for (const TUser* user : incoming_)
                watcher_->NickUnlisted(user->Nick);
        else
            rows_.ForEach([&](const Entry& entry) { watcher_->NickUnlisted(entry.user->Nick); });
    }
    // The view keeps the rows until the new list ends.
    DeleteAll(incoming_);
    receiving_ = true;
    byNick_.Clear();
    ops_ = 0;
}

void NickList::EndNames()
{
    if (!receiving_)
        return;
    const std::vector<Entry> sorted = Sorted(incoming_);
    beginResetModel();
    receiving_ = false;
    DeleteAll(rows_);
    rows_.Assign(sorted);
    // The rows now own these members, so the vector is emptied without deleting them; the table's
    // pointers stay valid.
    incoming_.clear();
    CheckKeys(0, rows_.Size());
    endResetModel();
}

TUser* NickList::Add(std::string_view name)
{
    const auto [bits, nick] = SplitPrefixes(name);
    if (nick.empty())
        return nullptr;
    if (TUser* existing = Find(nick)) {
        // Only the status bits are replaced; other mode bits of a listed member survive.
        SetBits(*existing, (existing->Modes.Value() & ~USER_STATUS_BITS) | bits);
        return existing;
    }
    auto user = std::make_unique<TUser>(std::string(nick));
    user->Modes.SetValue(bits);
    TUser* added = user.get();
    if (added->IsOp())
        ++ops_;
    if (receiving_) {
        incoming_.push_back(user.release());
        Index(*added);
        return added;
    }
    const SortKey key = KeyOf(*added);
    const std::size_t at = LowerBound(key, added->Nick, 0, rows_.Size());
    const int row = static_cast<int>(at);
    beginInsertRows(QModelIndex(), row, row);
    rows_.Insert(at, {key, user.release()});
    Index(*added);
    endInsertRows();
    CheckKeys(at);
    return added;
}

bool NickList::Remove(std::string_view nick)
{
    const TUser* user = byNick_.Take(nick);
    if (!user)
        return false;
    // Keeps the member alive until the function returns, as its row, and a view reading it, still
    // refer to it until the row is erased.
    const std::unique_ptr<const TUser> gone(user);
    const std::size_t at = IndexOf(*user, KeyOf(*user));
    if (user->IsOp())
        --ops_;
    Unlisted(*user);
    if (receiving_) {
        incoming_.erase(incoming_.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }
    const int row = static_cast<int>(at);
    beginRemoveRows(QModelIndex(), row, row);
    rows_.Erase(at);
    endRemoveRows();
    CheckKeys(at);
    return true;
}

bool NickList::Rename(std::string_view oldNick, std::string_view newNick)
{
    TUser* user = Find(oldNick);
    if (!user || newNick.empty())
        return false;
    // A member already listed under the new nick is stale: it goes.
    if (TUser* other = Find(newNick); other && other != user)
        Remove(newNick);
    const std::size_t at = IndexOf(*user, KeyOf(*user));
    // The table entry is taken out before the nick changes, since it is found by the old nick.
    byNick_.Take(user->Nick);
    Unlisted(*user);
    user->SetNick(newNick);
    Index(*user);
    if (!receiving_) {
        rows_.SetKey(at, KeyOf(*user));
        Reposition(at);
    }
    return true;
}

void NickList::SetStatus(TUser& user, std::uint32_t bits, bool on)
{
    // Works on a copy, so that SetBits can still compare with the old value and find the old row.
    FlagSet modes = user.Modes;
    modes.SetTo(bits, on);
    SetBits(user, modes.Value());
}

void NickList::SetBits(TUser& user, std::uint32_t value)
{
    const std::uint32_t old = user.Modes.Value();
    if (value == old)
        return;
    const bool wasOp = user.IsOp();
    user.Modes.SetValue(value);
    // Adds 1, 0 or -1 as operator status is gained, unchanged or lost.
    ops_ += static_cast<int>(user.IsOp()) - static_cast<int>(wasOp);
    if (receiving_)
        return;
    // The member is found where its old bits placed it.
    TUser before;
    before.Modes.SetValue(old);
    const std::size_t at = IndexOf(user, KeyOf(user.Nick, UserRank(before)));
    rows_.SetKey(at, KeyOf(user));
    Reposition(at);
}

void NickList::Reposition(std::size_t at)
{
    // A copy, because Erase would invalidate a reference into the rows. All rows but this one are
    // still in order, so each search leaves it out.
    const Entry moved = rows_[at];
    const std::string_view nick = moved.user->Nick;
    std::size_t to = at;
    // Nicks are unique when folded: a neighbour that the member does not go
    // before goes before it.
    if (at > 0 && Before(moved.key, nick, at - 1))
        to = LowerBound(moved.key, nick, 0, at);
    else if (at + 1 < rows_.Size() && !Before(moved.key, nick, at + 1))
        to = LowerBound(moved.key, nick, at + 1, rows_.Size()) - 1;
    const int row = static_cast<int>(at);
    const int target = static_cast<int>(to);
    if (to != at) {
        // Qt counts the destination in the rows as they were before the move. Going from row 2 to
        // row 5 therefore passes 6, while Insert, working after the erase, takes 5.
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), to < at ? target : target + 1);
        rows_.Erase(at);
        rows_.Insert(to, moved);
        endMoveRows();
    }
    CheckKeys(to);
    // Sent even when the row stayed put, since its nick or icon may have changed.
    const QModelIndex changed = index(target);
    emit dataChanged(changed, changed);
}

int NickList::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children. The count is that of the rows shown, not Count(), which follows
    // the incoming names.
    return parent.isValid() ? 0 : static_cast<int>(rows_.Size());
}

QVariant NickList::data(const QModelIndex& index, int role) const
{
    const TUser* user = UserAtRow(index.row());
    if (!index.isValid() || !user)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return DecodeForDisplay(user->Nick);
    case StatusIconRole:
        return UserRank(*user) == 0 ? -1 : StatusIcon(*user);
    case ModesRole:
        return user->Modes.Value();
    default:
        return {};
    }
}

TUser* NickList::UserAtRow(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < rows_.Size() ? rows_[static_cast<std::size_t>(row)].user
                                                                       : nullptr;
}
