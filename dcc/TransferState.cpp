/*
 * Groups the three end states; every other value counts as unfinished.
 */
#include "dcc/TransferState.h"

bool IsFinalState(DCCTransferState state)
{
    return state == DCC_DONE || state == DCC_ABORTED || state == DCC_ERROR;
}
