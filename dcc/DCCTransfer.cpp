#include "dcc/DCCTransfer.h"

#include "dcc/DCCMgr.h"
#include "session/socket/TcpSocket.h"

#include <unistd.h>

bool IsFinalState(DCCTransferState state)
{
    return state == DCC_DONE || state == DCC_ABORTED || state == DCC_ERROR;
}

TDCCTransfer::TDCCTransfer(TDCCMgr& manager, std::string server, std::string nick, std::string path)
    : manager_(manager), Nick(std::move(nick)), Path(std::move(path)), Server(std::move(server))
{
}

TDCCTransfer::~TDCCTransfer()
{
    if (file_ >= 0)
        close(file_);
}

bool TDCCTransfer::Offer() { return false; }
bool TDCCTransfer::Connect(std::uint32_t, std::uint16_t, std::uint64_t) { return false; }
void TDCCTransfer::SetResuming(std::uint32_t, std::uint16_t, std::uint64_t, std::uint64_t) {}
void TDCCTransfer::ConnectStored() {}
void TDCCTransfer::Fail(std::string_view reason) { Reason = reason; State = DCC_ERROR; }
void TDCCTransfer::Finish(bool) { State = DCC_DONE; }
std::string TDCCTransfer::StatusText() const { return {}; }
std::string TDCCTransfer::SizeText() const { return {}; }
std::string TDCCTransfer::ProgressText() const { return {}; }
std::string TDCCTransfer::SpeedText() const { return {}; }
void TDCCTransfer::UpdateRow() { manager_.RowChanged(*this, true); }
bool TDCCTransfer::HasRow() const { return manager_.GetView() != nullptr; }
