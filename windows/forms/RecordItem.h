// A row of a list window or options page that owns its copy of a record;
// removing the row frees the record. Rows are moved with takeTopLevelItem
// and insertTopLevelItem, so a record always travels with its row.
#pragma once

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <memory>
#include <utility>
#include <vector>

template <typename T>
class RecordItem : public QTreeWidgetItem {
public:
    explicit RecordItem(std::unique_ptr<T> record) : record_(std::move(record)) {}

    T& Record() const { return *record_; }

    // The record of a row of this kind; null for any other row.
    static T* Of(QTreeWidgetItem* item)
    {
        auto* row = dynamic_cast<RecordItem*>(item);
        return row ? row->record_.get() : nullptr;
    }
    static const T* Of(const QTreeWidgetItem* item)
    {
        const auto* row = dynamic_cast<const RecordItem*>(item);
        return row ? row->record_.get() : nullptr;
    }

private:
    std::unique_ptr<T> record_;
};

// The top-level rows of a list, in row order.
inline std::vector<QTreeWidgetItem*> TopLevelRows(const QTreeWidget& list)
{
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows.push_back(list.topLevelItem(i));
    return rows;
}

// Moves a top-level row one place up (delta -1) or down (+1), keeping it
// current and selected; nothing at either end.
inline void MoveRow(QTreeWidget& list, QTreeWidgetItem* row, int delta)
{
    const int from = list.indexOfTopLevelItem(row);
    const int to = from + delta;
    if (from < 0 || to < 0 || to >= list.topLevelItemCount())
        return;
    list.takeTopLevelItem(from);
    list.insertTopLevelItem(to, row);
    list.setCurrentItem(row);
    row->setSelected(true);
}

// Deletes every selected top-level row, the last first.
inline void DeleteSelectedRows(QTreeWidget& list)
{
    std::vector<QTreeWidgetItem*> rows = TopLevelRows(list);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if ((*it)->isSelected())
            delete *it;
}
