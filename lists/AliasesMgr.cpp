#include "lists/AliasesMgr.h"

#include "platform/Registry.h"

void TAlias::Load(Registry& registry, std::string_view subkey)
{
    if (registry.OpenKey(subkey, false))
        registry.CloseKey();
}

void TAlias::Save(Registry& registry, std::string_view subkey) const
{
    if (registry.OpenKey(subkey, true))
        registry.CloseKey();
}
