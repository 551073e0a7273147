/*
 * Loading and saving a script entry open its registry key and close it again, without reading or
 * writing a value.
 */
#include "scripting/ScriptsMgr.h"

#include "platform/Registry.h"

void TScript::Load(Registry& registry, std::string_view subkey)
{
    if (registry.OpenKey(subkey, false))
        registry.CloseKey();
}

void TScript::Save(Registry& registry, std::string_view subkey) const
{
    if (registry.OpenKey(subkey, true))
        registry.CloseKey();
}
