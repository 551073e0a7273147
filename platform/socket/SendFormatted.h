// Formats one or more protocol lines (see LineFormat.h) and sends them.
#pragma once

#include "platform/socket/LineFormat.h"
#include "platform/socket/Socket.h"

// Written at once (Socket::SendNow); true when every byte was taken.
template <typename... Args>
bool SendFormatted(Socket& socket, std::type_identity_t<LineFormat<Args...>> format, const Args&... args)
{
    const std::string line = FormatLine<Args...>(format, args...);
    return socket.SendNow(line.data(), static_cast<int>(line.size()));
}

// Queued (Socket::Send).
template <typename... Args>
bool SendFormattedAsync(Socket& socket, std::type_identity_t<LineFormat<Args...>> format, const Args&... args)
{
    const std::string line = FormatLine<Args...>(format, args...);
    return socket.Send(line.data(), static_cast<int>(line.size()));
}
