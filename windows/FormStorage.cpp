/*
 * Carries a form's geometry between Qt's own byte format and a binary value in the settings store,
 * with one key for each form name.
 */
#include "windows/FormStorage.h"

#include "settings/StoredBinary.h"

#include <QByteArray>
#include <QWidget>

#include <string>

namespace {

constexpr std::string_view kPlacementValue = "Placement";

std::string FormKey(std::string_view name)
{
    return "Forms\\" + std::string(name);
}

}  // namespace

void RestoreFormPlacement(QWidget& form, std::string_view name)
{
    if (const auto bytes = ReadStoredBinary(FormKey(name), kPlacementValue))
        form.restoreGeometry(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

void SaveFormPlacement(const QWidget& form, std::string_view name)
{
    const QByteArray geometry = form.saveGeometry();
    // The geometry is binary and can contain zero bytes, so its length is passed along.
    WriteStoredBinary(FormKey(name), kPlacementValue,
                      std::string(geometry.constData(), static_cast<std::size_t>(geometry.size())));
}
