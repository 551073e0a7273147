/*
 * Remembers which input line a /JOIN was typed in, so that the new channel window can take over
 * what is being typed there. CommandEntered stores one Ask per command with the channels still to
 * come. TakeClaim removes a channel from it and hands out a Claim sharing that Ask; JoinRefused
 * removes the channel without a claim. The holder of a Claim asks TypedIn for the source line, and
 * End cancels the Ask for all its claims. The list of asks is shared by all server windows and is
 * pruned whenever it is used.
 */
#include "windows/conversation/TypingHandOver.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/commands/CommandInterpreter.h"
#include "session/targets/ConnectionWindows.h"
#include "windows/FrameChild.h"
#include "windows/MySpeedButton.h"
#include "windows/conversation/IRCEdit.h"
#include "windows/conversation/ServerWin.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

// Shared by the list and by each Claim made from it. The QPointers turn null when a widget is
// destroyed, which ends the ask as well.
struct TypingHandOver::Ask {
    QPointer<TServerWin> server;
    QPointer<TIRCEdit> input;
    std::vector<std::string> channels;  // not yet made
    std::chrono::steady_clock::time_point until;
    bool ended = false;

    bool Lasts(std::chrono::steady_clock::time_point now) const { return !ended && server && input && now < until; }
};

namespace {

using TypingHandOver::Ask;

TypingHandOver::Clock& CurrentClock()
{
    static TypingHandOver::Clock clock;
    return clock;
}

std::chrono::steady_clock::time_point Now()
{
    const TypingHandOver::Clock& clock = CurrentClock();
    return clock ? clock() : std::chrono::steady_clock::now();
}

std::vector<std::shared_ptr<Ask>>& Asks()
{
    static std::vector<std::shared_ptr<Ask>> asks;
    return asks;
}

// The asks that still last, with their channels still to come.
std::vector<std::shared_ptr<Ask>>& LiveAsks()
{
    // An ask whose last channel was taken leaves the list here, but a Claim that holds it can
    // still use it until it runs out.
    const auto now = Now();
    std::erase_if(Asks(), [&](const std::shared_ptr<Ask>& ask) { return !ask->Lasts(now) || ask->channels.empty(); });
    return Asks();
}

TServerWin* ServerOf(const QWidget& input)
{
    // Starts at the input line itself and goes up; the nearest frame child decides which server
    // window it belongs to.
    for (const QWidget* w = &input; w; w = w->parentWidget())
        if (const auto* child = qobject_cast<const TFrameChild*>(w))
            return child->ServerWindow();
    return nullptr;
}

// Whether the command will be refused before it is sent.
bool Refused(ConnectionContext& connection)
{
    return !connection.Session().Flags.IsSet(SESSION_REGISTERED) && !connection.Queue().UserRegistering();
}

// The channel's entry in a live ask of the server window, or none.
std::pair<std::shared_ptr<Ask>, std::vector<std::string>::iterator> Find(const TServerWin& server,
                                                                         std::string_view channel)
{
    for (const std::shared_ptr<Ask>& ask : LiveAsks()) {
        if (ask->server.data() != &server)
            continue;
        auto it = std::find_if(ask->channels.begin(), ask->channels.end(),
                               [&](const std::string& name) { return EqualsNoCase(name, channel); });
        if (it != ask->channels.end())
            return {ask, it};
    }
    return {nullptr, {}};
}

}  // namespace

void TypingHandOver::SetClock(Clock clock)
{
    CurrentClock() = std::move(clock);
}

TIRCEdit* TypingHandOver::Claim::TypedIn() const
{
    // Lasts() has made sure the input exists, so having no focus widget at all can't pass as a
    // match.
    if (!ask_ || !ask_->Lasts(Now()) || QApplication::focusWidget() != ask_->input.data())
        return nullptr;
    return ask_->input;
}

void TypingHandOver::Claim::End() const
{
    // The flag is in the shared Ask, so claims already handed out to sibling windows end too.
    if (ask_)
        ask_->ended = true;
}

void TypingHandOver::CommandEntered(TIRCEdit& input, std::string_view command)
{
    TServerWin* server = ServerOf(input);
    // Split as the command itself will be.
    CommandInterpreter::CommandArgs words;
    CommandInterpreter::SplitWords(command, words);
    if (!server || words.size() < 2 || words[1].empty() || !EqualsNoCase(words[0], "JOIN")
        || Refused(server->Connection()))
        return;
    auto ask = std::make_shared<Ask>();
    ask->server = server;
    ask->input = &input;
    // The end is exclusive: exactly 5000 ms later the ask no longer lasts.
    ask->until = Now() + kClaimTime;
    const ConnectionWindows& windows = server->Connection().Windows();
    for (std::string_view rest = words[1]; !rest.empty();) {
        // Takes the name up to the next comma; the step below drops it with its comma. "#a,,#b"
        // gives "#a", an empty name that is skipped, then "#b", where min() stops at the end
        // because no comma follows.
        const std::string_view channel = rest.substr(0, rest.find(','));
        // An open window comes forward from the command itself.
        if (!channel.empty() && !windows.FindChanWin(channel))
            ask->channels.emplace_back(channel);
        rest.remove_prefix(std::min(rest.size(), channel.size() + 1));
    }
    if (!ask->channels.empty())
        LiveAsks().push_back(std::move(ask));
}

TypingHandOver::Claim TypingHandOver::TakeClaim(const TServerWin& server, std::string_view channel)
{
    auto [ask, entry] = Find(server, channel);
    if (!ask)
        return {};
    // Must come before the move, which leaves ask null. Only this channel's entry goes; the others
    // of the same command stay claimable.
    ask->channels.erase(entry);
    return Claim(std::move(ask));
}

void TypingHandOver::JoinRefused(const TServerWin& server, std::string_view channel)
{
    if (const auto [ask, entry] = Find(server, channel); ask)
        ask->channels.erase(entry);
}

void TypingHandOver::MoveTyping(TIRCEdit& from, TIRCEdit& to)
{
    // Text already in the target is never overwritten.
    if (&from == &to || from.text().isEmpty() || !to.text().isEmpty())
        return;
    const int caret = from.cursorPosition();
    to.setText(from.text());
    // Set after the text, because setText moves the caret.
    to.setCursorPosition(caret);
    from.Clear();
}
