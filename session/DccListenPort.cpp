/*
 * Tries the configured ports in ascending order until one binds.
 */
#include "session/DccListenPort.h"

#include "platform/socket/TcpSocket.h"
#include "settings/Prefs.h"

#include <algorithm>
#include <cstdint>

bool BindDccListenPort(TcpSocket& socket, const TPrefs& prefs)
{
    constexpr std::uint32_t kLastPort = 65535;
    if (!prefs.GetDCCBindRange())
        return socket.Bind(0);
    // Port 0 would let the system choose outside the range.
    const std::uint32_t from = std::max<std::uint32_t>(1, prefs.GetPortRangeFrom());
    const std::uint32_t to = std::min(kLastPort, prefs.GetPortRangeTo());
    // 32 bits let port reach 65536 and end the loop.
    for (std::uint32_t port = from; port <= to; ++port)
        if (socket.Bind(static_cast<std::uint16_t>(port)))
            return true;
    return false;
}
