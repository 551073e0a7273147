/*
 * Formats a transfer's state and numbers with the default locale's digits and decimal sign. Sizes
 * keep the group separators, while percentages and speeds drop them.
 */
#include "dcc/TransferTexts.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace {

// Indexed by the state's value, so the order must follow DCCTransferState.
constexpr std::array<std::string_view, 8> kStatusTexts = {
    "waiting", "resuming", "connecting", "sending", "receiving", "done", "aborted", "error",
};

QLocale PlainNumbers()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

std::string_view TransferStatusText(DCCTransferState state)
{
    return state < kStatusTexts.size() ? kStatusTexts[state] : std::string_view();
}

std::string TransferSizeText(std::uint64_t size)
{
    return QLocale().toString(static_cast<qulonglong>(size)).toStdString();
}

std::string TransferProgressText(std::uint64_t done, std::uint64_t size)
{
    // 300 of 200 bytes gives 100.0%. A size of 0 is divided as 1, and done is cut to 0, which
    // gives 0.0%.
    const double percent = static_cast<double>(std::min(done, size)) * 100.0 / static_cast<double>(std::max<std::uint64_t>(size, 1));
    return (PlainNumbers().toString(percent, 'f', 1) + "%").toStdString();
}

std::string TransferSpeedText(std::uint64_t moved, std::time_t seconds)
{
    if (seconds <= 0)
        seconds = 1;
    const double rate = static_cast<double>(moved) / static_cast<double>(seconds);
    // 1024 bytes in one second is still "1024 cps"; 1536 gives "1.50 KB/s".
    if (rate > 1024)
        return (PlainNumbers().toString(rate / 1024, 'f', 2) + " KB/s").toStdString();
    return (PlainNumbers().toString(rate, 'f', 0) + " cps").toStdString();
}

std::string TransferDescription(bool sending, std::string_view path, std::string_view nick)
{
    return std::string("DCC ") + (sending ? "send" : "receive") + " of \"" + std::string(path) + "\" "
           + (sending ? "to" : "from") + " " + std::string(nick);
}
