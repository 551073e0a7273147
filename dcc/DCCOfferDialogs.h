// The offer dialogs, installed on the manager by the window code. Without
// them an offer to ask about shows nothing.
#pragma once

#include "session/seams/DccOffers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class HostMask;
class ConnectionContext;

// An offer dialog that waits for the user's answer.
struct WaitingOffer {
    DccOfferKind kind;  // Chat: a DCC chat or a video-chat request
    const ConnectionContext* connection;
    std::string nick;
    std::string path;  // File: where the dialog would save it
};

class DCCOfferDialogs {
public:
    virtual ~DCCOfferDialogs() = default;

    // Addresses in network order, ports in host order; fileName is the safe
    // base name.
    virtual void ShowSendOffer(ConnectionContext& connection, const HostMask& sender, std::uint64_t size,
                               std::string_view fileName, std::uint16_t port, std::uint32_t address) = 0;
    // kind 0: a DCC chat, 1: a video chat.
    virtual void ShowChatOffer(ConnectionContext& connection, const HostMask& sender, std::uint16_t port,
                               std::uint32_t address, int kind) = 0;
    // The offer dialogs open now.
    virtual std::vector<WaitingOffer> WaitingOffers() const = 0;
    // Opens the transfers window, before a receive starts.
    virtual void ShowTransfers(ConnectionContext& connection) = 0;
};
