// The windows that the libraries above the frame make (options, lists, DCC,
// scripting, the conversation windows), registered before the frame is built. A menu item whose window has no factory is
// disabled; the frame holds each single-instance window by QPointer, so a
// window that frees itself on closing is made again on the next use.
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <string_view>

class DCCOfferDialogs;
class TConversationWin;
class TIRCList;
class TMainWin;
class TServerWin;

enum class ToolWindow { DCCTransfers, URLCatcher, Notifications, IgnoreList, ScriptingConsole, Options };

// Makes the window with owner as its parent; the DCC transfers window and
// the scripting console are frame children (TFrameChild) the frame shows
// in its area, the others top-level windows.
using ToolWindowFactory = std::function<QWidget*(QWidget* owner)>;

struct FavouritesWindowCalls {
    // Made bound to a server host, or to "" without a connection.
    std::function<QWidget*(QWidget* owner, std::string_view host)> create;
    std::function<void(QWidget* window, std::string_view host)> setServer;
};

// Hands an existing file to the DCC transfers window for sending to nick.
using DccSendFileCall = std::function<void(QWidget* dccWindow, TServerWin& server, std::string_view nick,
                                           const std::string& file)>;

// The modal buffer search on a view; the frame owns the results window.
using BufferSearchCall = std::function<void(TMainWin& frame, TIRCList& view)>;

// A channel window (name: the channel) or query window (name: the nick)
// of the server's connection; the server window shows it and owns it.
using ConversationFactory = std::function<TConversationWin*(TServerWin& server, std::string_view name)>;

struct WindowRegistry {
    std::map<ToolWindow, ToolWindowFactory> tools;
    FavouritesWindowCalls favourites;
    DccSendFileCall dccSendFile;
    // Shown for offers the preferences ask about; installed on the DCC engine.
    DCCOfferDialogs* dccOfferDialogs = nullptr;
    BufferSearchCall bufferSearch;
    ConversationFactory channelWindow;
    ConversationFactory queryWindow;
};

// The one registry; each library's set-up call fills its part before the
// frame is made.
WindowRegistry& RegisteredWindows();
