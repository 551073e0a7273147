// A connection's received CTCP requests and replies: the answers, actions,
// pages and DCC offers. Every offer naming an address or port is checked
// first, and a file name is reduced to a safe base name before anything
// uses it. Offers that pass go to the installed DccOffers.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConnectionContext;
class HostMask;
class IrcMessage;

class CtcpHandler {
public:
    using Words = std::vector<std::string>;

    explicit CtcpHandler(ConnectionContext& connection) : connection_(connection) {}

    // A CTCP request or reply in a PRIVMSG or NOTICE line, without its 0x01 bytes.
    void HandleCtcp(const IrcMessage& line, std::string_view body);
    void HandleCtcpReply(const IrcMessage& line, std::string_view body);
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

    // A send of ours waits for its peer this long at most.
    static constexpr std::time_t kResumeAnswerSeconds = 300;
    // Answered resumes remembered at most.
    static constexpr std::size_t kMaxAnsweredResumes = 32;

private:
    // A RESUME we answered with an ACCEPT: the offer to that nick on that
    // port is answered once.
    struct AnsweredResume {
        std::string nick;
        std::uint16_t port;
        std::time_t at;
    };
    // Whether the offer was answered; forgets those too old to wait still.
    bool ResumeAnswered(std::string_view nick, std::uint16_t port);

    ConnectionContext& connection_;
    std::deque<AnsweredResume> answeredResumes_;
};
