#include "session/channel/NickList.h"

#include "platform/DisplayText.h"

#include <algorithm>

namespace {

constexpr int kMaxPrefixes = 5;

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

NickList::~NickList() = default;

TUser* NickList::Find(std::string_view nick) const
{
    const auto it = byNick_.find(nick);
    return it == byNick_.end() ? nullptr : it->second;
}

TUser* NickList::At(std::size_t index) const
{
    return index < users_.size() ? users_[index].get() : nullptr;
}

bool NickList::Less(const TUser& a, const TUser& b) const
{
    if (order_ == SortOrder::ByRank) {
        const int rankA = UserRank(a);
        const int rankB = UserRank(b);
        if (rankA != rankB)
            return rankA > rankB;
    }
    return CompareNoCase(a.Nick, b.Nick) < 0;
}

std::size_t NickList::IndexOf(const TUser& user) const
{
    if (!receiving_) {
        const auto it = std::lower_bound(users_.begin(), users_.end(), user,
                                         [&](const std::unique_ptr<TUser>& m, const TUser& u) { return Less(*m, u); });
        if (it != users_.end() && it->get() == &user)
            return static_cast<std::size_t>(it - users_.begin());
    }
    const auto it =
        std::find_if(users_.begin(), users_.end(), [&](const std::unique_ptr<TUser>& m) { return m.get() == &user; });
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
    // The order of Less, mostly decided by a rank and the first eight folded
    // bytes held side by side, so that few comparisons reach the members.
    struct Key {
        int rank;
        std::uint64_t head;
        std::size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(users_.size());
    for (std::size_t i = 0; i < users_.size(); ++i) {
        const TUser& user = *users_[i];
        std::uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b)
            head = head << 8 | (b < user.Nick.size() ? static_cast<unsigned char>(AsciiLower(user.Nick[b])) : 0u);
        keys.push_back({order_ == SortOrder::ByRank ? UserRank(user) : 0, head, i});
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.rank != b.rank)
            return a.rank > b.rank;
        if (a.head != b.head)
            return a.head < b.head;
        return CompareNoCase(users_[a.at]->Nick, users_[b.at]->Nick) < 0;
    });
    Members sorted;
    sorted.reserve(users_.size());
    for (const Key& key : keys)
        sorted.push_back(std::move(users_[key.at]));
    users_ = std::move(sorted);
}

void NickList::SetSortOrder(SortOrder order)
{
    if (order == order_)
        return;
    order_ = order;
    const auto less = [&](const std::unique_ptr<TUser>& a, const std::unique_ptr<TUser>& b) { return Less(*a, *b); };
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
    std::sort(users_.begin(), users_.end(), less);
    std::unordered_map<const TUser*, int> rows;
    for (std::size_t i = 0; i < users_.size(); ++i)
        rows.emplace(users_[i].get(), static_cast<int>(i));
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
        for (const std::unique_ptr<TUser>& user : users_)
            watcher_->NickUnlisted(user->Nick);
    if (receiving_) {
        users_.clear();
    } else {
        previous_ = std::move(users_);
        users_.clear();
        receiving_ = true;
    }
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
    previous_.clear();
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
        users_.push_back(std::move(user));
        Index(*added);
        return added;
    }
    const auto at = std::lower_bound(users_.begin(), users_.end(), *added,
                                     [&](const std::unique_ptr<TUser>& m, const TUser& u) { return Less(*m, u); });
    const int row = static_cast<int>(at - users_.begin());
    beginInsertRows(QModelIndex(), row, row);
    users_.insert(at, std::move(user));
    Index(*added);
    endInsertRows();
    return added;
}

bool NickList::Remove(std::string_view nick)
{
    const auto entry = byNick_.find(nick);
    if (entry == byNick_.end())
        return false;
    const TUser* user = entry->second;
    const std::size_t at = IndexOf(*user);
    if (user->IsOp())
        --ops_;
    Unindex(entry);
    if (receiving_) {
        users_.erase(users_.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }
    const int row = static_cast<int>(at);
    beginRemoveRows(QModelIndex(), row, row);
    users_.erase(users_.begin() + static_cast<std::ptrdiff_t>(at));
    endRemoveRows();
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
    const std::size_t at = IndexOf(*user);
    Unindex(entry);
    user->SetNick(newNick);
    Index(*user);
    if (!receiving_)
        Reposition(at);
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
    TUser probe(user.Nick);
    probe.Modes.SetValue(old);
    const auto it = std::lower_bound(users_.begin(), users_.end(), probe,
                                     [&](const std::unique_ptr<TUser>& m, const TUser& u) { return Less(*m, u); });
    std::size_t at = static_cast<std::size_t>(it - users_.begin());
    if (at >= users_.size() || users_[at].get() != &user)
        at = IndexOf(user);
    Reposition(at);
}

void NickList::Reposition(std::size_t at)
{
    TUser& user = *users_[at];
    const auto less = [&](const std::unique_ptr<TUser>& m, const TUser& u) { return Less(*m, u); };
    const auto begin = users_.begin();
    const auto here = begin + static_cast<std::ptrdiff_t>(at);
    std::size_t to = at;
    if (at > 0 && Less(user, *users_[at - 1]))
        to = static_cast<std::size_t>(std::lower_bound(begin, here, user, less) - begin);
    else if (at + 1 < users_.size() && Less(*users_[at + 1], user))
        to = static_cast<std::size_t>(std::lower_bound(here + 1, users_.end(), user, less) - begin) - 1;
    const int row = static_cast<int>(at);
    const int target = static_cast<int>(to);
    if (to < at) {
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), target);
        std::rotate(begin + static_cast<std::ptrdiff_t>(to), here, here + 1);
        endMoveRows();
    } else if (to > at) {
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), target + 1);
        std::rotate(here, here + 1, begin + static_cast<std::ptrdiff_t>(to) + 1);
        endMoveRows();
    }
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
    return row >= 0 && static_cast<std::size_t>(row) < shown.size() ? shown[static_cast<std::size_t>(row)].get()
                                                                        : nullptr;
}
