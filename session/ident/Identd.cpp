/*
 * Serves ident requests, telling a remote host which user owns a local TCP port. The listener
 * opens with the first AddUser and closes when RemoveUser leaves no registration. An accepted
 * socket becomes an IdentCon, which collects a line, has its TIdentd look up the port pair
 * together with the asking address, replies and reads on until its timer runs out or the socket
 * ends. Closed connections and listeners are handed to closed_ and retiredSockets_ instead of
 * being deleted on the spot, since a connection can close from within its own callback.
 */
#include "session/ident/Identd.h"

#include "platform/Address.h"
#include "platform/socket/IODispatcher.h"
#include "platform/socket/SendFormatted.h"
#include "platform/socket/SocketClosing.h"
#include "platform/socket/TcpSocket.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr int kBacklog = 5;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void SkipBlanks(std::string_view text, std::size_t& at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
}

bool ReadNumber(std::string_view text, std::size_t& at, long& value)
{
    SkipBlanks(text, at);
    // from_chars takes neither leading blanks nor a plus sign, so both are skipped first. A minus
    // sign does pass; IsPort rejects the negative value later.
    if (at < text.size() && text[at] == '+')
        ++at;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc())
        return false;
    at = static_cast<std::size_t>(end - text.data());
    return true;
}

// "<port> , <port>", blanks allowed around the comma; anything may follow.
bool ReadPortPair(std::string_view text, long& local, long& remote)
{
    // "6191, 23" gives 6191 and 23; "6191 23" fails at the missing comma.
    std::size_t at = 0;
    if (!ReadNumber(text, at, local))
        return false;
    SkipBlanks(text, at);
    if (at == text.size() || text[at] != ',')
        return false;
    ++at;
    return ReadNumber(text, at, remote);
}

bool IsPort(long value)
{
    return value > 0 && value <= 65535;
}

}  // namespace

IdentCon::IdentCon(TIdentd& owner, std::unique_ptr<TcpSocket> socket, int lifetimeMs)
    : Owner(owner), socket_(std::move(socket))
{
    socket_->SetDispatcher(&owner.dispatcher_);
    socket_->SetCallback(&IdentCon::OnSocketEvent, this);
    lifeTimer_.setSingleShot(true);
    lifeTimer_.setInterval(lifetimeMs);
    QObject::connect(&lifeTimer_, &QTimer::timeout, [this] { Close(); });
    lifeTimer_.start();
    // Closing at once would leave this object in the list: Adopt has not stored it yet, so Remove
    // would not find it. The zero timer waits for the event loop, and with lifeTimer_ as its
    // context it lapses if the connection is destroyed first.
    if (!Receive())
        QTimer::singleShot(0, &lifeTimer_, [this] { Close(); });
}

IdentCon::~IdentCon() = default;

void IdentCon::Close()
{
    lifeTimer_.stop();
    Silence(*socket_);
    // Remove finds nothing the second time, so closing twice hands the object over only once.
    Owner.Remove(*this);
}

void IdentCon::OnSocketEvent(Socket*, SocketEvent event, std::intptr_t value, void* user)
{
    auto* self = static_cast<IdentCon*>(user);
    switch (event) {
    case SocketEvent::Received:
        if (value > 0)
            self->OnData(static_cast<int>(value));
        else
            self->Close();
        break;
    case SocketEvent::Closed:
    case SocketEvent::Failed:
        self->Close();
        break;
    default:
        break;
    }
}

void IdentCon::OnData(int count)
{
    std::string_view chunk(buffer_.data(), static_cast<std::size_t>(count));
    chunk = chunk.substr(0, chunk.find('\0'));
    std::size_t end = chunk.find('\r');
    if (end == std::string_view::npos)
        end = chunk.find('\n');
    const bool complete = end != std::string_view::npos;
    Pending.append(chunk.substr(0, end));
    // Measured over all chunks of the request, so a line without an end cannot grow past the
    // limit.
    if (Pending.size() > TIdentd::kMaxRequest) {
        Close();
        return;
    }
    if (complete)
        Answer();
    // A peer that asks and never reads the replies is let go.
    if (socket_->Unsent() > TIdentd::kMaxUnsentReply || !Receive())
        Close();
}

