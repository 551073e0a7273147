// Where a DCC transfer stands.
#pragma once

#include <cstdint>

enum DCCTransferState : std::uint8_t {
    DCC_WAITING = 0,
    DCC_RESUMING = 1,
    DCC_CONNECTING = 2,
    DCC_SENDING = 3,
    DCC_RECEIVING = 4,
    DCC_DONE = 5,
    DCC_ABORTED = 6,
    DCC_ERROR = 7,
};

// Done, aborted or error: nothing moves any more.
bool IsFinalState(DCCTransferState state);
