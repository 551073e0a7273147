#include "lists/SoundsMgr.h"

#include "platform/Registry.h"

#include <string>

void SoundsMgr::Reset()
{
    Files.fill({});
    Enabled.fill(false);
}

void SoundsMgr::Assign(const SoundsMgr& other)
{
    Files = other.Files;
    Enabled = other.Enabled;
}

void SoundsMgr::Set(SoundEvent slot, std::string_view file, bool enabled)
{
    Files[Index(slot)] = file;
    Enabled[Index(slot)] = enabled;
}

void SoundsMgr::Load(Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, false))
        return;
    for (std::size_t i = 0; i < kSoundSlotCount; ++i) {
        const std::string n = std::to_string(i);
        Files[i] = registry.ReadString("File" + n).value_or("");
        if (const auto enabled = registry.ReadInteger("Enabled" + n))
            Enabled[i] = *enabled != 0;
    }
    registry.CloseKey();
}

void SoundsMgr::Save(Registry& registry, std::string_view key) const
{
    if (!registry.OpenKey(key, true))
        return;
    for (std::size_t i = 0; i < kSoundSlotCount; ++i) {
        const std::string n = std::to_string(i);
        if (!registry.WriteString("File" + n, Files[i]) || !registry.WriteInteger("Enabled" + n, Enabled[i] ? 1 : 0))
            break;
    }
    registry.CloseKey();
}
