#include "lists/FilterMgr.h"

#include "platform/Registry.h"

void TFilter::Load(Registry& registry, std::string_view subkey)
{
    if (registry.OpenKey(subkey, false))
        registry.CloseKey();
}

void TFilter::Save(Registry& registry, std::string_view subkey) const
{
    if (registry.OpenKey(subkey, true))
        registry.CloseKey();
}
