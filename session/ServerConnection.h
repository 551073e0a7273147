// One connection to one IRC server, the link itself: name look-up, connect,
// registration with nick retries, the receive loop, disconnection,
// reconnection, server changes, quitting and the send entry. It owns its
// parts (the send queue, the WHO queue, the windows, the handlers of the
// inbound, commands and ctcp rooms), which reach it only through the
// ConnectionContext it implements. Widget-free: the server window owns it
// and shows its effects through a SessionSink.
//
// Never deleted inside one of its own callbacks: owners use deleteLater.
#pragma once

#include "irc/HostMask.h"
#include "platform/network/HostResolver.h"
#include "platform/socket/Retired.h"
#include "platform/socket/SocketEvent.h"
#include "session/ConnectionContext.h"
#include "session/ConnectionTimings.h"
#include "session/IRCSession.h"
#include "settings/Server.h"

#include <QElapsedTimer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class ConnectionWindows;
class SendQueue;
class SessionSink;
class TNotifyHandler;
class WhoQueue;

class CommandInterpreter;
class CtcpHandler;
class Socket;
class TcpSocket;
class TIdentd;

class ServerConnection final : public ConnectionContext {
    Q_OBJECT

public:
    // Seconds since 1970.
    using Clock = std::function<std::time_t()>;
    using Timings = ConnectionTimings;

    static constexpr int kMaxLine = 512;
    // A leading "@tags" section may add up to 8191 bytes to a line.
    static constexpr int kMaxTaggedLine = 8191 + kMaxLine;
    // A pass handles what one read brings: a flood takes few passes, and so
    // few repaints between them.
    static constexpr int kRecvBufferSize = 8 * kMaxTaggedLine;
    // Bytes waiting unsent on the link at most; more means the server reads
    // nothing and the link is taken as dead.
    static constexpr int kMaxUnsentBytes = 1 << 20;

    // Takes a childless copy of the settings; connects only on Connect.
    ServerConnection(const TServer& settings, IODispatcher& dispatcher, TIdentd& identd, HostResolver& resolver,
                     SessionSink& sink, Timings timings = {}, Clock clock = {});
    // Writes QUIT when the link is up and closes; the sink is not called.
    ~ServerConnection() override;

    // What the parts and the program around it see.
    TIRCSession& Session() override { return session_; }
    const TIRCSession& Session() const override { return session_; }
    const TServer& Server() const override { return server_; }
    SendQueue& Queue() override { return *queue_; }
    WhoQueue& Who() override { return *who_; }
    ConnectionWindows& Windows() override { return *windows_; }
    TNotifyHandler& Notify() override { return *notify_; }
    SessionSink& Sink() override { return sink_; }
    std::time_t Now() const override { return clock_(); }
    bool IsLinkUp() const override { return linkUp_; }
    bool SendLineNow(std::string_view line) override;
    std::string LocalAddressText() const override;
    IODispatcher& Dispatcher() override { return dispatcher_; }
    void TryNextNick(std::string_view refusal) override;
    void EndIdentRegistration() override;
    void ChangeServer(std::string_view host, std::uint16_t port) override;
    void ClearSendQueue() override;
    void ExecuteCommand(ConversationTarget* context, std::string_view line) override;
    void HandleCtcp(const IrcMessage& message, std::string_view body) override;
    void HandleCtcpReply(const IrcMessage& message, std::string_view body) override;

    // The settings as the user would change them, for rigs that start
    // from a given state.
    TServer& EditServer() { return server_; }
    // Configured nicks tried.
    int NickIndex() const { return nickIndex_; }
    // The pending look-up of the server's name; 0 when none.
    HostLookupId LookupHandle() const { return lookupHandle_; }
    // The server's address, network order.
    std::uint32_t Address() const { return address_; }
    const QTimer& ReconnectTimer() const { return reconnectTimer_; }

    // Life cycle.
    void Connect();
    void SetServer(const TServer& settings);
    void ReconnectTimerTimer();
    void OnHostResolved(HostLookupId handle, const LookupResult& result);
    void OnSocketEvent(SocketEvent event, std::intptr_t value);
    void Register();
    void Quit();
    void OnDisconnected(bool connectFailed, int error = 0);
    void MarkChannelsParted();

    // Received lines: the raw-messages window, SE_RAW, then the handlers,
    // each holding the parsed message for the whole of its work.
    void HandleLine(std::string_view line);
    // Handles the complete lines received. Re-entrant: a handler may run a
    // nested event loop in which later lines arrive and are handled.
    void ReadLines();
    // Moves the unhandled bytes to the front and asks for the next receive.
    void KeepReceiving();
    // Lines already received behind the one being handled: handled from the
    // event loop too, so that a nested loop (a dialog) does not hold them.
    void PostRemainingLines();
    TcpSocket* GetSocket() const { return socket_.get(); }
    int GetRecvCount() const { return recvCount_; }

private:
    static void SocketCallback(::Socket* socket, SocketEvent event, std::intptr_t value, void* user);
    // A fresh socket bound to the dispatcher; the old one is silenced and
    // freed from the event loop, after a graceful shut-down when asked.
    void ReplaceSocket(bool graceful);
    void ApplyFailureAction();
    // An automatic attempt, no sooner than the retry gap allows.
    void ScheduleAttempt(int delayMs);
    void CancelLookup();
    // Once a link: closing the window, destroying it and /QUIT each end it.
    void WriteQuit();
    // The line as it goes on the wire, through OutgoingLines, each piece
    // with its CR LF; empty after an Error line when it is refused.
    std::string WireBytes(std::string_view line);
    // A line of the registration, buffered on the link ahead of the queue's.
    void SendRegistration(std::string_view line);
    // After a write straight to the link: too much waiting unsent ends it
    // like a lost connection. True when the link was ended.
    bool DropStalledLink();
    // The disconnection, printed and raised as `message`; the disconnect
    // sound when the link was up. Then the failure policy unless the user quit.
    void EndLink(const std::string& message, bool wasUp);

    TIRCSession session_;
    TServer server_;
    int nickIndex_ = 0;
    HostLookupId lookupHandle_ = 0;
    std::uint32_t address_ = 0;
    QTimer reconnectTimer_;
    IODispatcher& dispatcher_;
    TIdentd& identd_;
    HostResolver& resolver_;
    SessionSink& sink_;
    Clock clock_;
    // Before the sockets: a pending receive fills it.
    std::array<char, kRecvBufferSize> recvBuffer_{};
    int recvCount_ = 0;
    int recvStart_ = 0;  // the first byte not yet taken out as a line
    bool remainingPosted_ = false;
    bool skippingLongLine_ = false;  // dropping a line longer than it may be up to its LF
    HostMask lastPrefix_;  // for a line that starts with ':' and holds no blank
    std::unique_ptr<TcpSocket> socket_;
    Retired<::Socket> retiredSockets_;
    std::uint64_t socketGeneration_ = 0;
    bool linkUp_ = false;
    bool quitWritten_ = false;  // the link has had its QUIT
    std::uint16_t identPort_ = 0;  // the registered local port, 0 when none
    QElapsedTimer lastAttempt_;
    int retryGapMs_;
    std::unique_ptr<TNotifyHandler> notify_;
    std::unique_ptr<ConnectionWindows> windows_;
    std::unique_ptr<SendQueue> queue_;
    std::unique_ptr<WhoQueue> who_;
    std::unique_ptr<CommandInterpreter> commands_;
    std::unique_ptr<CtcpHandler> ctcp_;
};
