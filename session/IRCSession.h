// The state of one server connection.
#pragma once

#include "platform/FlagSet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConnectionContext;

// Bits of TIRCSession::Flags.
inline constexpr std::uint32_t SESSION_CONNECTING = 0x1;
inline constexpr std::uint32_t SESSION_REGISTERED = 0x2;
inline constexpr std::uint32_t SESSION_AWAY = 0x4;
inline constexpr std::uint32_t SESSION_AWAY_NICK = 0x8;
inline constexpr std::uint32_t SESSION_USER_QUIT = 0x10;
inline constexpr std::uint32_t SESSION_NO_WHO = 0x20;

// USERLEN and HOSTLEN when the server names none.
inline constexpr std::size_t kDefaultUserLen = 10;
inline constexpr std::size_t kDefaultHostLen = 63;

// What an empty CHANTYPES stands for.
inline constexpr std::string_view kDefaultChanTypes = "#&";

struct ChanLimit {
    std::string prefixes;
    std::size_t limit = 0;
};

struct TIRCSession {
    std::string Nick;       // tried while registering, then the welcomed nick
    std::string SavedNick;  // the own nick while away under the away nick
    // nick!user@host as the server relays it: from the welcome's text, the
    // own JOIN's echo and the WHO reply, each later one replacing it.
    std::string OwnMask;
    std::string ServerHost;
    std::string Network;
    std::string ChanTypes = "#&+!";
    std::string ChanModes;
    // From 005 PREFIX=(qaohv)~&@%+: the member-status mode letters and
    // their prefix characters, in the same order; empty until announced.
    std::string PrefixModes;
    std::string PrefixChars;
    // From 005 CHANMODES=A,B,C,D: the channel mode letters of the four
    // groups (lists, always an argument, one only when set, none); none
    // until announced.
    std::optional<std::array<std::string, 4>> ChanModeGroups;
    std::uint16_t Port = 0;
    FlagSet Flags;
    ConnectionContext* Owner = nullptr;
    int Modes = 3;  // mode arguments one MODE line may carry
    // The longest user name and host the server allows (005 USERLEN, HOSTLEN).
    std::size_t UserLen = kDefaultUserLen;
    std::size_t HostLen = kDefaultHostLen;
    // From 005 CHANLIMIT=#&:20,+:10: how many channels of each group of
    // prefixes one may be in; a prefix in no group has no limit.
    std::vector<ChanLimit> ChanLimits;
    // The welcome came: the auto-join waits for its announcements (002 to 005).
    bool AutoJoinPending = false;
    int Lag = 0;    // seconds
    bool ChannelListOpen = false;  // from 321 (or the first 322) to 323

    // Away, the away nick and the nick saved under it go together: a later
    // "back" must not send a nick from another connection.
    void ResetAway()
    {
        Flags.Clear(SESSION_AWAY | SESSION_AWAY_NICK);
        SavedNick.clear();
    }
};

// The length of the mask the server puts before what we send: the own mask
// when known, else the longest it allows for the nick (one more for an
// ident marker USERLEN may not count).
inline std::size_t RelayedMaskLength(const TIRCSession& session)
{
    if (!session.OwnMask.empty())
        return session.OwnMask.size();
    return session.Nick.size() + 1 + 1 + session.UserLen + 1 + session.HostLen;
}

// Mode arguments per MODE line for every batch: at least one, so batches advance.
inline int ModeBatchSize(const TIRCSession& session)
{
    return std::max(1, session.Modes);
}
