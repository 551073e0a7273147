#include "windows/conversation/TypingHandOver.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/commands/CommandInterpreter.h"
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
    // Split as the command itself will be.
    CommandInterpreter::CommandArgs words;
    CommandInterpreter::SplitWords(command, words);
    if (!server || words.size() < 2 || words[1].empty())
        return;
    const std::string_view word = words[0];
    const std::string_view target = words[1];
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
