/*
 * Holds a file and a switch for each event slot, plays a slot only when both are set, and keeps
 * the slots as numbered values under one registry key.
 */
#include "lists/SoundsMgr.h"

#include "lists/RecordList.h"
#include "platform/Registry.h"
#include "platform/sound/SoundPlayer.h"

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

void SoundsMgr::Play(SoundEvent slot) const
{
    if (IsActive(slot))
        SoundPlayer().Play(Files[Index(slot)]);
}

void SoundsMgr::Load(Registry& registry, std::string_view key)
{
    LoadRecordValues(registry, key, [this](const Registry& r) {
        for (std::size_t i = 0; i < kSoundSlotCount; ++i) {
            const std::string n = std::to_string(i);
            Files[i] = ReadTextValue(r, "File" + n);
            // A missing switch keeps its present value, while a missing file has just become
            // empty; such a slot may stay enabled but is not played.
            ReadBoolInto(r, "Enabled" + n, Enabled[i]);
        }
    });
}

void SoundsMgr::Save(Registry& registry, std::string_view key) const
{
    SaveRecordValues(registry, key, [this](Registry& r) {
        for (std::size_t i = 0; i < kSoundSlotCount; ++i) {
            const std::string n = std::to_string(i);
            // The first failed write ends the save, so the slots after it are not written.
            if (!r.WriteString("File" + n, Files[i]) || !r.WriteInteger("Enabled" + n, Enabled[i] ? 1 : 0))
                return;
        }
    });
}
