/*
 * Checks which requests for a sound reach the player and what the libcanberra player makes of
 * them. SoundsMgr and TFilter play through one installed ISoundPlayer, whose place RecordingPlayer
 * takes. CanberraSoundPlayer gets a table of functions that write to canberraCalls, a global that
 * each test using it clears first.
 */
#include "lists/FilterMgr.h"
#include "lists/SoundsMgr.h"
#include "platform/sound/SoundPlayer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Installs itself for as long as it lives and takes itself out again at the end, so no pointer to
// a destroyed player stays behind.
class RecordingPlayer : public ISoundPlayer {
public:
    RecordingPlayer() { InstallSoundPlayer(this); }
    ~RecordingPlayer() override { InstallSoundPlayer(nullptr); }

    void Play(const std::string& path) override { calls.push_back("play " + path); }
    void Beep() override { calls.push_back("beep"); }

    std::vector<std::string> calls;
};

// Records the libcanberra calls of a CanberraSoundPlayer.
std::vector<std::string> canberraCalls;
// Read when the context is created, so a test sets it before it uses the player. 0 means success,
// anything else leaves the context unset.
int canberraCreateResult = 0;
// Not a real object. It is only passed around as a pointer, and the functions below do not look
// into it.
ca_context* const kFakeContext = reinterpret_cast<ca_context*>(0x1000);

CanberraCalls RecordingCanberra()
{
    return {
        [](ca_context** context) {
            canberraCalls.push_back("create");
            if (canberraCreateResult == 0)
                *context = kFakeContext;
            return canberraCreateResult;
        },
        [](ca_context*) {
            canberraCalls.push_back("destroy");
            return 0;
        },
        [](ca_context*, std::uint32_t id) {
            canberraCalls.push_back("cancel " + std::to_string(id));
            // Reports a failure, as if no sound were playing. The player has to go on and play
            // regardless, which the expected order of calls confirms.
            return -1;
        },
        [](ca_context*, std::uint32_t id, const char* path) {
            canberraCalls.push_back("play " + std::to_string(id) + " " + path);
            return -1;
        },
    };
}

}  // namespace

TEST(Sounds, OnlyActiveSlotsPlay)
{
    SoundsMgr sounds;
    sounds.Set(SoundInvite, "/snd/invite.wav", true);
    sounds.Set(SoundKick, "/snd/kick.wav", false);
    sounds.Set(SoundNotify, "", true);
    RecordingPlayer player;
    // SoundQuery was never set and stays silent, while the repeated SoundInvite plays a second
    // time.
    for (const SoundEvent slot : {SoundInvite, SoundKick, SoundNotify, SoundQuery, SoundInvite})
        sounds.Play(slot);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"play /snd/invite.wav", "play /snd/invite.wav"}));

    SoundsMgr copy;
    copy.Assign(sounds);
    EXPECT_TRUE(copy.IsActive(SoundInvite)) << "the switches are copied with the files";
    EXPECT_TRUE(copy.IsEnabled(SoundNotify));
    EXPECT_FALSE(copy.IsEnabled(SoundKick));
}

TEST(Sounds, FilterPlaysItsFileOrBeeps)
{
    RecordingPlayer player;
    TFilter filter;
    filter.Sound = "/snd/ding.wav";
    filter.Play();
    // The beep takes precedence: the file is still set, but the second Play only beeps.
    filter.Actions.Set(FilterSoundBeep);
    filter.Play();
    EXPECT_EQ(player.calls, (std::vector<std::string>{"play /snd/ding.wav", "beep"}));
}

TEST(CanberraPlayer, OneContextAndEachSoundCancelsTheLast)
{
    canberraCalls.clear();
    canberraCreateResult = 0;
    {
        // The inner block ends the player's life before the comparison, so that "destroy" is
        // recorded too. Both sounds use id 1, so cancelling it stops the one before.
        CanberraSoundPlayer player(RecordingCanberra());
        player.Play("/snd/a.wav");
        player.Play("/snd/b.wav");
        int beeps = 0;
        // No beep function is set yet, so this does nothing and the count below is 1.
        player.Beep();
        player.SetBeep([&beeps] { ++beeps; });
        player.Beep();
        EXPECT_EQ(beeps, 1);
    }
    EXPECT_EQ(canberraCalls, (std::vector<std::string>{"create", "cancel 1", "play 1 /snd/a.wav", "cancel 1",
                                                       "play 1 /snd/b.wav", "destroy"}));
}

// When the context cannot be created, nothing may be called with it: no cancel, no play, and no
// destroy at the end.
TEST(CanberraPlayer, NoContextMeansSilence)
{
    canberraCalls.clear();
    canberraCreateResult = -1;
    {
        CanberraSoundPlayer player(RecordingCanberra());
        player.Play("/snd/a.wav");
    }
    EXPECT_EQ(canberraCalls, (std::vector<std::string>{"create"}));
}

// The test machine has no sound device: the real player still returns.
TEST(CanberraPlayer, RealPlayerWithoutADeviceReturns)
{
    CanberraSoundPlayer player;
    player.Play("/nonexistent/sound.wav");
    player.Play("");
    SUCCEED();
}
