#include "session/ServerConnection.h"

#include "session/socket/TcpSocket.h"
#include "settings/LogBatch.h"

#include <algorithm>
#include <cstring>

void ServerConnection::ReadLines()
{
    // The log lines of this pass are written together as it ends.
    const LogBatch logBatch;
    const std::uint64_t generation = socketGeneration_;
    char* const data = RecvBuffer.data();
    int start = 0;
    while (start < RecvCount) {
        const int available = RecvCount - start;
        if (skippingLongLine_) {
            const auto* lf = static_cast<const char*>(std::memchr(data + start, '\n', static_cast<std::size_t>(available)));
            if (!lf) {
                start = RecvCount;
                break;
            }
            start = static_cast<int>(lf - data) + 1;
            skippingLongLine_ = false;
            continue;
        }
        const int examined = std::min(available, kMaxLine);
        const auto* lf = static_cast<const char*>(std::memchr(data + start, '\n', static_cast<std::size_t>(examined)));
        if (!lf) {
            if (available < kMaxLine)
                break;
            // Too long to be a line: never delivered, dropped up to its LF
            // while the lines behind it still arrive.
            skippingLongLine_ = true;
            start += kMaxLine;
            continue;
        }
        std::array<char, kMaxLine> copy;
        std::size_t length = static_cast<std::size_t>(lf - (data + start));
        std::memcpy(copy.data(), data + start, length);
        start = static_cast<int>(lf - data) + 1;
        if (length > 0 && copy[length - 1] == '\r')
            --length;
        std::string_view line(copy.data(), length);
        HandleLine(line.substr(0, line.find('\0')));
        // A handler may have replaced the socket (a server change): its bytes are gone.
        if (generation != socketGeneration_)
            return;
    }
    RecvCount -= start;
    if (start > 0 && RecvCount > 0)
        std::memmove(data, data + start, static_cast<std::size_t>(RecvCount));
    Socket->Recv(data + RecvCount, kRecvBufferSize - RecvCount);
}
