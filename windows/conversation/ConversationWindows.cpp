/*
 * Registers factories that make a new channel or query window at each call and return it as the
 * common base type, without looking for an existing one.
 */
#include "windows/conversation/ConversationWindows.h"

#include "windows/conversation/ChanWin.h"
#include "windows/conversation/QueryWin.h"
#include "windows/ToolWindows.h"

void RegisterConversationWindows()
{
    WindowRegistry& windows = RegisteredWindows();
    windows.channelWindow = [](TServerWin& server, std::string_view channel) -> TConversationWin* {
        return new TChanWin(server, channel);
    };
    windows.queryWindow = [](TServerWin& server, std::string_view nick) -> TConversationWin* {
        return new TQueryWin(server, nick);
    };
}
