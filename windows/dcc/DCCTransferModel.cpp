/*
 * Serves the transfers list to Qt's views straight from the live transfers: a row stores only a
 * pointer, a serial and a flag, and data() asks the transfer for its text when a view wants it.
 * The DCCRowSink calls keep the rows in step and notify the views. As the pointers are raw, a
 * transfer's row must go, by RowRemoved or RowsCleared, before the transfer is freed. Commands can
 * hold serials instead of row numbers or pointers and turn them back with TransferBySerial.
 */
#include "windows/dcc/DCCTransferModel.h"

#include "dcc/DCCTransfer.h"
#include "platform/DisplayText.h"

#include <QString>

namespace {

QVariant Alignment(int column)
{
    switch (column) {
    case DCCTransferModel::SizeColumn: return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case DCCTransferModel::ProgressColumn:
    case DCCTransferModel::SpeedColumn: return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
    default: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The table is flat: a valid parent is a cell, which has no children, so only the root reports
// rows.
int DCCTransferModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DCCTransferModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant DCCTransferModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const kTitles[kColumns] = {"Server", "Nick", "Status", "Size", "Progress", "Speed", "File"};
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kTitles[section]);
    if (role == Qt::TextAlignmentRole)
        return Alignment(section);
    return {};
}

QVariant DCCTransferModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return Alignment(index.column());
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const TDCCTransfer& transfer = *row.transfer;
    if (role == SortRole) {
        switch (index.column()) {
        // Raw bytes, since as text "900" would sort after "1000".
        case SizeColumn: return QVariant::fromValue<qulonglong>(transfer.GetSize());
        // Sorts by the fraction done, so 50 of 200 bytes gives 0.25 and comes before 30 of 40 with
        // 0.75. A size of 0 counts as 0.0, which avoids dividing by zero.
        case ProgressColumn:
            return transfer.GetSize() == 0 ? 0.0
                                           : static_cast<double>(transfer.GetDone()) / static_cast<double>(transfer.GetSize());
        default: return data(index, Qt::DisplayRole);
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ServerColumn: return DecodeForDisplay(transfer.GetServer());
    case NickColumn: return DecodeForDisplay(transfer.GetNick());
    case StatusColumn: return Utf8(transfer.StatusText());
    case SizeColumn: return Utf8(transfer.SizeText());
    case ProgressColumn: return Utf8(transfer.ProgressText());
    case SpeedColumn: return row.updated || IsFinalState(transfer.GetState()) ? Utf8(transfer.SpeedText()) : QString();
    case FileColumn: return DecodeForDisplay(transfer.GetFile());
    default: return {};
    }
}

void DCCTransferModel::RowsCleared()
{
    // nextSerial_ keeps counting, so a serial taken before the reset can't match a row added
    // later.
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void DCCTransferModel::RowAdded(TDCCTransfer& transfer)
{
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    rows_.push_back({&transfer, nextSerial_++, false});
    endInsertRows();
}

void DCCTransferModel::RowChanged(TDCCTransfer& transfer)
{
    const std::optional<int> row = RowOf(transfer);
    if (!row)
        return;
    rows_[static_cast<std::size_t>(*row)].updated = true;
    // Announces Status to Speed only; the server, nick and file cells are not reported as changed.
    emit dataChanged(index(*row, StatusColumn), index(*row, SpeedColumn));
}

void DCCTransferModel::RowRemoved(TDCCTransfer& transfer)
{
    const std::optional<int> row = RowOf(transfer);
    if (!row)
        return;
    beginRemoveRows({}, *row, *row);
    rows_.erase(rows_.begin() + *row);
    endRemoveRows();
}

// Takes a row of this model, not of a sorted view over it. A row out of range gives 0, which no
// row has, since numbering starts at 1.
std::uint64_t DCCTransferModel::SerialAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)].serial : 0;
}

TDCCTransfer* DCCTransferModel::TransferBySerial(std::uint64_t serial) const
{
    for (const Row& row : rows_)
        if (row.serial == serial)
            return row.transfer;
    return nullptr;
}

std::optional<int> DCCTransferModel::RowOf(const TDCCTransfer& transfer) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].transfer == &transfer)
            return static_cast<int>(i);
    return std::nullopt;
}
