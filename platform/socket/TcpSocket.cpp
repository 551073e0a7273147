/*
 * Supplies the IPv4 TCP side of the Socket base class: handles are made or adopted here, bound,
 * accepted and asked for their addresses. An outgoing connect fills address_ and passes it to the
 * base, which reports the result later through the callback. Local and peer addresses are not
 * taken from that field but asked of the kernel on each call.
 */
#include "platform/socket/TcpSocket.h"

#include "platform/Address.h"

#include <cerrno>

namespace {

// The local address, or false when the socket has none (unbound or invalid).
bool LocalName(int handle, sockaddr_in& name)
{
    socklen_t length = sizeof name;
    // An unbound TCP socket also gets a successful answer, but with port 0, so the port decides
    // whether there is an address.
    return getsockname(handle, reinterpret_cast<sockaddr*>(&name), &length) == 0 && name.sin_port != 0;
}

}  // namespace

TcpSocket::TcpSocket() : Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)
{
    address_.sin_family = AF_INET;
}

TcpSocket::TcpSocket(int handle) : Socket(handle)
{
    address_.sin_family = AF_INET;
}

bool TcpSocket::Connect(std::uint32_t address, std::uint16_t port)
{
    address_.sin_port = htons(port);
    address_.sin_addr.s_addr = address;
    return Socket::Connect(reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
}

bool TcpSocket::Bind(std::uint16_t port)
{
    const int reuse = 1;
    // Has to come before bind: it lets a port be taken again while old connections on it are still
    // in TIME_WAIT.
    setsockopt(Handle(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool bound = bind(Handle(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    // Off means a normal close; l_onoff = 1 with l_linger = 0 would reset.
    const linger off{0, 0};
    setsockopt(Handle(), SOL_SOCKET, SO_LINGER, &off, sizeof off);
    return bound;
}

std::uint16_t TcpSocket::LocalPort() const
{
    sockaddr_in name{};
    return LocalName(Handle(), name) ? ntohs(name.sin_port) : 0;
}

TcpSocket* TcpSocket::Accept(int& error)
{
    // Close-on-exec is set in the same step as the accept, so a program started meanwhile cannot
    // inherit the handle.
    const int handle = accept4(Handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (handle < 0) {
        error = errno;
        return nullptr;
    }
    return new TcpSocket(handle);
}

std::string TcpSocket::PeerAddress() const
{
    sockaddr_in name{};
    socklen_t length = sizeof name;
    if (getpeername(Handle(), reinterpret_cast<sockaddr*>(&name), &length) != 0)
        return "ERROR";
    return AddressToString(name.sin_addr.s_addr);
}

std::string TcpSocket::LocalAddress() const
{
    sockaddr_in name{};
    return LocalName(Handle(), name) ? AddressToString(name.sin_addr.s_addr) : "ERROR";
}

bool TcpSocket::SetAddress(std::string_view dotted)
{
    // Parsed into a local first, so a text that does not convert leaves the stored address as it
    // was.
    std::uint32_t address = 0;
    if (!ParseAddress(dotted, address))
        return false;
    address_.sin_addr.s_addr = address;
    return true;
}
