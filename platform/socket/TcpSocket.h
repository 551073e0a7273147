// An IPv4 TCP socket.
#pragma once

#include "platform/socket/Socket.h"

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <string_view>

class TcpSocket : public Socket {
public:
    TcpSocket();
    // Adopts an accepted connection's handle.
    explicit TcpSocket(int handle);

    using Socket::Connect;
    // address in network order, port in host order.
    bool Connect(std::uint32_t address, std::uint16_t port);
    // Binds to any local address and the port (0: any port), with
    // SO_REUSEADDR, and switches lingering off.
    bool Bind(std::uint16_t port);
    // The local port in host order, 0 when there is none.
    std::uint16_t LocalPort() const;

    TcpSocket* Accept(int& error) override;
    std::string PeerAddress() const override;
    std::string LocalAddress() const override;
    bool SetAddress(std::string_view dotted) override;

private:
    sockaddr_in address_{};
};
