// The ten event-sound slots, each a sound file and an enabled switch.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class Registry;

enum SoundEvent : int {
    SoundInvite = 0,
    SoundNotice = 1,
    SoundKick = 2,
    SoundDisconnect = 3,
    SoundQuery = 4,
    SoundDCCOffer = 5,
    SoundDCCFail = 6,
    SoundDCCSendComplete = 7,
    SoundDCCRecvComplete = 8,
    SoundNotify = 9,
};

inline constexpr std::size_t kSoundSlotCount = 10;

class SoundsMgr {
public:
    // Every slot: no file, disabled.
    void Reset();
    // The files and the enabled switches.
    void Assign(const SoundsMgr& other);

    std::string GetFile(SoundEvent slot) const { return Files[Index(slot)]; }
    bool IsEnabled(SoundEvent slot) const { return Enabled[Index(slot)]; }
    // Enabled and with a file.
    bool IsActive(SoundEvent slot) const { return IsEnabled(slot) && !Files[Index(slot)].empty(); }
    void Set(SoundEvent slot, std::string_view file, bool enabled);

    // An active slot's file through SoundPlayer(); others stay silent.
    void Play(SoundEvent slot) const;

    // "File0".."File9" and "Enabled0".."Enabled9" under the key.
    void Load(Registry& registry, std::string_view key);
    void Save(Registry& registry, std::string_view key) const;

private:
    static std::size_t Index(SoundEvent slot) { return static_cast<std::size_t>(slot); }

    std::array<std::string, kSoundSlotCount> Files;
    std::array<bool, kSoundSlotCount> Enabled{};
};
