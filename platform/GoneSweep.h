// When a list that keeps entries for things that went away drops them: once
// it has doubled since its last sweep, so that a sweep costs no more than
// the additions before it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

class GoneSweep {
public:
    // Drops from the list what gone says has gone, when a sweep is due;
    // true when it swept.
    template <typename T, typename Gone>
    bool SweepIfDue(std::vector<T>& list, Gone gone)
    {
        if (list.size() < sweepAt_)
            return false;
        std::erase_if(list, gone);
        sweepAt_ = std::max(kFirstSweep, list.size() * 2);
        return true;
    }
    // The next call sweeps whatever the list's size.
    void DueNow() { sweepAt_ = 0; }

private:
    static constexpr std::size_t kFirstSweep = 16;
    std::size_t sweepAt_ = kFirstSweep;
};
