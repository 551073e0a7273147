/*
 * Moves a header's state between Qt and the store as raw bytes, under one value name for both
 * directions, so that what is saved under a key is found again there.
 */
#include "windows/forms/ColumnLayout.h"

#include "settings/StoredBinary.h"

#include <QByteArray>
#include <QHeaderView>

#include <string>

namespace {

constexpr std::string_view kColumnsValue = "Columns";

}  // namespace

void RestoreColumnLayout(QHeaderView& header, std::string_view key)
{
    // The length goes along because the state is binary and may hold zero bytes.
    if (const auto bytes = ReadStoredBinary(key, kColumnsValue))
        header.restoreState(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

void SaveColumnLayout(const QHeaderView& header, std::string_view key)
{
    const QByteArray state = header.saveState();
    WriteStoredBinary(key, kColumnsValue, std::string(state.constData(), static_cast<std::size_t>(state.size())));
}
