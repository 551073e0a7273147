// The bridge to the outside video-chat program: the negotiation between two
// users over CTCP LUMIKO requests and DCC CHAT offers with the words
// LUMIKO_R and LUMIKO_A, and the calls that start the program, connect it
// or admit a peer. Answers and offers count only from nicks of an exchange
// this side took part in (LumikoPeers); others are dropped silently.
#pragma once

#include "dcc/LumikoLibrary.h"
#include "session/seams/Lumiko.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

class ConnectionContext;

// A step that failed; its text becomes an Error line.
class LumikoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LumikoBridge : public Lumiko {
public:
    // Seconds on a clock that never goes back.
    using Clock = std::function<std::int64_t()>;

    // Loads the library at the absolute path; the caller installs the bridge.
    explicit LumikoBridge(const std::filesystem::path& library, Clock clock = {});

    bool IsAvailable() const override { return library_.IsAvailable(); }
    void SendRequest(ConnectionContext& connection, std::string_view nick) override;
    void AcceptRequest(ConnectionContext& connection, std::string_view nick) override;
    int HandleDccChat(ConnectionContext& connection, std::string_view word, const HostMask& sender,
                      std::uint32_t address) override;
    void HandleCtcp(ConnectionContext& connection, const HostMask& sender, std::string_view args) override;

    // Lumiko_GetPort, -1 when unavailable.
    int GetPort() const { return library_.GetPort(); }

private:
    void HandleRequest(ConnectionContext& connection, const HostMask& sender);
    // Throws LumikoError.
    void Accept(ConnectionContext& connection, std::string_view nick);
    void OfferSession(ConnectionContext& connection, std::string_view nick);
    void OnOffer(ConnectionContext& connection, std::string_view nick, std::uint32_t address);
    void OnAnswer(std::string_view nick, std::uint32_t address);
    // "<local address> <port>" of an offer.
    std::string OfferEnd(const ConnectionContext& connection) const;
    std::int64_t Now() const;

    LumikoLibrary library_;
    Clock clock_;
};
