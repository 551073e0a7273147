#include "windows/FormStorage.h"

#include "platform/Registry.h"
#include "settings/Prefs.h"

#include <QByteArray>
#include <QWidget>

#include <string>

namespace {

constexpr std::string_view kPlacementValue = "Placement";

std::string FormKey(std::string_view name)
{
    return std::string(kVelkoRootKey) + "\\Forms\\" + std::string(name);
}

}  // namespace

void RestoreFormPlacement(QWidget& form, std::string_view name)
{
    Registry registry;
    if (!registry.OpenKey(FormKey(name), false))
        return;
    if (const auto bytes = registry.ReadBinary(kPlacementValue))
        form.restoreGeometry(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

void SaveFormPlacement(const QWidget& form, std::string_view name)
{
    const QByteArray geometry = form.saveGeometry();
    const std::string bytes(geometry.constData(), static_cast<std::size_t>(geometry.size()));
    Registry registry;
    if (registry.OpenKey(FormKey(name), false) && registry.ReadBinary(kPlacementValue) == bytes)
        return;
    if (registry.OpenKey(FormKey(name), true))
        registry.WriteBinary(kPlacementValue, bytes);
    registry.Commit();
}
