// Small pieces the CTCP handling shares.
#pragma once

#include "irc/HostMask.h"
#include "lists/IgnoreMgr.h"
#include "settings/Prefs.h"

#include <string>
#include <string_view>

// The body between its two 0x01 bytes.
inline std::string Ctcp(std::string_view body)
{
    std::string request(1, '\x01');
    request += body;
    request += '\x01';
    return request;
}

inline bool IsIgnored(const HostMask& sender, std::string& text, std::uint32_t bit)
{
    return Preferences.GetIgnore().IsIgnored(sender, text, bit);
}
