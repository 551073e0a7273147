// One channel member (also a query's partner) and one channel's state.
#pragma once

#include "platform/FlagSet.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

// TUser::Modes bits, with their prefix character in a names reply.
inline constexpr std::uint32_t USER_OP = 0x01;       // "@"
inline constexpr std::uint32_t USER_VOICE = 0x02;    // "+"
inline constexpr std::uint32_t USER_AWAY = 0x04;     // never set
inline constexpr std::uint32_t USER_OWNER = 0x08;    // "~"
inline constexpr std::uint32_t USER_ADMIN = 0x10;    // "&"
inline constexpr std::uint32_t USER_HALFOP = 0x20;   // "%"
inline constexpr std::uint32_t USER_STATUS_BITS = USER_OP | USER_VOICE | USER_OWNER | USER_ADMIN | USER_HALFOP;

// The status bit of a names-reply prefix character; 0 for any other.
constexpr std::uint32_t StatusBitOfPrefix(char c)
{
    switch (c) {
    case '@': return USER_OP;
    case '+': return USER_VOICE;
    case '~': return USER_OWNER;
    case '&': return USER_ADMIN;
    case '%': return USER_HALFOP;
    default: return 0;
    }
}

class TUser {
public:
    TUser() = default;
    explicit TUser(std::string nick) : Nick(std::move(nick)) {}

    const std::string& GetNick() const { return Nick; }
    void SetNick(std::string_view nick) { Nick = nick; }
    const std::string& GetUserHost() const { return UserHost; }
    void SetUserHost(std::string_view userHost) { UserHost = userHost; }

    bool IsOp() const { return Modes.IsSet(USER_OP); }
    bool HasVoice() const { return Modes.IsSet(USER_VOICE); }
    bool IsOwner() const { return Modes.IsSet(USER_OWNER); }
    bool IsChanAdmin() const { return Modes.IsSet(USER_ADMIN); }
    bool IsHalfOp() const { return Modes.IsSet(USER_HALFOP); }
    void SetOp(bool on) { Modes.SetTo(USER_OP, on); }
    void SetVoice(bool on) { Modes.SetTo(USER_VOICE, on); }
    void SetOwner(bool on) { Modes.SetTo(USER_OWNER, on); }
    void SetChanAdmin(bool on) { Modes.SetTo(USER_ADMIN, on); }
    void SetHalfOp(bool on) { Modes.SetTo(USER_HALFOP, on); }

    std::string Nick;
    std::string UserHost;    // "user@host", empty until known
    std::string AwayReason;  // never set
    FlagSet Modes;           // USER_*
};

// Owner 5, admin 4, operator 3, half-operator 2, voice 1, none 0.
int UserRank(const TUser& user);

// The status icons: 0 operator, 1 voice, 2 admin, 3 owner, 4 no status,
// 5 half-operator. A nick-list row without status shows none.
inline constexpr int kIconNone = 4;
// The icon of the highest status bit; kIconNone without one.
int StatusIcon(const TUser& user);

// TIRCChanData::State bits besides those in ChannelTarget.h.
inline constexpr std::uint32_t CHAN_JUST_JOINED = 0x8;  // the names after the join have not ended
inline constexpr std::uint32_t CHAN_LEFT = 0x20;         // the own nick is not in it: left, kicked, link lost
inline constexpr std::uint32_t CHAN_MODES_ASKED = 0x40;  // its MODE query was queued since the join
inline constexpr std::uint32_t CHAN_MODES_KNOWN = 0x80;  // a 324 has given its modes since the join

// TIRCChanData::Modes bits.
inline constexpr std::uint32_t CMODE_SECRET = 0x1;       // s
inline constexpr std::uint32_t CMODE_PRIVATE = 0x2;      // p
inline constexpr std::uint32_t CMODE_TOPIC = 0x4;        // t
inline constexpr std::uint32_t CMODE_ANONYMOUS = 0x8;    // a
inline constexpr std::uint32_t CMODE_INVITE = 0x10;      // i
inline constexpr std::uint32_t CMODE_MODERATED = 0x20;   // m
inline constexpr std::uint32_t CMODE_QUIET = 0x40;       // q
inline constexpr std::uint32_t CMODE_NO_EXTERNAL = 0x80; // n
inline constexpr std::uint32_t CMODE_REOP = 0x100;       // r
inline constexpr std::uint32_t CMODE_LIMIT = 0x200;      // l
inline constexpr std::uint32_t CMODE_KEY = 0x400;        // k

// The bit of a channel-flag letter (s p t a i m q n r l k); 0 for others.
std::uint32_t ChannelModeBit(char letter);

class TIRCChanData {
public:
    static constexpr std::size_t kTopicHistoryLimit = 100;

    TIRCChanData() { Reset(); }

    // Key, limit, setter and modes cleared; State only CHAN_JUST_JOINED.
    // The topic history stays.
    void Reset();
    // The set mode letters in the order s p t a i m q n r l k.
    std::string ModeLetters() const;
    // At the front; the oldest beyond the limit go.
    void AddTopic(std::string_view topic);

    FlagSet State;
    FlagSet Modes;
    std::string Key;
    int Limit = 0;
    std::string TopicSetBy;
    std::string TopicSetTime;
    std::deque<std::string> TopicHistory;  // newest first
};
