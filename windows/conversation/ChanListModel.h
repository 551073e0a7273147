// The channel list's entries: every channel of the last listing in arrival
// order, and the ones that pass the filter, sorted, as the rows of a table
// (channel, users, topic).
#pragma once

#include <QAbstractTableModel>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One listed channel; the keys are case-folded once, as shown, for filtering
// and sorting.
struct TChanInfo {
    std::string name;
    std::int64_t users = 0;
    std::string topic;  // formatting codes removed
    std::string nameKey;
    std::string topicKey;
};

struct ChanListFilter {
    std::string name;   // found anywhere in the name, without regard to case
    std::string topic;  // the same in the topic
    std::int64_t minUsers = 0;
    std::int64_t maxUsers = 99999;
};

enum ChanListColumn : int { ColumnChannel = 0, ColumnUsers = 1, ColumnTopic = 2 };

class ChanListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ChanListModel(QObject* parent = nullptr);

    void Clear();
    // Appends to all entries; shown only after the next Filter.
    void AddEntry(std::string_view channel, std::int64_t users, std::string_view topic);
    // The shown entries become those that pass, sorted as last asked.
    void Filter(const ChanListFilter& filter);
    void Sort(int column, bool ascending);

    const TChanInfo& ShownEntry(int row) const { return entries_[shown_[static_cast<std::size_t>(row)]]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void SortShown();

    std::vector<TChanInfo> entries_;
    std::vector<std::size_t> shown_;  // indexes into entries_
    int sortColumn_ = ColumnChannel;
    bool ascending_ = true;
};

// Whether a listed name may be joined as it stands: one channel (no ",")
// that starts with one of the server's channel-type characters.
bool IsJoinableListedChannel(std::string_view name, std::string_view chanTypes);
