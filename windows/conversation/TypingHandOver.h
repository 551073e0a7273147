// A channel the user joins from an input line comes forward when the server
// answers, maybe while the user is typing the next line. For a few seconds
// the join claims that line: if the keyboard is still in the input line the
// command was typed in when the window comes forward, the window takes its
// text, caret included. Typing anywhere else stays where it is, and a claim
// that was not used this way is gone. The windows of one /JOIN share one
// claim: the one that comes forward takes the text.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class TIRCEdit;
class TServerWin;

namespace TypingHandOver {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// How long a join's claim lasts.
inline constexpr std::chrono::milliseconds kClaimTime{5000};

// Null puts back the steady clock.
void SetClock(Clock clock);

struct Ask;

// The claim a window came with; empty when none.
class Claim {
public:
    Claim() = default;
    explicit Claim(std::shared_ptr<Ask> ask) : ask_(std::move(ask)) {}

    // The input line the command was typed in, while the claim lasts and the
    // keyboard is still there; else null.
    TIRCEdit* TypedIn() const;
    // Ends it for every window of its command.
    void End() const;

private:
    std::shared_ptr<Ask> ask_;
};

// The user entered the command line (without its "/") in the input line.
void CommandEntered(TIRCEdit& input, std::string_view command);
// The claim of the channel whose window the server window is making now;
// that channel's part of it is used up.
Claim TakeClaim(const TServerWin& server, std::string_view channel);
// The join of the channel was refused: its claim ends.
void JoinRefused(const TServerWin& server, std::string_view channel);
// The text and caret of `from` move into `to`, when that is empty.
void MoveTyping(TIRCEdit& from, TIRCEdit& to);

}  // namespace TypingHandOver
