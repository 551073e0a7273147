// The connection's channel-list window, filled from the replies to LIST.
#pragma once

#include <cstdint>
#include <string_view>

class ChanListTarget {
public:
    virtual ~ChanListTarget() = default;

    virtual void BeginList() = 0;
    virtual void AddEntry(std::string_view channel, std::int64_t users, std::string_view topic) = 0;
    virtual void EndList() = 0;
};
