#include "lists/DblClickAction.h"

#include "platform/Registry.h"

void DblClickAction::Load(Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, false))
        return;
    if (const auto kind = registry.ReadInteger("Action"))
        Kind = static_cast<std::uint8_t>(*kind);
    Command = registry.ReadString("Command").value_or("");
    registry.CloseKey();
}

void DblClickAction::Save(Registry& registry, std::string_view key) const
{
    if (!registry.OpenKey(key, true))
        return;
    if (registry.WriteInteger("Action", Kind))
        registry.WriteString("Command", Command);
    registry.CloseKey();
}
