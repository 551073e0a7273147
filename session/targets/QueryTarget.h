// What a connection knows of one query window.
#pragma once

#include "irc/IrcEvent.h"
#include "session/targets/ConversationTarget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QueryTarget : public ConversationTarget {
    Q_OBJECT

public:
    QueryTarget* AsQuery() override { return this; }

    virtual std::string Peer() const = 0;
    // The window's print operation; noSound keeps the private-message sound off.
    virtual void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                            bool noFilter, bool noSound) = 0;
    virtual void NickChanged(std::string_view oldNick, std::string_view newNick) = 0;
    // Only when nick is the peer's, case ignored.
    virtual void PeerHostChanged(std::string_view nick, std::string_view userHost) = 0;
    // Whether the window holds a DCC chat.
    virtual bool IsDCC() const = 0;
    // The user asked for the window: it comes to the front with the focus.
    virtual void BringToFront() {}
    virtual void OfferDccChat() = 0;
    // Connects to a chat the peer offered: address in network order, port
    // in host order.
    virtual void ConnectDccChat(std::uint32_t address, std::uint16_t port) = 0;
};
