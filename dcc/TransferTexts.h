// The UTF-8 texts of a transfer's row and of its printed lines.
#pragma once

#include "dcc/TransferState.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// "waiting", "sending", ...; empty for a state out of range.
std::string_view TransferStatusText(DCCTransferState state);
// The size in bytes, grouped as the locale groups digits.
std::string TransferSizeText(std::uint64_t size);
// "42.5%" of size; done past the size counts as all of it.
std::string TransferProgressText(std::uint64_t done, std::uint64_t size);
// Bytes moved in that many seconds (at least one): "12.34 KB/s", or "800 cps"
// up to 1 KB/s.
std::string TransferSpeedText(std::uint64_t moved, std::time_t seconds);
// "DCC send of \"path\" to nick", or "DCC receive of \"path\" from nick".
std::string TransferDescription(bool sending, std::string_view path, std::string_view nick);