void IdentCon::Answer()
{
    long local = 0;
    long remote = 0;
    std::string user;
    // The range is checked while the values are still long; cast first, 65649 would pass for port
    // 113.
    if (ReadPortPair(Pending, local, remote) && IsPort(local) && IsPort(remote)) {
        std::uint32_t asking = 0;
        if (ParseAddress(socket_->PeerAddress(), asking))
            user = Owner.FindUser(static_cast<std::uint16_t>(local), asking, static_cast<std::uint16_t>(remote));
    }
    // A bad port pair, an unreadable peer address and an unknown connection all leave user empty
    // and get the same reply.
    if (!user.empty())
        SendFormattedAsync(*socket_, "%s : USERID : UNIX : %s\r\n", Pending, user);
    else
        SendFormattedAsync(*socket_, "%s : ERROR : NO-USER\r\n", Pending);
    // Emptied so that a further request on this connection does not run on from this one.
    Pending.clear();
}

bool IdentCon::Receive()
{
    return socket_->Recv(buffer_.data(), static_cast<int>(buffer_.size()) - 1);
}

TIdentd::TIdentd(IODispatcher& dispatcher, std::uint16_t port, int lifetimeMs)
    : dispatcher_(dispatcher), port_(port), lifetimeMs_(lifetimeMs)
{
}

TIdentd::~TIdentd() = default;

void TIdentd::AddUser(std::uint16_t localPort, std::string_view userName, std::uint32_t remoteAddress,
                      std::uint16_t remotePort)
{
    Registrations.push_back(Registration{std::string(userName), localPort, remoteAddress, remotePort});
    // After a failed Listen the pointer is still null, so the next AddUser tries again.
    if (!ListenSocket)
        Listen();
}

void TIdentd::RemoveUser(std::uint16_t localPort)
{
    // Only the first registration with this port goes; two for one port need two calls.
    const auto it = std::find_if(Registrations.begin(), Registrations.end(),
                                 [localPort](const Registration& r) { return r.localPort == localPort; });
    if (it != Registrations.end())
        Registrations.erase(it);
    if (Registrations.empty())
        StopListening();
}

std::string TIdentd::FindUser(std::uint16_t localPort) const
{
    for (const Registration& r : Registrations)
        if (r.localPort == localPort)
            return r.userName;
    return {};
}

std::string TIdentd::FindUser(std::uint16_t localPort, std::uint32_t askingAddress, std::uint16_t remotePort) const
{
    // The far end's address and port must match too, so a host learns only about connections that
    // go to itself.
    for (const Registration& r : Registrations)
        if (r.localPort == localPort && r.remoteAddress == askingAddress && r.remotePort == remotePort)
            return r.userName;
    return {};
}

void TIdentd::Listen()
{
    auto socket = std::make_unique<TcpSocket>();
    socket->SetDispatcher(&dispatcher_);
    socket->SetCallback(&TIdentd::OnAccept, this);
    // Kept only if each step works; otherwise the socket is destroyed on return and nothing
    // listens.
    if (socket->IsValid() && socket->Bind(port_) && socket->Listen(kBacklog))
        ListenSocket = std::move(socket);
}

void TIdentd::OnAccept(Socket*, SocketEvent event, std::intptr_t value, void* user)
{
    if (event != SocketEvent::Accepted)
        return;
    // The event carries the new socket as a pointer in value. It is owned from here on, so an
    // early return in Adopt deletes it.
    static_cast<TIdentd*>(user)->Adopt(std::unique_ptr<TcpSocket>(reinterpret_cast<TcpSocket*>(value)));
}

void TIdentd::Adopt(std::unique_ptr<TcpSocket> socket)
{
    if (!socket->IsValid() || Connections.size() >= kMaxConnections)
        return;
    Connections.push_back(std::make_unique<IdentCon>(*this, std::move(socket), lifetimeMs_));
}

void TIdentd::Remove(IdentCon& connection)
{
    const auto it = std::find_if(Connections.begin(), Connections.end(),
                                 [&connection](const auto& c) { return c.get() == &connection; });
    if (it == Connections.end())
        return;
    // Moved out before the erase, which would otherwise destroy a connection whose Close is still
    // running.
    closed_.Add(std::move(*it));
    Connections.erase(it);
}

void TIdentd::StopListening()
{
    if (!ListenSocket)
        return;
    Silence(*ListenSocket);
    retiredSockets_.Add(std::move(ListenSocket));
}
