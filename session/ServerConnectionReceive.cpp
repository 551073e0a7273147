#include "session/ServerConnection.h"

#include "irc/IRCParser.h"
#include "platform/socket/TcpSocket.h"
#include "session/SessionSink.h"
#include "session/inbound/LineDispatcher.h"
#include "session/seams/ScriptEvents.h"
#include "settings/LogBatch.h"

#include <algorithm>
#include <cstring>

void ServerConnection::ReadLines()
{
    // The log lines of this pass are written together as it ends.
    const LogBatch logBatch;
    const std::uint64_t generation = socketGeneration_;
    // Each line is taken out before it is handled and the socket reads on
    // meanwhile, so lines that arrive inside a handler's nested loop are
    // handled there, once, and this pass goes on after them.
    KeepReceiving();
    char* const data = recvBuffer_.data();
    while (recvStart_ < recvCount_) {
        const int available = recvCount_ - recvStart_;
        if (skippingLongLine_) {
            const auto* lf = static_cast<const char*>(std::memchr(data + recvStart_, '\n', static_cast<std::size_t>(available)));
            if (!lf) {
                recvStart_ = recvCount_;
                break;
            }
            recvStart_ = static_cast<int>(lf - data) + 1;
            skippingLongLine_ = false;
            continue;
        }
        const int longest = data[recvStart_] == '@' ? kMaxTaggedLine : kMaxLine;
        const int examined = std::min(available, longest);
        const auto* lf = static_cast<const char*>(std::memchr(data + recvStart_, '\n', static_cast<std::size_t>(examined)));
        if (!lf) {
            if (available < longest)
                break;
            // Too long to be a line: never delivered, dropped up to its LF
            // while the lines behind it still arrive.
            skippingLongLine_ = true;
            recvStart_ += longest;
            continue;
        }
        std::array<char, kMaxTaggedLine> copy;
        std::size_t length = static_cast<std::size_t>(lf - (data + recvStart_));
        std::memcpy(copy.data(), data + recvStart_, length);
        recvStart_ = static_cast<int>(lf - data) + 1;
        if (length > 0 && copy[length - 1] == '\r')
            --length;
        // A full buffer stopped the reading; the line just taken made room.
        if (!socket_->State().IsSet(kSocketReceiving))
            KeepReceiving();
        PostRemainingLines();
        std::string_view line(copy.data(), length);
        HandleLine(line.substr(0, line.find('\0')));
        // A handler may have replaced the socket (a server change): its bytes are gone.
        if (generation != socketGeneration_)
            return;
    }
    KeepReceiving();
}

void ServerConnection::PostRemainingLines()
{
    if (remainingPosted_ || recvStart_ >= recvCount_)
        return;
    remainingPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            remainingPosted_ = false;
            const int available = recvCount_ - recvStart_;
            if (available > 0 && std::memchr(recvBuffer_.data() + recvStart_, '\n', static_cast<std::size_t>(available)))
                ReadLines();
        },
        Qt::QueuedConnection);
}

void ServerConnection::KeepReceiving()
{
    char* const data = recvBuffer_.data();
    // A pending receive is asked for again below: its place moves with the bytes.
    if (recvStart_ > 0) {
        recvCount_ -= recvStart_;
        if (recvCount_ > 0)
            std::memmove(data, data + recvStart_, static_cast<std::size_t>(recvCount_));
        recvStart_ = 0;
    }
    if (recvCount_ < kRecvBufferSize)
        socket_->Recv(data + recvCount_, kRecvBufferSize - recvCount_);
}

void ServerConnection::HandleLine(std::string_view line)
{
    sink_.RawLine(line);
    if (FireScriptEvent(SE_RAW, this, line) == 0)
        return;
    // Owned here for the whole of its handling: a nested pass parses into a
    // message of its own.
    const std::optional<IrcMessage> message = IRCParser::Parse(line, lastPrefix_);
    if (!message)
        return;
    lastPrefix_ = message->GetPrefix();
    if (!LineDispatcher::Dispatch(*message, *this))
        sink_.AddMessage(std::nullopt, WithoutTags(line), EvNormal, true);
}
