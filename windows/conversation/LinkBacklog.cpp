/*
 * Asks the kernel through FIONREAD how many received bytes are unread, consuming none; a failed
 * query counts as false.
 */
#include "windows/conversation/LinkBacklog.h"

#include "platform/socket/TcpSocket.h"
#include "session/ServerConnection.h"

#include <sys/ioctl.h>

bool LinkHasBytesWaiting(const ServerConnection& connection)
{
    const TcpSocket* socket = connection.GetSocket();
    int waiting = 0;
    return socket && socket->Handle() >= 0 && ::ioctl(socket->Handle(), FIONREAD, &waiting) == 0 && waiting > 0;
}
