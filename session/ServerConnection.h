// One connection to one IRC server: name look-up, connect, registration with
// nick retries, the receive path, the throttled send queue, the lag check,
// disconnection, reconnection, server changes and quitting. Widget-free: the
// server window owns it and shows its effects through a SessionSink.
//
// Never deleted inside one of its own callbacks: owners use deleteLater.
#pragma once

#include "lists/NotifyHandler.h"
#include "platform/network/HostResolver.h"
#include "session/IRCParser.h"
#include "session/IRCSession.h"
#include "session/Retired.h"
#include "session/SessionSink.h"
#include "session/WhoAction.h"
#include "session/socket/SocketEvent.h"
#include "settings/Server.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class IODispatcher;
class Socket;
class TcpSocket;
class TIdentd;

// LagFlags bits.
inline constexpr std::uint32_t LAG_PING_OUTSTANDING = 0x1;

struct ConnectionTimings {
    int throttleMs = 500;   // one queued line per tick
    int lagMs = 10000;      // the lag check
    int retryGapMs = 1000;  // least time between automatic attempts
};

class ServerConnection : public QObject, private NotifySink {
    Q_OBJECT

public:
    // Seconds since 1970.
    using Clock = std::function<std::time_t()>;
    // Runs one command line, given without its leading "/".
    using CommandHook = std::function<void(ServerConnection& connection, std::string_view line)>;

    using Timings = ConnectionTimings;

    static constexpr int kRecvBufferSize = 2560;
    static constexpr int kMaxLine = 512;
    static constexpr std::size_t kMaxQueuedLines = 2000;
    static constexpr int kMinPrivmsgPiece = 64;

    // Takes a childless copy of the settings; connects only on Connect.
    ServerConnection(const TServer& settings, IODispatcher& dispatcher, TIdentd& identd, HostResolver& resolver,
                     SessionSink& sink, Timings timings = {}, Clock clock = {});
    // Writes QUIT when the link is up and closes; the sink is not called.
    ~ServerConnection() override;

    // The hook that ExecuteCommand installs for the on-connect commands.
    static void SetCommandHook(CommandHook hook);

    // Life cycle.
    void Connect();
    void SetServer(const TServer& settings);
    void ChangeServer(std::string_view host, std::uint16_t port);
    void ReconnectTimerTimer();
    void OnHostResolved(HostLookupId handle, const LookupResult& result);
    void OnSocketEvent(SocketEvent event, std::intptr_t value);
    void Register();
    void OnWelcome();
    void HandleNickInUse();
    void HandleNickUnavailable();
    void TryNextNick();
    void ReadLines();
    void Quit();
    void OnDisconnected(bool connectFailed, int error = 0);
    void MarkChannelsParted();

    // Send queue, lag check and outgoing messages. Every line is cut at its
    // first CR, LF or NUL.
    void QueueLine(std::string_view line);
    // False when the link is not up: the line is dropped.
    bool SendLineNow(std::string_view line);
    void ClearSendQueue();
    void SendPrivmsg(std::string_view target, std::string_view text);
    // The local address as an unsigned decimal number in host order.
    std::string LocalAddressText() const;
    void TimerTimer();
    void ThrottleTimerTimer();
    void HandlePong();

    // Received lines.
    void HandleLine(std::string_view line);
    void HandleNumeric();
    void PrintNumeric();
    void HandleIson();
    // Appends an action for a WHO about target that the caller queues itself.
    void ExpectWho(WhoActionKind kind, std::string_view target);

    // Printing for this connection.
    void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) override;
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override;

    // From the connect's success to the next disconnection or Connect.
    bool IsLinkUp() const { return linkUp_; }
    TcpSocket* GetSocket() const { return Socket.get(); }
    int GetRecvCount() const { return RecvCount; }
    const IRCParser& GetParser() const { return Parser; }

    TIRCSession Session;
    TServer Server;
    int NickIndex = 0;  // configured nicks tried
    HostLookupId LookupHandle = 0;
    std::uint32_t Address = 0;  // the server's, network order
    FlagSet LagFlags;
    std::time_t LagPingTime = 0;
    std::deque<std::string> SendQueue;
    std::deque<TWHOAction> WhoActions;
    TNotifyHandler Notify;
    QTimer ThrottleTimer;
    QTimer Timer;
    QTimer ReconnectTimer;

private:
    static void SocketCallback(::Socket* socket, SocketEvent event, std::intptr_t value, void* user);

    // A fresh socket bound to the dispatcher; the old one is silenced and
    // freed from the event loop, after a graceful shut-down when asked.
    void ReplaceSocket(bool graceful);
    void UnregisterIdent();
    void ApplyFailureAction();
    // An automatic attempt, no sooner than the retry gap allows.
    void ScheduleAttempt(int delayMs);
    void CancelLookup();
    void WriteQuit();
    std::time_t Now() const;

    // The notify handler's reports.
    std::uint32_t NotifyDisplay() const override;
    void PlaySound(SoundEvent slot) override;
    void FireNotifyEvent(std::string_view nick, std::string_view state) override;

    IODispatcher& dispatcher_;
    TIdentd& identd_;
    HostResolver& resolver_;
    SessionSink& sink_;
    Clock clock_;
    // Before the sockets: a pending receive fills it.
    std::array<char, kRecvBufferSize> RecvBuffer{};
    int RecvCount = 0;
    bool skippingLongLine_ = false;  // dropping a line longer than kMaxLine up to its LF
    std::unique_ptr<TcpSocket> Socket;
    Retired<::Socket> retiredSockets_;
    std::uint64_t socketGeneration_ = 0;
    bool linkUp_ = false;
    std::uint16_t identPort_ = 0;  // the registered local port, 0 when none
    bool queueFullReported_ = false;
    QElapsedTimer lastAttempt_;
    int retryGapMs_;
    IRCParser Parser;
};
