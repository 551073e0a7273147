#include "lists/ScriptsMgr.h"

#include "platform/Registry.h"

void TScript::Load(Registry& registry, std::string_view subkey)
{
    LoadRecordValues(registry, subkey, [this](const Registry& r) {
        File = ReadTextValue(r, "File");
        ReadBoolInto(r, "Enabled", Enabled);
    });
}

void TScript::Save(Registry& registry, std::string_view subkey) const
{
    SaveRecordValues(registry, subkey, [this](Registry& r) {
        r.WriteString("File", File) && r.WriteInteger("Enabled", Enabled ? 1 : 0);
    });
}
