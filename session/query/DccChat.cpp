/*
 * Runs one DCC chat over a single current socket, which either listens after an offer or connects
 * to a peer's address. Both ways meet in Established, which starts the first read; Read then asks
 * for the next one. Endings go through Close, which resets the flags and retires the socket. The
 * owner is told of the changes through its Chat methods.
 */
#include "session/query/DccChat.h"

#include "platform/socket/SocketClosing.h"
#include "platform/socket/TcpSocket.h"
#include "session/ConnectionContext.h"
#include "session/DccListenPort.h"
#include "session/SendQueue.h"
#include "settings/Prefs.h"

#include <cstring>

namespace {

constexpr int kListenBacklog = 5;
// Split in two because the A would otherwise be read as part of the hex escape.
constexpr std::string_view kAction = "\x01" "ACTION";

}  // namespace

DccChat::DccChat(ConnectionContext& connection, DccChatOwner& owner, int listenMs)
    : connection_(connection), owner_(owner)
{
    listenTimer_.setSingleShot(true);
    listenTimer_.setInterval(listenMs);
    QObject::connect(&listenTimer_, &QTimer::timeout, [this] { ListenTimedOut(); });
}

DccChat::~DccChat()
{
    // The socket's callback carries this object's address, so it is silenced before the object
    // goes.
    if (socket_)
        Silence(*socket_);
}

DccChatState DccChat::State() const
{
    if (!socket_)
        return DccChatState::None;
    if (listening_)
        return DccChatState::Offered;
    return up_ ? DccChatState::Chatting : DccChatState::Connecting;
}

std::uint16_t DccChat::OfferedPort() const
{
    return listening_ && socket_ ? socket_->LocalPort() : 0;
}

void DccChat::Offer()
{
    Close();
    // Without a connected server socket there is no address to offer.
    std::unique_ptr<TcpSocket> socket = NewSocket();
    // The order matters: the port is bound before listening, and a failure at one step skips the
    // later ones.
    if (!connection_.IsLinkUp() || !socket->IsValid() || !BindDccListenPort(*socket, Preferences)
        || !socket->Listen(kListenBacklog)) {
        Retire(std::move(socket));
        owner_.ChatButton(false);
        owner_.ChatNotice("Cannot create a DCC connection!", EvError);
        return;
    }
    // Read back from the socket, since this is the port the peer is told.
    const std::uint16_t port = socket->LocalPort();
    socket_ = std::move(socket);
    listening_ = true;
    listenTimer_.start();
    const std::string peer = owner_.ChatPeer();
    owner_.ChatNotice("Sending a DCC Chat request to " + peer, EvDCC);
    // The \x01 at both ends frames a CTCP request.
    connection_.Queue().QueueLine("PRIVMSG " + peer + " :\x01" "DCC CHAT Chat " + connection_.LocalAddressText()
                                  + " " + std::to_string(port) + "\x01");
}

void DccChat::Connect(std::uint32_t address, std::uint16_t port)
{
    Close();
    std::unique_ptr<TcpSocket> socket = NewSocket();
    // Success here means the attempt has begun. The result comes later as ConnectDone, and until
    // then State gives Connecting.
    if (!socket->IsValid() || !socket->Connect(address, port)) {
        Retire(std::move(socket));
        owner_.ChatNotice("Cannot create a DCC Chat connection!", EvError);
        return;
    }
    socket_ = std::move(socket);
    owner_.ChatButton(true);
    owner_.ChatNotice("Establishing a DCC Chat connection...", EvDCC);
}

std::unique_ptr<TcpSocket> DccChat::NewSocket()
{
    auto socket = std::make_unique<TcpSocket>();
    up_ = false;
    listening_ = false;
    socket->SetDispatcher(&connection_.Dispatcher());
    socket->SetCallback(&DccChat::SocketCallback, this);
    return socket;
}

void DccChat::SocketCallback(Socket* socket, SocketEvent event, std::intptr_t value, void* user)
{
    static_cast<DccChat*>(user)->OnSocketEvent(socket, event, value);
}

