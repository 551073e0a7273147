#include "platform/socket/SocketClosing.h"

#include "platform/socket/Socket.h"

#include <sys/socket.h>

namespace {

// Enough for what a server sends between the last read and the close.
constexpr int kDrainChunks = 64;

}  // namespace

void Silence(Socket& socket)
{
    socket.SetCallback(nullptr, nullptr);
    socket.Close();
}

void DrainAndShutDown(Socket& socket)
{
    if (!socket.IsValid())
        return;
    char scratch[4096];
    for (int i = 0; i < kDrainChunks; ++i)
        if (recv(socket.Handle(), scratch, sizeof scratch, MSG_DONTWAIT) <= 0)
            break;
    shutdown(socket.Handle(), SHUT_WR);
}
