// Windows filed under a name (ASCII letters folded), so that a look-up does
// not grow with the number of windows. A name may hold several windows, in
// the order they were filed; a window that has gone counts as none.
#pragma once

#include "platform/Text.h"

#include <QPointer>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

template <typename Window>
class FiledWindows {
public:
    using Entry = QPointer<Window>;

    void File(Window* window, std::string name) { byName_[std::move(name)].emplace_back(window); }

    // Takes the window out from under the name, and with it the gone ones
    // there; true when it was filed there.
    bool Unfile(const Window* window, std::string_view name)
    {
        const auto filed = byName_.find(name);
        if (filed == byName_.end())
            return false;
        bool found = false;
        std::erase_if(filed->second, [&](const Entry& entry) {
            found = found || entry == window;
            return entry.isNull() || entry == window;
        });
        if (filed->second.empty())
            byName_.erase(filed);
        return found;
    }

    bool Holds(const Window* window, std::string_view name) const
    {
        const auto filed = byName_.find(name);
        return filed != byName_.end() && std::find(filed->second.begin(), filed->second.end(), window) != filed->second.end();
    }

    // The first window under the name that accept takes.
    template <typename Accept>
    Window* Find(std::string_view name, Accept accept) const
    {
        const auto filed = byName_.find(name);
        if (filed == byName_.end())
            return nullptr;
        for (const Entry& window : filed->second)
            if (window && accept(*window))
                return window;
        return nullptr;
    }

    // The windows under the name now, in filing order.
    std::vector<Entry> Under(std::string_view name) const
    {
        std::vector<Entry> windows;
        if (const auto filed = byName_.find(name); filed != byName_.end())
            std::copy_if(filed->second.begin(), filed->second.end(), std::back_inserter(windows),
                         [](const Entry& entry) { return !entry.isNull(); });
        return windows;
    }

    void DropGone()
    {
        for (auto filed = byName_.begin(); filed != byName_.end();) {
            std::erase_if(filed->second, [](const Entry& entry) { return entry.isNull(); });
            filed = filed->second.empty() ? byName_.erase(filed) : std::next(filed);
        }
    }

private:
    std::unordered_map<std::string, std::vector<Entry>, NoCaseHash, NoCaseEqual> byName_;
};
