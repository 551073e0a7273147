// What a socket reports to its owner's callback.
#pragma once

#include <cstdint>

// The value passed with each event is given beside it.
enum class SocketEvent : std::uint8_t {
    Closed = 0,       // Socket::Close; 0
    Failed = 1,       // an operation failed; the errno value
    Received = 2,     // a receive completed; the byte count, 0 when the peer closed
    AllSent = 3,      // everything in the send buffer is written; 0
    Accepted = 5,     // a listening socket accepted; the new TcpSocket* as intptr_t, owned by the callback
    ConnectDone = 6,  // a connect attempt finished; 0 when connected, else the errno value
};
