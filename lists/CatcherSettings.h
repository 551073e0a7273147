// What the URL catcher needs of the preferences: their switch and the one
// way links open. The preferences implement it.
#pragma once

#include <string_view>

class CatcherSettings {
public:
    virtual bool GetURLCatcherEnable() const = 0;
    virtual void OpenURL(std::string_view url) const = 0;

protected:
    ~CatcherSettings() = default;
};
