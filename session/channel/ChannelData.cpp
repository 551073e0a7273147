/*
 * Translates member status and channel mode bits through two constant tables and keeps a channel's
 * state and topic history. The order of the tables matters: the status lookups stop at the first
 * match, and ModeLetters writes its letters in table order.
 */
#include "session/channel/ChannelData.h"

#include <array>

namespace {

struct LetterBit {
    char letter;
    std::uint32_t bit;
};

// In the order ModeLetters gives them.
constexpr std::array<LetterBit, 11> kChannelModes = {{
    {'s', CMODE_SECRET},
    {'p', CMODE_PRIVATE},
    {'t', CMODE_TOPIC},
    {'a', CMODE_ANONYMOUS},
    {'i', CMODE_INVITE},
    {'m', CMODE_MODERATED},
    {'q', CMODE_QUIET},
    {'n', CMODE_NO_EXTERNAL},
    {'r', CMODE_REOP},
    {'l', CMODE_LIMIT},
    {'k', CMODE_KEY},
}};

// Rank and icon are separate scales: a half-operator has rank 2 but icon 5.
struct StatusOrder {
    std::uint32_t bit;
    int rank;
    int icon;
};

// Highest first.
constexpr std::array<StatusOrder, 5> kStatusOrder = {{
    {USER_OWNER, 5, 3},
    {USER_ADMIN, 4, 2},
    {USER_OP, 3, 0},
    {USER_HALFOP, 2, 5},
    {USER_VOICE, 1, 1},
}};

}  // namespace

int UserRank(const TUser& user)
{
    // A member with both operator and voice gets 3, as the higher status comes first.
    for (const StatusOrder& status : kStatusOrder)
        if (user.Modes.IsSet(status.bit))
            return status.rank;
    return 0;
}

int StatusIcon(const TUser& user)
{
    for (const StatusOrder& status : kStatusOrder)
        if (user.Modes.IsSet(status.bit))
            return status.icon;
    return kIconNone;
}

std::uint32_t ChannelModeBit(char letter)
{
    for (const LetterBit& mode : kChannelModes)
        if (mode.letter == letter)
            return mode.bit;
    return 0;
}

void TIRCChanData::Reset()
{
    Key.clear();
    Limit = 0;
    TopicSetBy.clear();
    TopicSetTime.clear();
    Modes.ClearAll();
    // Replaces the whole state, so CHAN_LEFT and the two mode-query bits of an earlier stay go
    // too.
    State.SetValue(CHAN_JUST_JOINED);
}

std::string TIRCChanData::ModeLetters() const
{
    std::string letters;
    for (const LetterBit& mode : kChannelModes)
        if (Modes.IsSet(mode.bit))
            letters += mode.letter;
    return letters;
}

void TIRCChanData::AddTopic(std::string_view topic)
{
    TopicHistory.emplace_front(topic);
    // Each call adds one topic, so removing one is enough to return to the limit.
    if (TopicHistory.size() > kTopicHistoryLimit)
        TopicHistory.pop_back();
}
