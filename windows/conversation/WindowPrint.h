// The print path a server, channel and query window share: the URL
// catcher sees the line, the message filters may change or drop it,
// colours are stripped when the settings say so, and the line goes to the
// view and the log; an inactive window's button takes the colour of news.
#pragma once

#include "irc/IrcEvent.h"
#include "lists/FilterWindow.h"

#include <optional>
#include <string_view>

class Logger;
class MySpeedButton;
class TIRCList;
class TMainWin;

struct PrintTarget {
    TMainWin& frame;
    TIRCList& view;
    Logger& log;
    MySpeedButton* button;  // null: no window button yet
    bool active;            // the window is the frame's active one
    bool keepGreen;         // a conversation keeps a green caption on lesser news
};

// False when a filter dropped the line. stripped, when given, is text
// without its formatting codes (StripFormatting), made once by a caller
// that prints the same words in many windows.
bool PrintLine(const PrintTarget& target, const FilterWindow& window, std::optional<std::string_view> nick,
               std::string_view text, TIRCEvent kind, bool noFilter,
               std::optional<std::string_view> stripped = std::nullopt);
