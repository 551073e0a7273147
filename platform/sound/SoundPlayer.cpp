/*
 * Plays event sounds through a table of libcanberra calls and one context that is kept between
 * sounds. The player is looked up on each SoundPlayer call, so an installed one takes over from
 * the next sound.
 */
#include "platform/sound/SoundPlayer.h"

#include <canberra.h>

#include <utility>

namespace {

// ca_context_play is variadic; this gives it the fixed signature the table needs. The null ends
// the property list.
int PlayFile(ca_context* context, std::uint32_t id, const char* path)
{
    return ca_context_play(context, id, CA_PROP_MEDIA_FILENAME, path, nullptr);
}

ISoundPlayer* installedPlayer = nullptr;

}  // namespace

CanberraCalls RealCanberraCalls()
{
    return {ca_context_create, ca_context_destroy, ca_context_cancel, PlayFile};
}

CanberraSoundPlayer::CanberraSoundPlayer(CanberraCalls calls) : calls_(calls) {}

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (context_)
        calls_.destroy(context_);
}

void CanberraSoundPlayer::Play(const std::string& path)
{
    // A failed create leaves no context, so the next Play tries again.
    if (!context_ && calls_.create(&context_) != CA_SUCCESS)
        context_ = nullptr;
    if (!context_)
        return;
    calls_.cancel(context_, kSoundId);
    calls_.playFile(context_, kSoundId, path.c_str());
}

void CanberraSoundPlayer::Beep()
{
    if (beep_)
        beep_();
}

CanberraSoundPlayer& DefaultSoundPlayer()
{
    static CanberraSoundPlayer player;
    return player;
}

ISoundPlayer& SoundPlayer()
{
    return installedPlayer ? *installedPlayer : DefaultSoundPlayer();
}

void InstallSoundPlayer(ISoundPlayer* player)
{
    installedPlayer = player;
}
