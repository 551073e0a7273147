#include "lists/FavouritesMgr.h"

#include "platform/Registry.h"

void TFavourite::Load(Registry& registry, std::string_view subkey)
{
    if (registry.OpenKey(subkey, false))
        registry.CloseKey();
}

void TFavourite::Save(Registry& registry, std::string_view subkey) const
{
    if (registry.OpenKey(subkey, true))
        registry.CloseKey();
}
