// The video-chat bridge's part in received CTCP requests, DCC offers and
// the /DCC LUMIKO command. Until the bridge installs itself it is not
// available, sends bare requests and handles nothing.
#pragma once

#include <cstdint>
#include <string_view>

class HostMask;
class ConnectionContext;

class Lumiko {
public:
    virtual ~Lumiko() = default;

    // The installed bridge, else one that does nothing.
    static Lumiko& Instance();
    // Null goes back to the one that does nothing. The bridge outlives its installation.
    static void Install(Lumiko* bridge);

    virtual bool IsAvailable() const { return false; }
    // Queues the CTCP request "LUMIKO R" to nick.
    virtual void SendRequest(ConnectionContext& connection, std::string_view nick);
    // Answers nick's request; a failure is an Error line in the current window.
    virtual void AcceptRequest(ConnectionContext& /*connection*/, std::string_view /*nick*/) {}
    // A DCC CHAT offer whose protocol word starts with "LUMIKO"; address in
    // network order. 0 when handled, 1 otherwise (the offer is malformed).
    virtual int HandleDccChat(ConnectionContext& /*connection*/, std::string_view /*word*/, const HostMask& /*sender*/,
                              std::uint32_t /*address*/)
    {
        return 1;
    }
    // A CTCP LUMIKO request's arguments.
    virtual void HandleCtcp(ConnectionContext& /*connection*/, const HostMask& /*sender*/, std::string_view /*args*/) {}
};