void DccChat::OnSocketEvent(Socket* socket, SocketEvent event, std::intptr_t value)
{
    if (event == SocketEvent::Accepted) {
        // The event hands over a raw pointer. It is owned at once, so a connection that is not
        // wanted is destroyed on return.
        std::unique_ptr<TcpSocket> accepted(reinterpret_cast<TcpSocket*>(value));
        if (socket == socket_.get() && listening_)
            Accepted(std::move(accepted));
        return;
    }
    // Drops late events from a socket that has since been replaced or closed.
    if (socket != socket_.get())
        return;
    switch (event) {
    case SocketEvent::Closed:
    case SocketEvent::Failed:
        Failed("DCC Chat connection lost.");
        break;
    case SocketEvent::Received:
        // The value is the number of bytes received; zero or less means the peer has ended the
        // chat.
        if (value > 0)
            Read(static_cast<int>(value));
        else
            Failed("DCC Chat connection terminated by " + owner_.ChatPeer() + ".");
        break;
    case SocketEvent::ConnectDone:
        if (value == 0)
            Established();
        else
            Failed("DCC Chat connection lost.");
        break;
    default:
        break;
    }
}

void DccChat::Accepted(std::unique_ptr<TcpSocket> accepted)
{
    // Retires the listening socket and stops the timer, so an offer takes one peer.
    Close();
    if (!accepted->IsValid()) {
        Retire(std::move(accepted));
        owner_.ChatNotice("Cannot setup a DCC connection!", EvError);
        owner_.ChatButton(false);
        return;
    }
    accepted->SetDispatcher(&connection_.Dispatcher());
    accepted->SetCallback(&DccChat::SocketCallback, this);
    socket_ = std::move(accepted);
    Established();
}

void DccChat::Established()
{
    owner_.ChatNotice("DCC Chat connection established.", EvDCC);
    up_ = true;
    listening_ = false;
    count_ = 0;
    owner_.ChatButton(true);
    socket_->Recv(buffer_.data(), kBufferSize);
}

void DccChat::Failed(std::string_view text)
{
    const std::string shown(text);
    Close();
    owner_.ChatButton(false);
    owner_.ChatNotice(shown, EvError);
}

void DccChat::Read(int count)
{
    // New bytes were received behind the unfinished line kept from last time, so the search covers
    // both.
    count_ += count;
    const std::string peer = owner_.ChatPeer();
    std::vector<DccChatLine> lines;
    const std::string_view data(buffer_.data(), static_cast<std::size_t>(count_));
    std::size_t start = 0;
    for (std::size_t lf = data.find('\n'); lf != std::string_view::npos; lf = data.find('\n', start)) {
        std::string_view line = data.substr(start, lf - start);
        // Cuts at the first CR: "hi\r\nyo" gives the line "hi" and keeps "yo" for the next read.
        line = line.substr(0, line.find('\r'));
        start = lf + 1;
        // "\x01ACTION waves\x01" from bob becomes "bob waves", without a separate nick.
        if (line.substr(0, kAction.size()) == kAction) {
            std::string_view action = line.substr(kAction.size());
            if (!action.empty() && action.front() == ' ')
                action.remove_prefix(1);
            action = action.substr(0, action.find('\x01'));
            lines.push_back({std::nullopt, peer + " " + std::string(action), EvAction});
        } else {
            lines.push_back({peer, std::string(line), EvDCCChat});
        }
    }
    // A full buffer without a line end would leave no room to receive. All but its last byte is
    // passed on as a line, and that byte starts the next one.
    if (start == 0 && count_ == kBufferSize) {
        lines.push_back({peer, std::string(data.substr(0, kBufferSize - 1)), EvDCC});
        start = kBufferSize - 1;
    }
    count_ -= static_cast<int>(start);
    std::memmove(buffer_.data(), buffer_.data() + start, static_cast<std::size_t>(count_));
    socket_->Recv(buffer_.data() + count_, kBufferSize - count_);
    // Comes last, when the buffer and the next read are settled. The lines are copies, as the
    // bytes they came from have been moved.
    owner_.ChatLinesReceived(lines);
}

void DccChat::ListenTimedOut()
{
    // Ignores a timeout once the offer is no longer open.
    if (!listening_)
        return;
    Close();
    owner_.ChatButton(false);
    owner_.ChatNotice("DCC Chat request to " + owner_.ChatPeer() + " timed out.", EvError);
}

void DccChat::Close()
{
    // Can be called with no socket, as Offer and Connect do before their first chat.
    listenTimer_.stop();
    up_ = false;
    listening_ = false;
    count_ = 0;
    if (socket_)
        Retire(std::move(socket_));
}

void DccChat::Retire(std::unique_ptr<TcpSocket> socket)
{
    // Silenced first, so that the retired socket no longer reports here.
    Silence(*socket);
    retired_.Add(std::move(socket));
}

void DccChat::Send(std::string_view bytes)
{
    // Before the chat is established the bytes are dropped without a notice.
    if (socket_ && up_)
        socket_->Send(bytes.data(), static_cast<int>(bytes.size()));
}
