/*
 * Keeps all listed channels in one list and the visible rows in another, as indexes into the
 * first. AddEntry stores a channel with its folded keys, Filter rebuilds the indexes and sorts
 * them, and Sort reorders them without filtering again. Entries are only appended or cleared all
 * together, so the indexes stay valid while a new listing comes in.
 */
#include "windows/conversation/ChanListModel.h"

#include "irc/FormattingCodes.h"
#include "platform/DisplayText.h"

#include <algorithm>

ChanListModel::ChanListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ChanListModel::Clear()
{
    beginResetModel();
    // Both lists are emptied within one reset, so no row is left pointing at a removed entry.
    shown_.clear();
    entries_.clear();
    endResetModel();
}

void ChanListModel::AddEntry(std::string_view channel, std::int64_t users, std::string_view topic)
{
    TChanInfo entry;
    entry.name = std::string(channel);
    entry.users = users;
    // Codes go before the key is made, so a search for "hello" also finds a topic with a bold code
    // between "he" and "llo".
    entry.topic = StripFormatting(topic);
    entry.nameKey = FoldedForDisplay(entry.name);
    entry.topicKey = FoldedForDisplay(entry.topic);
    // Views need no signal here: the row count comes from shown_, which has not changed.
    entries_.push_back(std::move(entry));
}

void ChanListModel::Filter(const ChanListFilter& filter)
{
    // Folded in the same way as the stored keys, so a plain byte search is enough for each entry.
    const std::string name = FoldedForDisplay(filter.name);
    const std::string topic = FoldedForDisplay(filter.topic);
    beginResetModel();
    shown_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const TChanInfo& entry = entries_[i];
        // Both bounds are inclusive: 10 to 50 keeps channels with 10 and 50 users and drops those
        // with 9 and 51.
        if (entry.users < filter.minUsers || entry.users > filter.maxUsers)
            continue;
        if (!name.empty() && entry.nameKey.find(name) == std::string::npos)
            continue;
        if (!topic.empty() && entry.topicKey.find(topic) == std::string::npos)
            continue;
        shown_.push_back(i);
    }
    SortShown();
    endResetModel();
}

void ChanListModel::Sort(int column, bool ascending)
{
    sortColumn_ = column;
    ascending_ = ascending;
    // The reset makes views drop their selection and current cell, as a row number may now mean
    // another channel.
    beginResetModel();
    SortShown();
    endResetModel();
}

void ChanListModel::SortShown()
{
    const auto& entries = entries_;
    const auto byName = [&entries](std::size_t a, std::size_t b) { return entries[a].nameKey < entries[b].nameKey; };
    const auto byUsers = [&entries](std::size_t a, std::size_t b) { return entries[a].users < entries[b].users; };
    const auto byTopic = [&entries](std::size_t a, std::size_t b) { return entries[a].topicKey < entries[b].topicKey; };
    // Descending order swaps the arguments instead of negating the result. Negated, two channels
    // with equal users would each come before the other, which std::sort does not allow. Equal
    // entries may end up in either order.
    const auto sort = [this](auto less) {
        if (ascending_)
            std::sort(shown_.begin(), shown_.end(), less);
        else
            std::sort(shown_.begin(), shown_.end(), [&less](std::size_t a, std::size_t b) { return less(b, a); });
    };
    switch (sortColumn_) {
    case ColumnUsers: sort(byUsers); break;
    case ColumnTopic: sort(byTopic); break;
    default: sort(byName); break;
    }
}

int ChanListModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int ChanListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ChanListModel::data(const QModelIndex& index, int role) const
{
    // ShownEntry does not check its row, so a row past the end must stop here.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TChanInfo& entry = ShownEntry(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == ColumnUsers)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColumnChannel: return DecodeForDisplay(entry.name);
    case ColumnUsers: return QString::number(entry.users);
    case ColumnTopic: return DecodeForDisplay(entry.topic);
    default: return {};
    }
}

QVariant ChanListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColumnChannel: return QStringLiteral("Channel");
    case ColumnUsers: return QStringLiteral("Users");
    case ColumnTopic: return QStringLiteral("Topic");
    default: return {};
    }
}

bool IsJoinableListedChannel(std::string_view name, std::string_view chanTypes)
{
    // With the types "#&", "#a" passes, "0" fails on its first character and "#a,#b" on the comma.
    // The empty test comes first because front needs a character.
    return !name.empty() && chanTypes.find(name.front()) != std::string_view::npos
        && name.find(',') == std::string_view::npos;
}
