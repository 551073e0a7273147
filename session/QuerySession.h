// A private conversation with one peer on one connection, and the DCC chat
// with that peer: offering (a listener that waits at most two minutes),
// connecting to the peer's offer, and the line protocol. Widget-free: a
// query window owns and views it through a QueryView.
//
// Chat sockets are taken out of use by silencing them and freeing them
// from the event loop, never inside their own callback.
// Never deleted inside one of its own calls: owners use deleteLater.
#pragma once

#include "session/ChannelData.h"
#include "session/QueryTarget.h"
#include "platform/socket/Retired.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QueryView;
class ServerConnection;
class Socket;
class TcpSocket;
enum class SocketEvent : std::uint8_t;

struct QueryTimings {
    int chatListenMs = 120 * 1000;  // an offered chat waits this long for the peer
};

enum class DccChatState { None, Offered, Connecting, Chatting };

class QuerySession : public QueryTarget {
    Q_OBJECT

public:
    static constexpr int kChatBufferSize = 1024;
    static constexpr std::size_t kSayPiece = 500;
    static constexpr std::size_t kActionLimit = 502;

    QuerySession(ServerConnection& connection, std::string_view nick, QueryTimings timings = {});
    ~QuerySession() override;

    // Null detaches the view; it must outlive its attachment.
    void SetView(QueryView* view) { view_ = view; }
    ServerConnection& Connection() const { return connection_; }

    // What the connection calls.
    std::string Peer() const override { return peer_.Nick; }
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                    bool noSound) override;
    void NickChanged(std::string_view oldNick, std::string_view newNick) override;
    void PeerHostChanged(std::string_view nick, std::string_view userHost) override;
    // A chat socket exists (offered, connecting or chatting).
    bool IsDCC() const override { return ChatSocket != nullptr; }
    void BringToFront() override;
    void OfferDccChat() override;
    void ConnectDccChat(std::uint32_t address, std::uint16_t port) override;
    void ClearView() override;

    const TUser& GetPeer() const { return peer_; }
    DccChatState ChatState() const;
    // A chat connection is established: typing goes over it.
    bool InDccMode() const { return DccMode; }
    // The listening port of an offered chat; 0 otherwise.
    std::uint16_t OfferedPort() const;

    // What the window calls.
    // Typed text: SE_INPUT, then Say.
    void InputText(std::string_view text);
    // A typed command without its "/": SE_INPUT with the "/"; in a chat
    // "ME " and a text is an action over it, everything else goes to the
    // interpreter.
    void InputCommand(std::string_view text);
    // Over the chat in DCC mode, else to the server; shown in rows of at
    // most 500 bytes.
    void Say(std::string_view text);
    // The "DCC Chat" button: offers a chat, or closes the one there is.
    void DccChatClick();
    // The window is closing: SE_CLOSE, out of the connection's list, the
    // chat closed. Once only.
    void WindowClosing();
    // Closes the window from the event loop, not inside the caller. Without
    // a view the session closes and frees itself then.
    void RequestClose();

private:
    struct ChatLine {
        std::optional<std::string> nick;
        std::string text;
        TIRCEvent kind;
    };

    static void DccSocketCallback(Socket* socket, SocketEvent event, std::intptr_t value, void* user);
    void OnDccSocketEvent(Socket* socket, SocketEvent event, std::intptr_t value);
    void DccChatAccepted(std::unique_ptr<TcpSocket> accepted);
    void DccChatEstablished();
    void DccChatFailed(std::string_view text);
    void ReadDccChat(int count);
    // Shows the lines cut from the buffer, stopping when the window goes.
    void DeliverChatLines(const std::vector<ChatLine>& lines);
    void ListenTimedOut();
    // The chat socket out of use; no chat afterwards.
    void CloseChatSocket();
    // Silenced at once, freed from the event loop.
    void Retire(std::unique_ptr<TcpSocket> socket);
    std::unique_ptr<TcpSocket> NewChatSocket();
    void SetDccButton(bool down);
    // Shown without nick, noFilter and noSound.
    void Notice(std::string_view text, TIRCEvent kind);
    void SendOnChat(std::string_view bytes);

    ServerConnection& connection_;
    TUser peer_;
    QueryView* view_ = nullptr;
    QueryTimings timings_;
    // Before the socket: a pending receive fills it.
    std::array<char, kChatBufferSize> ChatBuffer{};  // bytes of lines not yet complete
    int ChatCount = 0;
    std::unique_ptr<TcpSocket> ChatSocket;
    bool DccMode = false;
    bool listening_ = false;
    QTimer listenTimer_;
    Retired<Socket> retired_;
    bool closed_ = false;
};
