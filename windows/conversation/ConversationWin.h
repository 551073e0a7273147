// A channel or query window as the server window and the frame print into
// it. The channel and query windows implement it.
#pragma once

#include "irc/IrcEvent.h"
#include "windows/FrameChild.h"

#include <optional>
#include <string>
#include <string_view>

class ConversationTarget;
class TIRCEdit;

class TConversationWin : public TFrameChild {
    Q_OBJECT

public:
    using TFrameChild::TFrameChild;

    // The window's add-message operation: URL catcher, filters unless
    // noFilter, colour stripping, row, log line, button colour, and for a
    // query window the sound unless noSound (a channel window has none).
    virtual void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                            bool noFilter, bool noSound) = 0;
    // The name a line shown elsewhere is labelled with: the channel name,
    // or "Query".
    virtual std::string SourceLabel() const = 0;
    // What the connection knows of the window (its model).
    virtual ConversationTarget* Target() = 0;
    // Called once it is in the frame, shown or waiting behind; a window
    // that opens as it is first shown does nothing more here.
    virtual void Open() {}
    // Its input line, made now if need be; null for a window without one.
    virtual TIRCEdit* InputLine() { return nullptr; }
};
