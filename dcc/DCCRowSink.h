// What the transfers window's list implements to mirror DCCMgr: one row per
// transfer, in the manager's order (oldest first).
#pragma once

class TDCCTransfer;

class DCCRowSink {
public:
    virtual ~DCCRowSink() = default;

    // Every row goes (the start of a refill, or an unbind).
    virtual void RowsCleared() = 0;
    // A row for the transfer at the end.
    virtual void RowAdded(TDCCTransfer& transfer) = 0;
    // The transfer's status, size, progress or speed changed.
    virtual void RowChanged(TDCCTransfer& transfer) = 0;
    // The transfer is about to be deleted; its row goes.
    virtual void RowRemoved(TDCCTransfer& transfer) = 0;
};
