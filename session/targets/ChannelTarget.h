// What a connection knows of one channel window.
#pragma once

#include "irc/IrcEvent.h"
#include "platform/FlagSet.h"
#include "session/targets/ConversationTarget.h"
#include "session/targets/QuitLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class HostMask;
class IrcMessage;

// Bits of a channel's state.
inline constexpr std::uint32_t CHAN_REJOIN_PENDING = 0x4;  // the own PART keeps the window
inline constexpr std::uint32_t CHAN_ANNOUNCE_JOIN = 0x10;  // the next own JOIN is announced

// Which list a mode-list reply fills.
enum ModeListKind : std::uint8_t { ModeListBans = 0, ModeListExceptions = 1, ModeListInvites = 2 };

// The lists of an open channel properties dialog.
class ModeListSink {
public:
    virtual ~ModeListSink() = default;
    // The time comes formatted; empty when the server gave none.
    virtual void AddListEntry(ModeListKind list, std::string_view mask, std::string_view setBy,
                              std::string_view setTime) = 0;
};

class ChannelTarget : public ConversationTarget {
    Q_OBJECT

public:
    ChannelTarget* AsChannel() override { return this; }

    virtual std::string Name() const = 0;
    // The window's print operation: filters unless noFilter, the view, the log.
    virtual void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                            bool noFilter) = 0;

    // The own nick joined again while the window still existed.
    virtual void Joined() = 0;
    virtual void UserJoined(const HostMask& user) = 0;
    virtual void UserLeft(const HostMask& user, std::string_view reason, bool quit) = 0;
    // Another user's QUIT, its line made once for all its channels.
    virtual void UserQuit(const HostMask& user, const QuitLine& line) { UserLeft(user, line.Reason(), true); }
    // The member of that nick is about to be looked up (a QUIT reaches its
    // channels one by one): what finds it may start loading.
    virtual void MemberComing(std::string_view /*nick*/) const {}
    virtual void Kicked(const HostMask& kicker, std::string_view victim, std::string_view reason) = 0;
    virtual void NickChanged(std::string_view oldNick, std::string_view newNick) = 0;
    virtual void SetTopic(std::string_view topic) = 0;
    // Who set the topic and when, already formatted for display.
    virtual void SetTopicSetter(std::string_view by, std::string_view time) = 0;
    virtual void NamesReply(std::string_view names) = 0;
    virtual void NamesEnd() = 0;
    // A MODE line (fromUser) or a 324 reply.
    virtual void ModeChange(const IrcMessage& line, bool fromUser) = 0;
    // The member with that nick, if any, takes the user@host.
    virtual void SetUserHost(std::string_view nick, std::string_view userHost) = 0;
    // Greys the input line (the channel was left) or restores it.
    virtual void SetInputDisabled(bool disabled) = 0;
    // Closes the window without sending PART; never deletes it at once.
    virtual void CloseSilently() = 0;
    virtual FlagSet& State() = 0;
    // The open properties dialog's lists; null while it is closed.
    virtual ModeListSink* PropertiesLists() = 0;
};
