// The line a channel window shows for another user's QUIT, made once for
// the QUIT and completed with each window's channel name, with its form
// without formatting codes beside it.
#pragma once

#include <string>
#include <string_view>

class HostMask;

class QuitLine {
public:
    QuitLine(const HostMask& user, std::string_view reason);

    std::string_view Reason() const { return reason_; }
    // "nick (user@host) has quit #channel (reason)".
    std::string Text(std::string_view channel) const;
    // Text(channel) without its formatting codes.
    std::string Stripped(std::string_view channel) const;

private:
    std::string reason_;
    std::string head_;  // up to the channel name
    std::string tail_;  // after it
    std::string strippedHead_;
    std::string strippedTail_;
};
