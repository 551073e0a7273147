/*
 * Stores each script's path and switch in a registry record, and passes the files of enabled
 * scripts to a loader in list order.
 */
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
        // The && chain skips "Enabled" once writing "File" has failed.
        r.WriteString("File", File) && r.WriteInteger("Enabled", Enabled ? 1 : 0);
    });
}

void ScriptsMgr::LoadScripts(const std::function<void(const std::string& file)>& load) const
{
    for (std::size_t i = 0; i < Count(); ++i)
        if (const TScript* script = Get(i); script->Enabled)
            load(script->File);
}
