#include "lists/IgnoreMgr.h"

#include "platform/Registry.h"

void TIgnore::Load(Registry& registry, std::string_view subkey)
{
    if (registry.OpenKey(subkey, false))
        registry.CloseKey();
}

void TIgnore::Save(Registry& registry, std::string_view subkey) const
{
    if (registry.OpenKey(subkey, true))
        registry.CloseKey();
}
