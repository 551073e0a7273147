#include "windows/conversation/TypingHandOver.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/targets/ConnectionWindows.h"
#include "windows/FrameChild.h"
#include "windows/MySpeedButton.h"
#include "windows/conversation/ServerWin.h"

#include <QPointer>

#include <algorithm>
#include <deque>
#include <string>

namespace {

struct Ask {
    QPointer<TServerWin> server;
    std::string target;
};

std::deque<Ask>& Asks()
{
    static std::deque<Ask> asks;
    return asks;
}

TServerWin* ServerOf(const QWidget& input)
{
    for (const QWidget* w = &input; w; w = w->parentWidget())
        if (const auto* child = qobject_cast<const TFrameChild*>(w))
            return child->ServerWindow();
    return nullptr;
}

// The words of a command line, blanks between them.
std::string_view Word(std::string_view line, int index)
{
    for (;;) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return {};
        line.remove_prefix(start);
        const std::string_view word = line.substr(0, line.find(' '));
        if (index-- == 0)
            return word;
        line.remove_prefix(word.size());
    }
}

void Remember(TServerWin& server, std::string_view target)
{
    std::deque<Ask>& asks = Asks();
    std::erase_if(asks, [](const Ask& ask) { return !ask.server; });
    while (asks.size() >= static_cast<std::size_t>(TypingHandOver::kMaxAsks))
        asks.pop_front();
    asks.push_back({&server, std::string(target)});
}

}  // namespace

void TypingHandOver::CommandEntered(const QWidget& input, std::string_view command)
{
    TServerWin* server = ServerOf(input);
    const std::string_view word = Word(command, 0);
    const std::string_view target = Word(command, 1);
    if (!server || target.empty())
        return;
    ConnectionWindows& windows = server->Connection().Windows();
    if (EqualsNoCase(word, "JOIN")) {
        for (std::string_view rest = target; !rest.empty();) {
            const std::string_view channel = rest.substr(0, rest.find(','));
            // A window that is there already does not come to the front.
            if (!channel.empty() && !windows.FindChanWin(channel))
                Remember(*server, channel);
            rest.remove_prefix(std::min(rest.size(), channel.size() + 1));
        }
    } else if (EqualsNoCase(word, "QUERY") && !windows.FindQueryWin(target, false, false)) {
        Remember(*server, target);
    }
}

bool TypingHandOver::TakeAsk(const TServerWin& server, std::string_view target)
{
    std::deque<Ask>& asks = Asks();
    for (auto it = asks.begin(); it != asks.end(); ++it) {
        if (it->server.data() == &server && EqualsNoCase(it->target, target)) {
            asks.erase(it);
            return true;
        }
    }
    return false;
}
