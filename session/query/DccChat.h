// The DCC chat of a query: offering one (a listener that waits at most two
// minutes), connecting to the peer's offer, and the line protocol ("\n"
// ends a line, CTCP ACTION as a line of its own). What happens is told to
// its owner, the query session.
//
// Chat sockets are taken out of use by silencing them and freeing them
// from the event loop, never inside their own callback.
#pragma once

#include "irc/IrcEvent.h"
#include "platform/socket/Retired.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConnectionContext;
class Socket;
class TcpSocket;
enum class SocketEvent : std::uint8_t;

enum class DccChatState { None, Offered, Connecting, Chatting };

// One line received over a chat, as the query shows it.
struct DccChatLine {
    std::optional<std::string> nick;
    std::string text;
    TIRCEvent kind;
};

// What a chat tells the query session it belongs to.
class DccChatOwner {
public:
    virtual ~DccChatOwner() = default;
    // The peer's nick now.
    virtual std::string ChatPeer() const = 0;
    // A line about the chat itself, shown without a nick.
    virtual void ChatNotice(std::string_view text, TIRCEvent kind) = 0;
    // The "DCC Chat" button goes down (a chat is connecting or up) or up.
    virtual void ChatButton(bool down) = 0;
    virtual void ChatLinesReceived(const std::vector<DccChatLine>& lines) = 0;
};

class DccChat {
public:
    static constexpr int kBufferSize = 1024;

    DccChat(ConnectionContext& connection, DccChatOwner& owner, int listenMs);
    ~DccChat();
    DccChat(const DccChat&) = delete;
    DccChat& operator=(const DccChat&) = delete;

    // Offers a chat to the peer through the server, listening for it.
    void Offer();
    // Connects to a chat the peer offered: address in network order, port
    // in host order.
    void Connect(std::uint32_t address, std::uint16_t port);
    // The chat socket out of use; no chat afterwards.
    void Close();
    // Bytes over the chat while it is up.
    void Send(std::string_view bytes);

    // A chat socket exists (offered, connecting or chatting).
    bool HasSocket() const { return socket_ != nullptr; }
    DccChatState State() const;
    // A chat connection is established: typing goes over it.
    bool IsUp() const { return up_; }
    // The listening port of an offered chat; 0 otherwise.
    std::uint16_t OfferedPort() const;

private:
    static void SocketCallback(Socket* socket, SocketEvent event, std::intptr_t value, void* user);
    void OnSocketEvent(Socket* socket, SocketEvent event, std::intptr_t value);
    void Accepted(std::unique_ptr<TcpSocket> accepted);
    void Established();
    void Failed(std::string_view text);
    void Read(int count);
    void ListenTimedOut();
    // Silenced at once, freed from the event loop.
    void Retire(std::unique_ptr<TcpSocket> socket);
    std::unique_ptr<TcpSocket> NewSocket();

    ConnectionContext& connection_;
    DccChatOwner& owner_;
    // Before the socket: a pending receive fills it.
    std::array<char, kBufferSize> buffer_{};  // bytes of lines not yet complete
    int count_ = 0;
    std::unique_ptr<TcpSocket> socket_;
    bool up_ = false;
    bool listening_ = false;
    QTimer listenTimer_;
    Retired<Socket> retired_;
};
