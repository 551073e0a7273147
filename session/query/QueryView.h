// What a query session tells the window that views it. Every call but
// AddMessage has a default that does nothing.
#pragma once

#include "irc/IrcEvent.h"

#include <optional>
#include <string_view>

class QueryView {
public:
    virtual ~QueryView() = default;

    // The window's print operation; unless noSound, a line of kind
    // EvMessage, EvDCCChat or EvAction plays the query sound.
    virtual void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                            bool noSound) = 0;
    // The peer's nick or user@host changed: caption and window button.
    virtual void PeerChanged() {}
    // The "DCC Chat" button goes down (a chat is connecting or up) or up.
    virtual void DccButtonChanged(bool /*down*/) {}
    // Close the window; the session asks from the event loop, never inside
    // a call that may still use the window.
    virtual void CloseRequested() {}
    // The user asked for the window: to the front, with the focus.
    virtual void ActivateRequested() {}
    virtual void ClearView() {}
};
