#include "lists/NotifyMgr.h"

#include "platform/Registry.h"

void TNotify::Load(Registry& registry, std::string_view subkey)
{
    if (registry.OpenKey(subkey, false))
        registry.CloseKey();
}

void TNotify::Save(Registry& registry, std::string_view subkey) const
{
    if (registry.OpenKey(subkey, true))
        registry.CloseKey();
}
