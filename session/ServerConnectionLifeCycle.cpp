#include "session/ServerConnection.h"

#include "session/Identd.h"
#include "session/ScriptEvents.h"
#include "session/SocketClosing.h"
#include "session/socket/IODispatcher.h"
#include "session/socket/SendFormatted.h"
#include "session/socket/TcpSocket.h"
#include "settings/Prefs.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>

namespace {

// A port text as a number: decimal digits only, at most 65535.
std::optional<std::uint16_t> PortNumber(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

int DelayMs(std::uint32_t seconds)
{
    return static_cast<int>(std::min<std::uint64_t>(std::uint64_t{seconds} * 1000, INT_MAX));
}

constexpr std::string_view kGiveUpLine =
    "I've tried every configured nick, but they're all taken. You must choose another one...";

}  // namespace

ServerConnection::ServerConnection(const TServer& settings, IODispatcher& dispatcher, TIdentd& identd,
                                   HostResolver& resolver, SessionSink& sink, Timings timings, Clock clock)
    : Server(settings),
      Notify(Preferences.GetNotify()),
      dispatcher_(dispatcher),
      identd_(identd),
      resolver_(resolver),
      sink_(sink),
      clock_(clock ? std::move(clock) : Clock([] { return std::time(nullptr); })),
      retryGapMs_(timings.retryGapMs),
      queue_(*this, sink, Session, timings.throttleMs, timings.lagMs),
      who_(queue_, *this, sink, Session),
      ctcp_(*this, queue_, sink, Session, Server)
{
    Server.ClearChildren();
    Session.ServerHost = Server.Host;
    Session.Port = PortNumber(Server.Port).value_or(0);
    Session.Owner = this;

    ReconnectTimer.setSingleShot(true);
    connect(&ReconnectTimer, &QTimer::timeout, this, &ServerConnection::ReconnectTimerTimer);
}

ServerConnection::~ServerConnection()
{
    CancelLookup();
    if (Socket) {
        UnregisterIdent();
        WriteQuit();
        DrainAndShutDown(*Socket);
        Silence(*Socket);
    }
}

void ServerConnection::Connect()
{
    if (channelListOpen_)
        EndChannelList();
    if (Socket)
        UnregisterIdent();
    ReplaceSocket(true);
    if (!Socket->IsValid()) {
        const std::string text = "Cannot create a socket!";
        AddMessage(std::nullopt, text, EvError, true);
        FireScriptEvent(SE_CONNECTFAIL, this, text);
        return;
    }
    ReconnectTimerTimer();
}

void ServerConnection::SetServer(const TServer& settings)
{
    Server.Assign(settings);
    Server.ClearChildren();
    ChangeServer(Server.Host, PortNumber(Server.Port).value_or(6667));
}

void ServerConnection::ChangeServer(std::string_view host, std::uint16_t port)
{
    if (Socket) {
        UnregisterIdent();
        WriteQuit();
    }
    Session.Flags.Clear(SESSION_CONNECTING | SESSION_REGISTERED | SESSION_USER_QUIT);
    Session.ResetAway();
    who_.Clear();
    Notify.Clear();
    queue_.LagFlags().ClearAll();
    MarkChannelsParted();
    sink_.ClearChannelList();

    Server.Host = std::string(host);
    Server.Port = std::to_string(port);
    Session.ServerHost = Server.Host;
    Session.Port = port;
    sink_.SetCaptions("Status: " + Server.Host, Server.Host);
    Connect();
}

void ServerConnection::ReconnectTimerTimer()
{
    Session.ServerHost = Server.Host;
    Session.Port = PortNumber(Server.Port).value_or(0);
    Session.Flags.Set(SESSION_CONNECTING);
    AddMessage(std::nullopt, "Connecting to " + Session.ServerHost + ":" + std::to_string(Session.Port) + "...",
               EvLocal, true);
    // An answer for the previous server must not connect there.
    CancelLookup();
    lastAttempt_.start();
    LookupHandle = resolver_.LookupHost(Session.ServerHost, [this](HostLookupId handle, const LookupResult& result) {
        OnHostResolved(handle, result);
    });
    ReconnectTimer.stop();
}

void ServerConnection::OnHostResolved(HostLookupId handle, const LookupResult& result)
{
    if (handle == 0 || handle != LookupHandle)
        return;
    LookupHandle = 0;
    if (result.error != LookupError::None) {
        AddMessage(std::nullopt,
                   "Cannot resolve " + Session.ServerHost + " (" + std::to_string(static_cast<int>(result.error)) + ")",
                   EvError, true);
        return;
    }
    Address = result.address;
    if (!Socket->Connect(Address, Session.Port))
        OnDisconnected(true, Socket->IsValid() && errno ? errno : EBADF);
}

void ServerConnection::SocketCallback(::Socket*, SocketEvent event, std::intptr_t value, void* user)
{
    static_cast<ServerConnection*>(user)->OnSocketEvent(event, value);
}

void ServerConnection::OnSocketEvent(SocketEvent event, std::intptr_t value)
{
    switch (event) {
    case SocketEvent::Closed:
    case SocketEvent::Failed:
        AddMessage(std::nullopt, "Socket error " + std::to_string(value), EvError, true);
        OnDisconnected(false);
        break;
    case SocketEvent::Received:
        if (value > 0) {
            RecvCount += static_cast<int>(value);
            ReadLines();
        } else {
            OnDisconnected(false);
        }
        break;
    case SocketEvent::ConnectDone:
        if (value != 0) {
            OnDisconnected(true, static_cast<int>(value));
        } else {
            linkUp_ = true;
            Register();
        }
        break;
    default:
        break;
    }
}

void ServerConnection::Register()
{
    UnregisterIdent();
    identPort_ = Socket->LocalPort();
    identd_.AddUser(identPort_, Server.Username, Address, Session.Port);

    // Without any nick the user name stands in; TryNextNick then gives up.
    Session.Nick = Server.NickCount() ? Server.Nick(static_cast<std::size_t>(NickIndex)) : Server.Username;
    ++NickIndex;
    if (FireScriptEvent(SE_LOGON, this) != 0) {
        if (!Server.Password.empty())
            SendFormattedAsync(*Socket, "PASS %s\r\n", Server.Password);
        int mode = 0;
        if (Server.Flags.IsSet(SRV_INVISIBLE))
            mode += 8;
        if (Server.Flags.IsSet(SRV_WALLOPS))
            mode += 4;
        SendFormattedAsync(*Socket, "NICK %s\r\nUSER %s %d * :%s\r\n", Session.Nick, Server.Username, mode,
                           Server.Realname);
    }
    RecvCount = 0;
    recvStart_ = 0;
    skippingLongLine_ = false;
    Socket->Recv(RecvBuffer.data(), kRecvBufferSize);
}

void ServerConnection::HandleNickInUse(const IrcLine& line)
{
    if (Session.Flags.IsSet(SESSION_CONNECTING))
        TryNextNick();
    else
        PrintToCurrent({}, line.GetParam(1) + ": " + line.GetParam(2), EvError);
}

void ServerConnection::HandleNickUnavailable(const IrcLine& line)
{
    PrintToCurrent({}, line.GetParam(1) + ": " + line.GetParam(2), EvError);
    if (Session.Flags.IsSet(SESSION_CONNECTING))
        TryNextNick();
}

void ServerConnection::TryNextNick()
{
    if (NickIndex >= 0 && static_cast<std::size_t>(NickIndex) < Server.NickCount()) {
        Session.Nick = Server.Nick(static_cast<std::size_t>(NickIndex));
        ++NickIndex;
        if (linkUp_)
            SendFormattedAsync(*Socket, "NICK %s\r\n", Session.Nick);
        return;
    }
    sink_.AddViewRow(kGiveUpLine, EvLocal);
    // So that /NICK, which needs a registered connection, is accepted.
    Session.Flags.Set(SESSION_REGISTERED);
    sink_.SetInputText("/NICK ");
}

void ServerConnection::OnWelcome(const IrcLine& line)
{
    Session.Flags.Set(SESSION_REGISTERED);
    Session.Flags.Clear(SESSION_CONNECTING);
    queue_.LagFlags().Clear(LAG_PING_OUTSTANDING);
    Notify.Clear();
    Session.Nick = line.GetParam(0);
    // This server's 005 announces its own member statuses, if any.
    Session.PrefixModes.clear();
    Session.PrefixChars.clear();

    if (QueueLine("WHO " + Session.Nick))
        ExpectWho(WHO_OWN_MASK, Session.Nick);
    sink_.UpdateStatusPanels();
    FireScriptEvent(SE_CONNECT, this);

    const std::vector<std::string> commands = Server.Commands;
    for (const std::string& command : commands)
        ExecuteCommand(nullptr, command);
    for (std::size_t i = 0; i < Server.ChannelCount(); ++i)
        QueueLine("JOIN " + Server.Channel(i));
    if (Preferences.GetShowOnConnect())
        sink_.ShowFavourites(Session.ServerHost);
}

void ServerConnection::Quit()
{
    // Nothing goes on after the user quit: no waiting retry, look-up or connect.
    ReconnectTimer.stop();
    CancelLookup();
    Session.Flags.Clear(SESSION_CONNECTING);
    if (Socket) {
        UnregisterIdent();
        WriteQuit();
        Session.Flags.Set(SESSION_USER_QUIT);
        if (!linkUp_ && Socket->State().IsSet(kSocketConnecting))
            ReplaceSocket(false);
    }
    sink_.CloseChannelWindows();
}

void ServerConnection::OnDisconnected(bool connectFailed, int error)
{
    Session.Flags.Clear(SESSION_CONNECTING | SESSION_REGISTERED);
    Session.ResetAway();
    who_.Clear();
    Notify.Clear();
    MarkChannelsParted();
    if (channelListOpen_)
        EndChannelList();
    NickIndex = 0;

    std::string message;
    if (connectFailed) {
        message = "Cannot connect to " + Session.ServerHost + " (" + std::to_string(error) + ")";
    } else {
        message = "Disconnected by the server";
        sink_.PlaySound(SoundDisconnect);
    }
    AddMessage(std::nullopt, message, EvError, true);
    FireScriptEvent(SE_DISCONNECT, this, message);

    UnregisterIdent();
    ReplaceSocket(false);
    if (!Session.Flags.IsSet(SESSION_USER_QUIT))
        ApplyFailureAction();
}

void ServerConnection::MarkChannelsParted()
{
    sink_.MarkChannelsParted();
}

void ServerConnection::ApplyFailureAction()
{
    switch (Server.FailureAction) {
    case FailureRetry:
        if (Server.ReconnectDelay < 1) {
            ScheduleAttempt(0);
        } else {
            AddMessage(std::nullopt, "Waiting " + std::to_string(Server.ReconnectDelay) + " seconds before reconnecting...",
                       EvLocal, true);
            ScheduleAttempt(DelayMs(Server.ReconnectDelay));
        }
        break;
    case FailureNextServer:
        Server.NextServer();
        ScheduleAttempt(0);
        break;
    default:
        break;
    }
}

void ServerConnection::ScheduleAttempt(int delayMs)
{
    if (lastAttempt_.isValid())
        delayMs = static_cast<int>(std::max<qint64>(delayMs, retryGapMs_ - lastAttempt_.elapsed()));
    ReconnectTimer.start(std::max(delayMs, 0));
}

void ServerConnection::ReplaceSocket(bool graceful)
{
    if (Socket) {
        if (graceful)
            DrainAndShutDown(*Socket);
        Silence(*Socket);
        retiredSockets_.Add(std::move(Socket));
    }
    ++socketGeneration_;
    linkUp_ = false;
    RecvCount = 0;
    recvStart_ = 0;
    skippingLongLine_ = false;
    Socket = std::make_unique<TcpSocket>();
    Socket->SetDispatcher(&dispatcher_);
    Socket->SetCallback(&ServerConnection::SocketCallback, this);
}

void ServerConnection::UnregisterIdent()
{
    if (identPort_ == 0)
        return;
    identd_.RemoveUser(identPort_);
    identPort_ = 0;
}

void ServerConnection::CancelLookup()
{
    if (LookupHandle)
        resolver_.abortHostLookup(LookupHandle);
    LookupHandle = 0;
}

void ServerConnection::WriteQuit()
{
    if (linkUp_)
        SendFormatted(*Socket, "QUIT :%s\r\n", Server.QuitMessage());
}

std::time_t ServerConnection::Now() const
{
    return clock_();
}
