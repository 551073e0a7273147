// What a channel model tells the window that views it. The nick list
// itself is the model's NickList (a Qt list model); everything else comes
// through here. Every call but AddMessage has a default, which does
// nothing or falls back on AddMessage.
#pragma once

#include "irc/IrcEvent.h"

#include <optional>
#include <string_view>

class ChannelView {
public:
    virtual ~ChannelView() = default;

    // The window's print operation: URL catcher, filters unless noFilter,
    // colour stripping, view row, log line, button caption colour.
    virtual void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                            bool noFilter) = 0;
    // The same, stripped being text without its formatting codes, made once
    // for words that reach many windows.
    virtual void AddMessageWithStripped(std::optional<std::string_view> nick, std::string_view text,
                                        std::string_view /*stripped*/, TIRCEvent kind, bool noFilter)
    {
        AddMessage(nick, text, kind, noFilter);
    }
    // Grey input line (the channel was left or the own nick kicked) or not.
    virtual void InputDisabledChanged(bool /*disabled*/) {}
    // The mode bits changed: set each mode button from Data.Modes.
    virtual void ModesChanged() {}
    // The own nick or its status may have changed: OwnStatusIcon and the
    // connection's nick.
    virtual void OwnStatusChanged() {}
    // The topic bar's text; its hint is the text without formatting.
    virtual void TopicChanged(std::string_view /*topic*/) {}
    // The label above the nick list.
    virtual void StatsChanged(std::string_view /*label*/) {}
    // Close the window without sending PART. The window calls
    // ChannelModel::WindowClosing from its close and frees the model later.
    virtual void CloseRequested() {}
    virtual void ClearView() {}
};
