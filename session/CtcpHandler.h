// A connection's received CTCP requests and replies: the answers, actions,
// pages and DCC offers. Every offer naming an address or port is checked
// first, and a file name is reduced to a safe base name before anything
// uses it. Offers that pass go to the installed DccOffers.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ChannelTarget;
class HostMask;
class IrcLine;
class QueryTarget;
class SendQueue;
class ServerConnection;
class SessionSink;
class TServer;
struct TIRCSession;

// What the CTCP handling needs of its connection.
class CtcpLink {
public:
    virtual ~CtcpLink() = default;

    // The connection that script events, DCC offers and video chats name.
    virtual ServerConnection& Connection() = 0;
    virtual ChannelTarget* FindChanWin(std::string_view name) const = 0;
    virtual QueryTarget* FindQueryWin(std::string_view nick, bool create, bool skipDCC) = 0;
    // Seconds since 1970.
    virtual std::time_t Now() const = 0;
};

class CtcpHandler {
public:
    using Words = std::vector<std::string>;

    // The session gives the away flag, the server the finger message.
    CtcpHandler(CtcpLink& link, SendQueue& queue, SessionSink& sink, const TIRCSession& session,
                const TServer& server);

    // A CTCP request or reply in a PRIVMSG or NOTICE line, without its 0x01 bytes.
    void HandleCtcp(const IrcLine& line, std::string_view body);
    void HandleCtcpReply(const IrcLine& line, std::string_view body);
    // The parts of a CTCP request, with the sender; target is the PRIVMSG's.
    void HandleAction(const HostMask& sender, std::string_view target, std::string_view text);
    void HandlePage(const HostMask& sender, std::string_view text);
    // The words after "DCC "; request is the whole CTCP body, for the
    // malformed and refused lines.
    void HandleDcc(const HostMask& sender, std::string_view text, std::string_view request);
    // Always 0: a chat offer is never malformed. Address in network order.
    int HandleDccChatOffer(const HostMask& sender, std::string_view text, std::uint32_t address, std::uint16_t port);
    // words: SEND, file name, address, port[, size]; already checked.
    void HandleDccSendOffer(const HostMask& sender, const Words& words, std::uint32_t address, std::uint16_t port);
    // An offer's address word (unsigned decimal, host order) in network
    // order; none when the word does not convert.
    static std::optional<std::uint32_t> ParseDccAddress(std::string_view text);

private:
    CtcpLink& link_;
    SendQueue& queue_;
    SessionSink& sink_;
    const TIRCSession& session_;
    const TServer& server_;
};
