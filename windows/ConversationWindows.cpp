/*
 * Registers the makers of channel and query windows, so that whoever opens one through the
 * registry needs only the conversation base class, not these two.
 */
#include "windows/ConversationWindows.h"

#include "windows/ChanWin.h"
#include "windows/QueryWin.h"
#include "windows/ToolWindows.h"

void RegisterConversationWindows()
{
    LaterWindows& windows = RegisteredWindows();
    windows.channelWindow = [](TServerWin& server, std::string_view channel) -> TConversationWin* {
        return new TChanWin(server, channel);
    };
    windows.queryWindow = [](TServerWin& server, std::string_view nick) -> TConversationWin* {
        return new TQueryWin(server, nick);
    };
}
