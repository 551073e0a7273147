// One server connection as its parts and the program around it see it: the
// state, the settings, the queues, the windows, the sink, the clock and a
// few operations of the link. ServerConnection implements it; a pointer to
// it is also the connection's identity in script events, DCC offers and
// video chats. A QObject, so that those hold it by QPointer.
#pragma once

#include <QObject>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

class ConnectionWindows;
class ConversationTarget;
class IODispatcher;
class IrcMessage;
class SendQueue;
class SessionSink;
class TNotifyHandler;
class TServer;
class WhoQueue;
struct TIRCSession;

class ConnectionContext : public QObject {
    Q_OBJECT

public:
    // The state of the session, and the settings it runs with.
    virtual TIRCSession& Session() = 0;
    virtual const TIRCSession& Session() const = 0;
    virtual const TServer& Server() const = 0;

    // Its parts.
    virtual SendQueue& Queue() = 0;
    virtual WhoQueue& Who() = 0;
    virtual ConnectionWindows& Windows() = 0;
    // The ISON state; the main window's poll sends through it.
    virtual TNotifyHandler& Notify() = 0;
    // Printing and the server window's controls.
    virtual SessionSink& Sink() = 0;
    // Seconds since 1970.
    virtual std::time_t Now() const = 0;

    // The link. From the connect's success to the next disconnection or Connect.
    virtual bool IsLinkUp() const = 0;
    // One line cut at its first CR, LF or NUL, written after what waits
    // unsent; false when the link is not up (the line is dropped) or ended
    // because too much waits unsent.
    virtual bool SendLineNow(std::string_view line) = 0;
    // The local address as an unsigned decimal number in host order.
    virtual std::string LocalAddressText() const = 0;
    // The dispatcher of the program's sockets, for those of its DCC chats.
    virtual IODispatcher& Dispatcher() = 0;
    // The next configured nick while registering. After the last it gives
    // up, first printing `refusal` (the refused nick and the server's
    // reason) unless it is empty.
    virtual void TryNextNick(std::string_view refusal) = 0;
    // The ident server no longer answers for this connection.
    virtual void EndIdentRegistration() = 0;
    virtual void ChangeServer(std::string_view host, std::uint16_t port) = 0;
    // Also forgets the ISON replies the dropped lines were waiting for.
    virtual void ClearSendQueue() = 0;

    // Where the rooms meet. A command line without its leading "/"; the
    // context is the channel or query it was typed in, or null.
    virtual void ExecuteCommand(ConversationTarget* context, std::string_view line) = 0;
    // A CTCP request or reply in a PRIVMSG or NOTICE, without its 0x01 bytes.
    virtual void HandleCtcp(const IrcMessage& message, std::string_view body) = 0;
    virtual void HandleCtcpReply(const IrcMessage& message, std::string_view body) = 0;
};
