// The rows of the DCC transfers window: one per transfer of the bound
// manager, in its order. Each row has a serial number that outlives any
// re-sorting, so a command can find its rows again after a nested loop.
#pragma once

#include "dcc/DCCRowSink.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

class TDCCTransfer;

class DCCTransferModel : public QAbstractTableModel, public DCCRowSink {
    Q_OBJECT

public:
    enum Column { ServerColumn, NickColumn, StatusColumn, SizeColumn, ProgressColumn, SpeedColumn, FileColumn, kColumns };
    // The value a column sorts by.
    static constexpr int SortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // DCCRowSink.
    void RowsCleared() override;
    void RowAdded(TDCCTransfer& transfer) override;
    void RowChanged(TDCCTransfer& transfer) override;
    void RowRemoved(TDCCTransfer& transfer) override;

    std::uint64_t SerialAt(int row) const;
    // The transfer of the row with that serial; null once its row is gone.
    TDCCTransfer* TransferBySerial(std::uint64_t serial) const;

private:
    struct Row {
        TDCCTransfer* transfer;
        std::uint64_t serial;
        bool updated;  // the speed shows from the first update on, or once it is over
    };
    std::optional<int> RowOf(const TDCCTransfer& transfer) const;

    std::vector<Row> rows_;
    std::uint64_t nextSerial_ = 1;
};
