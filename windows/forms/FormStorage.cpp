#include "windows/forms/FormStorage.h"

#include "settings/StoredBinary.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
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
    const auto bytes = ReadStoredBinary(FormKey(name), kPlacementValue);
    if (!bytes)
        return;
    const QRect before = form.geometry();
    const Qt::WindowStates state = form.windowState();
    if (!form.restoreGeometry(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()))))
        return;
    // A placement too small to use is not applied.
    const QSize minimum = form.minimumSizeHint();
    if (minimum.isValid() && (form.width() < minimum.width() || form.height() < minimum.height())) {
        form.setWindowState(state);
        form.setGeometry(before);
    }
}

void SaveFormPlacement(const QWidget& form, std::string_view name)
{
    const QByteArray geometry = form.saveGeometry();
    WriteStoredBinary(FormKey(name), kPlacementValue,
                      std::string(geometry.constData(), static_cast<std::size_t>(geometry.size())));
}
