// What the channel properties dialog sends on OK: the MODE and TOPIC lines
// that turn the user's choices into commands, from the channel's picture
// as it was when the dialog opened.
#pragma once

#include "session/IRCSession.h"
#include "session/channel/ChannelData.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The dialog's controls when OK is pressed.
struct ChannelPropertiesChoice {
    // CMODE_* bits of the ticked boxes, l and k included.
    std::uint32_t modes = 0;
    int limit = 0;
    std::string key;
    std::string topic;
    // The masks whose check mark was cleared, per ModeListKind, in list order.
    std::array<std::vector<std::string>, 3> removed;
};

// The check boxes in the order the dialog reads and writes them.
struct ChannelModeBox {
    char letter;
    std::uint32_t bit;
};
inline constexpr std::array<ChannelModeBox, 9> kChannelModeBoxes = {{
    {'n', CMODE_NO_EXTERNAL},
    {'m', CMODE_MODERATED},
    {'i', CMODE_INVITE},
    {'s', CMODE_SECRET},
    {'p', CMODE_PRIVATE},
    {'t', CMODE_TOPIC},
    {'a', CMODE_ANONYMOUS},
    {'q', CMODE_QUIET},
    {'r', CMODE_REOP},
}};

// The lines to queue, in order: mode letters (set ones first, at most the
// session's mode batch per line), limit, key, topic, then one removal per
// cleared list entry (bans, exceptions, invites). A box the server's
// ChanModes does not offer (a, q, r) counts as unchanged.
std::vector<std::string> ChannelPropertiesLines(std::string_view channel, const TIRCChanData& old,
                                                const ChannelPropertiesChoice& choice, const TIRCSession& session);
