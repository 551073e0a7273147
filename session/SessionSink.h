// What a connection does outside itself: printing, the server window's
// controls, the channel windows and the main window. The server window
// implements it.
#pragma once

#include "irc/IrcEvent.h"
#include "lists/SoundsMgr.h"

#include <optional>
#include <string_view>

class ChanListTarget;
class ConversationTarget;
class TServer;

class SessionSink {
public:
    virtual ~SessionSink() = default;

    // The server window's own add-message operation (filters, log, view).
    virtual void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                            bool noFilter) = 0;
    // The connection's current window; the label only where windows show one.
    virtual void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) = 0;
    // Straight into the server window's view: not filtered, not logged.
    virtual void AddViewRow(std::string_view text, TIRCEvent kind) = 0;
    virtual void SetInputText(std::string_view text) = 0;
    // The window caption and the window-bar button's caption.
    virtual void SetCaptions(std::string_view caption, std::string_view buttonCaption) = 0;
    // Every received line, for the raw-messages window.
    virtual void RawLine(std::string_view line) = 0;
    virtual void MarkChannelsParted() = 0;
    // Closes the channel windows without sending PART.
    virtual void CloseChannelWindows() = 0;
    // Empties the connection's channel-list window.
    virtual void ClearChannelList() = 0;
    virtual void UpdateStatusPanels() = 0;
    // Binds the favourites window to the server (creating it when closed)
    // and brings it to the front.
    virtual void ShowFavourites(std::string_view serverHost) = 0;
    virtual void PlaySound(SoundEvent slot) = 0;

    // The rest do nothing by default, for sinks without the windows that
    // carry them.

    // Whether the connection's current window is the server window itself.
    virtual bool CurrentIsServerWindow() const { return true; }
    // A private message arrived: the main frame's tray blink or flash.
    virtual void RequestAttention() {}
    // The main frame's /DNS look-up of a host name or address, answered in
    // the connection's current window.
    virtual void LookupHost(std::string_view /*host*/) {}
    // A new server window with its own copy of the settings (/NSERVER).
    virtual void OpenServerWindow(const TServer& /*settings*/) {}
    // Offers a file to a nick; an empty file name lets the user choose.
    virtual void DccSendFiles(std::string_view /*nick*/, std::string_view /*file*/) {}
    // Empties the server window's message view (/CLEAR there).
    virtual void ClearView() {}
    // The connection's channel-list window; null when there is none.
    virtual ChanListTarget* ChannelListWindow() { return nullptr; }
    // The user's command named an open window: it comes to the front with the keyboard.
    virtual void BringForward(ConversationTarget& /*window*/) {}
    // The server or Velko refused a join of the channel.
    virtual void JoinRefused(std::string_view /*channel*/) {}
};
