// Windows the user asks for in an input line (/JOIN, /QUERY) come to the
// front and take the keyboard, maybe while the user is typing the next line.
// Such a window takes that line, caret included, the first time it gets the
// keyboard: typing goes on in it where it was, and no line is split between
// two windows. Windows opened by others take nothing.
#pragma once

#include <string_view>

class QWidget;
class TServerWin;

namespace TypingHandOver {

// Asks kept at most; an older one is forgotten (a join the server refused).
inline constexpr int kMaxAsks = 8;

// The user entered the command line (without its "/") in the input line.
void CommandEntered(const QWidget& input, std::string_view command);
// Whether the user asked for the window of the channel or nick that the
// server window is making now; the ask is used up.
bool TakeAsk(const TServerWin& server, std::string_view target);

}  // namespace TypingHandOver
