// Event sounds: play a sound file without waiting, a new sound cutting off
// the one still playing, and the desktop's standard beep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

struct ca_context;

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;

    // Starts the file and returns at once. Nothing is reported: a missing
    // file or a missing sound device stays silent.
    virtual void Play(const std::string& path) = 0;
    virtual void Beep() = 0;

protected:
    ISoundPlayer() = default;
    ISoundPlayer(const ISoundPlayer&) = default;
    ISoundPlayer& operator=(const ISoundPlayer&) = default;
};

// The libcanberra calls the player makes; a test seam.
struct CanberraCalls {
    int (*create)(ca_context** context);
    int (*destroy)(ca_context* context);
    int (*cancel)(ca_context* context, std::uint32_t id);
    int (*playFile)(ca_context* context, std::uint32_t id, const char* path);
};

// The real calls.
CanberraCalls RealCanberraCalls();

// Plays through one libcanberra context, made on first use, always with the
// same sound id: cancel it, then play. Results are ignored. Beep runs the
// installed function, if any.
class CanberraSoundPlayer final : public ISoundPlayer {
public:
    explicit CanberraSoundPlayer(CanberraCalls calls = RealCanberraCalls());
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void Play(const std::string& path) override;
    void Beep() override;
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    static constexpr std::uint32_t kSoundId = 1;

private:
    CanberraCalls calls_;
    ca_context* context_ = nullptr;
    std::function<void()> beep_;
};

// The default player, made on first use; the windows give it the desktop's
// beep with SetBeep.
CanberraSoundPlayer& DefaultSoundPlayer();

// The player every sound of the program goes through: the installed one,
// else the default.
ISoundPlayer& SoundPlayer();
// Null restores the default. An installed player must outlive its use.
void InstallSoundPlayer(ISoundPlayer* player);
