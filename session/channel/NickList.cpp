#include "session/channel/NickList.h"

#include "platform/DisplayText.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr int kMaxPrefixes = 5;

constexpr std::size_t kKeyBytes = 7;

}  // namespace

std::pair<std::uint32_t, std::string_view> NickList::SplitPrefixes(std::string_view name)
{
    std::uint32_t bits = 0;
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
    DeleteAll(users_);
    DeleteAll(previous_);
}

void NickList::DeleteAll(Members& members)
{
    for (TUser* member : members)
        delete member;
    members.clear();
}

TUser* NickList::Find(std::string_view nick) const
{
    const auto it = byNick_.find(nick);
    return it == byNick_.end() ? nullptr : it->second;
}

TUser* NickList::At(std::size_t index) const
{
    return index < users_.size() ? users_[index] : nullptr;
}

NickList::SortKey NickList::KeyOf(std::string_view nick, int rank) const
{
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
    const SortKey other = keys_[index];
    return key != other ? key < other : CompareNoCase(nick, users_[index]->Nick) < 0;
}

std::size_t NickList::LowerBound(const SortKey& key, std::string_view nick, std::size_t first,
                                 std::size_t last) const
{
    const auto keys = keys_.begin();
    const auto end = keys + static_cast<std::ptrdiff_t>(last);
    const auto from = std::lower_bound(keys + static_cast<std::ptrdiff_t>(first), end, key);
    // Equal keys are mostly one or none.
    auto to = from;
    for (int step = 0; step < 2 && to != end && *to == key; ++step)
        ++to;
    if (to != end && *to == key)
        to = std::upper_bound(to, end, key);
    std::size_t lo = static_cast<std::size_t>(from - keys);
    std::size_t hi = static_cast<std::size_t>(to - keys);
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (CompareNoCase(users_[mid]->Nick, nick) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void NickList::CheckKeys([[maybe_unused]] std::size_t index, [[maybe_unused]] std::size_t span) const
{
#ifndef NDEBUG
    if (receiving_) {
        assert(keys_.empty());
        return;
    }
    assert(keys_.size() == users_.size());
    const std::size_t first = index > span ? index - span : 0;
    for (std::size_t i = first; i < users_.size() && i <= index + span; ++i) {
        assert(keys_[i] == KeyOf(*users_[i]));
        assert(i == 0 || Before(keys_[i - 1], users_[i - 1]->Nick, i));
    }
#endif
}

std::size_t NickList::IndexOf(const TUser& user, const SortKey& key) const
{
    if (!receiving_) {
        const std::size_t at = LowerBound(key, user.Nick, 0, users_.size());
        if (at < users_.size() && users_[at] == &user)
            return at;
    }
    const auto it = std::find_if(users_.begin(), users_.end(), [&](const TUser* m) { return m == &user; });
    return static_cast<std::size_t>(it - users_.begin());
}

void NickList::Index(TUser& user)
{
    byNick_.emplace(std::string_view(user.Nick), &user);
    if (watcher_)
        watcher_->NickListed(user.Nick);
}

void NickList::Unindex(ByNick::const_iterator entry)
{
    const TUser& user = *entry->second;
    byNick_.erase(entry);
    if (watcher_)
        watcher_->NickUnlisted(user.Nick);
}

void NickList::SortByKeys()
{
    // Sorted by the keys held side by side, so that few comparisons reach
    // the members.
    struct Key {
        SortKey key;
        std::size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(users_.size());
    for (std::size_t i = 0; i < users_.size(); ++i)
        keys.push_back({KeyOf(*users_[i]), i});
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return CompareNoCase(users_[a.at]->Nick, users_[b.at]->Nick) < 0;
    });
    Members sorted;
    sorted.reserve(users_.size());
    keys_.clear();
    keys_.reserve(users_.size());
    for (const Key& key : keys) {
        sorted.push_back(users_[key.at]);
        keys_.push_back(key.key);
    }
    users_ = std::move(sorted);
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
    const QModelIndexList before = persistentIndexList();
    std::vector<TUser*> held;
    held.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        held.push_back(UserAtRow(index.row()));
    SortByKeys();
    CheckKeys(0, users_.size());
    std::unordered_map<const TUser*, int> rows;
    for (std::size_t i = 0; i < users_.size(); ++i)
        rows.emplace(users_[i], static_cast<int>(i));
    QModelIndexList after;
    after.reserve(before.size());
    for (TUser* user : held)
        after.append(user ? index(rows.at(user)) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void NickList::BeginNames()
{
    if (watcher_)
        for (const TUser* user : users_)
            watcher_->NickUnlisted(user->Nick);
    if (receiving_) {
        DeleteAll(users_);
    } else {
        DeleteAll(previous_);
        previous_ = std::move(users_);
        users_.clear();
        receiving_ = true;
    }
    keys_.clear();
    byNick_.clear();
    ops_ = 0;
}

void NickList::EndNames()
{
    if (!receiving_)
        return;
    SortByKeys();
    beginResetModel();
    receiving_ = false;
    CheckKeys(0, users_.size());
    DeleteAll(previous_);
    endResetModel();
}

TUser* NickList::Add(std::string_view name)
{
    const auto [bits, nick] = SplitPrefixes(name);
    if (nick.empty())
        return nullptr;
    if (TUser* existing = Find(nick)) {
        SetBits(*existing, (existing->Modes.Value() & ~USER_STATUS_BITS) | bits);
        return existing;
    }
    auto user = std::make_unique<TUser>(std::string(nick));
    user->Modes.SetValue(bits);
    TUser* added = user.get();
    if (added->IsOp())
        ++ops_;
    if (receiving_) {
        users_.push_back(added);
        user.release();
        Index(*added);
        return added;
    }
    const SortKey key = KeyOf(*added);
    const std::size_t at = LowerBound(key, added->Nick, 0, users_.size());
    const int row = static_cast<int>(at);
    beginInsertRows(QModelIndex(), row, row);
    users_.insert(users_.begin() + static_cast<std::ptrdiff_t>(at), added);
    user.release();
    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(at), key);
    Index(*added);
    endInsertRows();
    CheckKeys(at);
    return added;
}

bool NickList::Remove(std::string_view nick)
{
    const auto entry = byNick_.find(nick);
    if (entry == byNick_.end())
        return false;
    const TUser* user = entry->second;
    const std::size_t at = IndexOf(*user, KeyOf(*user));
    if (user->IsOp())
        --ops_;
    Unindex(entry);
    const std::unique_ptr<const TUser> gone(user);
    if (receiving_) {
        users_.erase(users_.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }
    const int row = static_cast<int>(at);
    beginRemoveRows(QModelIndex(), row, row);
    users_.erase(users_.begin() + static_cast<std::ptrdiff_t>(at));
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(at));
    endRemoveRows();
    CheckKeys(at);
    return true;
}

bool NickList::Rename(std::string_view oldNick, std::string_view newNick)
{
    const auto entry = byNick_.find(oldNick);
    if (entry == byNick_.end() || newNick.empty())
        return false;
    TUser* user = entry->second;
    // A member already listed under the new nick is stale: it goes.
    if (TUser* other = Find(newNick); other && other != user)
        Remove(newNick);
    const std::size_t at = IndexOf(*user, KeyOf(*user));
    Unindex(entry);
    user->SetNick(newNick);
    Index(*user);
    if (!receiving_) {
        keys_[at] = KeyOf(*user);
        Reposition(at);
    }
    return true;
}

void NickList::SetStatus(TUser& user, std::uint32_t bits, bool on)
{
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
    ops_ += static_cast<int>(user.IsOp()) - static_cast<int>(wasOp);
    if (receiving_)
        return;
    // The member is found where its old bits placed it.
    TUser before;
    before.Modes.SetValue(old);
    const std::size_t at = IndexOf(user, KeyOf(user.Nick, UserRank(before)));
    keys_[at] = KeyOf(user);
    Reposition(at);
}

void NickList::Reposition(std::size_t at)
{
    const SortKey key = keys_[at];
    const std::string_view nick = users_[at]->Nick;
    std::size_t to = at;
    // Nicks are unique when folded: a neighbour that the member does not go
    // before goes before it.
    if (at > 0 && Before(key, nick, at - 1))
        to = LowerBound(key, nick, 0, at);
    else if (at + 1 < users_.size() && !Before(key, nick, at + 1))
        to = LowerBound(key, nick, at + 1, users_.size()) - 1;
    const auto rotate = [&](auto& items, std::size_t first, std::size_t middle, std::size_t last) {
        const auto begin = items.begin();
        std::rotate(begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(middle),
                    begin + static_cast<std::ptrdiff_t>(last));
    };
    const int row = static_cast<int>(at);
    const int target = static_cast<int>(to);
    if (to < at) {
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), target);
        rotate(users_, to, at, at + 1);
        rotate(keys_, to, at, at + 1);
        endMoveRows();
    } else if (to > at) {
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), target + 1);
        rotate(users_, at, at + 1, to + 1);
        rotate(keys_, at, at + 1, to + 1);
        endMoveRows();
    }
    CheckKeys(to);
    const QModelIndex changed = index(target);
    emit dataChanged(changed, changed);
}

int NickList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Shown().size());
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
    const Members& shown = Shown();
    return row >= 0 && static_cast<std::size_t>(row) < shown.size() ? shown[static_cast<std::size_t>(row)] : nullptr;
}
