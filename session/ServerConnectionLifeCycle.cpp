/*
 * Drives one server link and its sign-on, writing the registration and QUIT straight to Socket and
 * the lines after the welcome through QueueLine. Connect or the timer starts a look-up, the answer
 * starts the connect, and its completion leads to Register. SESSION_CONNECTING marks the sign-on
 * as unfinished: while it is set a refused nick moves on to the next one, and OnWelcome clears it,
 * runs the configured commands and queues the joins. OnDisconnected resets what belongs to the
 * link and may schedule the next attempt, so the cycle closes on the timer.
 */
#include "session/ServerConnection.h"

#include "session/Identd.h"
#include "session/ScriptEvents.h"
#include "platform/socket/SocketClosing.h"
#include "platform/socket/IODispatcher.h"
#include "platform/socket/SendFormatted.h"
#include "platform/socket/TcpSocket.h"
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
    : server_(settings),
      notify_(Preferences.GetNotify()),
      dispatcher_(dispatcher),
      identd_(identd),
      resolver_(resolver),
      sink_(sink),
      clock_(clock ? std::move(clock) : Clock([] { return std::time(nullptr); })),
      retryGapMs_(timings.retryGapMs),
      queue_(*this, sink, session_, timings.throttleMs, timings.lagMs),
      who_(queue_, *this, sink, session_),
      ctcp_(*this, queue_, sink, session_, server_)
{
    server_.ClearChildren();
    session_.ServerHost = server_.Host;
    session_.Port = PortNumber(server_.Port).value_or(0);
    session_.Owner = this;

    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, &ServerConnection::ReconnectTimerTimer);
}

ServerConnection::~ServerConnection()
{
    // The look-up callback captures this, so it must not be left pending once the object is gone.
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
    server_.Assign(settings);
    server_.ClearChildren();
    ChangeServer(server_.Host, PortNumber(server_.Port).value_or(6667));
}

void ServerConnection::ChangeServer(std::string_view host, std::uint16_t port)
{
    // The old server's ident entry and QUIT are dealt with first, because Connect replaces the
    // socket below.
    if (Socket) {
        UnregisterIdent();
        WriteQuit();
    }
    // Clearing SESSION_USER_QUIT lets OnDisconnected apply the failure policy again for the new
    // server.
    session_.Flags.Clear(SESSION_CONNECTING | SESSION_REGISTERED | SESSION_USER_QUIT);
    session_.ResetAway();
    who_.Clear();
    notify_.Clear();
    queue_.LagFlags().ClearAll();
    MarkChannelsParted();
    sink_.ClearChannelList();

    server_.Host = std::string(host);
    server_.Port = std::to_string(port);
    session_.ServerHost = server_.Host;
    session_.Port = port;
    sink_.SetCaptions("Status: " + server_.Host, server_.Host);
    Connect();
}

void ServerConnection::ReconnectTimerTimer()
{
    session_.ServerHost = server_.Host;
    session_.Port = PortNumber(server_.Port).value_or(0);
    session_.Flags.Set(SESSION_CONNECTING);
    AddMessage(std::nullopt, "Connecting to " + session_.ServerHost + ":" + std::to_string(session_.Port) + "...",
               EvLocal, true);
    // An answer for the previous server must not connect there.
    CancelLookup();
    lastAttempt_.start();
    lookupHandle_ = resolver_.LookupHost(session_.ServerHost, [this](HostLookupId handle, const LookupResult& result) {
        OnHostResolved(handle, result);
    });
    // Connect also comes through here, perhaps while a retry waits; stopping the timer keeps that
    // retry from starting a second attempt.
    reconnectTimer_.stop();
}

void ServerConnection::OnHostResolved(HostLookupId handle, const LookupResult& result)
{
    if (handle == 0 || handle != lookupHandle_)
        return;
    lookupHandle_ = 0;
    if (result.error != LookupError::None) {
        AddMessage(std::nullopt,
                   "Cannot resolve " + session_.ServerHost + " (" + std::to_string(static_cast<int>(result.error)) + ")",
                   EvError, true);
        return;
    }
    address_ = result.address;
    if (!Socket->Connect(address_, session_.Port))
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
        // A value above 0 is the number of new bytes, which are counted before ReadLines looks for
        // complete lines; 0 or less is treated as the server closing the link.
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
            // Set before Register, since TryNextNick and WriteQuit write only while it is true.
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
    // identPort_ has room for one port: an entry left from before has to be removed while its port
    // is still known.
    UnregisterIdent();
    identPort_ = Socket->LocalPort();
    identd_.AddUser(identPort_, server_.Username, address_, session_.Port);

    // Without any nick the user name stands in; TryNextNick then gives up.
    session_.Nick = server_.NickCount() ? server_.Nick(static_cast<std::size_t>(nickIndex_)) : server_.Username;
    ++nickIndex_;
    // A handler that answers 0 takes over the registration: no PASS, NICK or USER is sent here,
    // yet the receive below starts all the same.
    if (FireScriptEvent(SE_LOGON, this) != 0) {
        if (!server_.Password.empty())
            SendFormattedAsync(*Socket, "PASS %s\r\n", server_.Password);
        int mode = 0;
        if (server_.Flags.IsSet(SRV_INVISIBLE))
            mode += 8;
        if (server_.Flags.IsSet(SRV_WALLOPS))
            mode += 4;
        SendFormattedAsync(*Socket, "NICK %s\r\nUSER %s %d * :%s\r\n", session_.Nick, server_.Username, mode,
                           server_.Realname);
    }
    // Received events add to RecvCount, so the count and the read position must be 0 when the
    // first receive is given the front of the buffer.
    RecvCount = 0;
    recvStart_ = 0;
    skippingLongLine_ = false;
    Socket->Recv(RecvBuffer.data(), kRecvBufferSize);
}

void ServerConnection::HandleNickInUse(const IrcLine& line)
{
    // During sign-on a taken nick is passed over without a line and the next one tried; afterwards
    // the refusal answers a later nick change and is printed.
    if (session_.Flags.IsSet(SESSION_CONNECTING))
        TryNextNick();
    else
        PrintToCurrent({}, line.GetParam(1) + ": " + line.GetParam(2), EvError);
}

void ServerConnection::HandleNickUnavailable(const IrcLine& line)
{
    // Printed first, so that the reason stands above the give-up line when no nick is left.
    PrintToCurrent({}, line.GetParam(1) + ": " + line.GetParam(2), EvError);
    if (session_.Flags.IsSet(SESSION_CONNECTING))
        TryNextNick();
}

void ServerConnection::TryNextNick()
{
    // Register has used one entry by the time a refusal comes: on a first link with two nicks the
    // index is 1, nick 1 is sent and the index becomes 2, and the next refusal falls through.
    // SESSION_CONNECTING stays set then, so one more refusal ends here again and repeats the
    // give-up line.
    if (nickIndex_ >= 0 && static_cast<std::size_t>(nickIndex_) < server_.NickCount()) {
        session_.Nick = server_.Nick(static_cast<std::size_t>(nickIndex_));
        ++nickIndex_;
        if (linkUp_)
            SendFormattedAsync(*Socket, "NICK %s\r\n", session_.Nick);
        return;
    }
    sink_.AddViewRow(kGiveUpLine, EvLocal);
    // So that /NICK, which needs a registered connection, is accepted.
    session_.Flags.Set(SESSION_REGISTERED);
    sink_.SetInputText("/NICK ");
}

void ServerConnection::OnWelcome(const IrcLine& line)
{
    session_.Flags.Set(SESSION_REGISTERED);
    session_.Flags.Clear(SESSION_CONNECTING);
    queue_.LagFlags().Clear(LAG_PING_OUTSTANDING);
    notify_.Clear();
    // The welcome names the nick the server has accepted, which may differ from the one sent, for
    // example when it was cut to length.
    session_.Nick = line.GetParam(0);
    // This server's 005 announces its own member statuses, if any.
    session_.PrefixModes.clear();
    session_.PrefixChars.clear();

    // The reply is expected only when WHO was really queued; otherwise the expectation would wait
    // for an answer to a question not asked.
    if (QueueLine("WHO " + session_.Nick))
        ExpectWho(WHO_OWN_MASK, session_.Nick);
    sink_.UpdateStatusPanels();
    FireScriptEvent(SE_CONNECT, this);

    // Looped over as a copy, so the loop does not depend on server_.Commands staying unchanged
    // while commands run.
    const std::vector<std::string> commands = server_.Commands;
    for (const std::string& command : commands)
        ExecuteCommand(nullptr, command);
    // Queued after the commands, so that one which identifies the user can go ahead of the joins.
    for (std::size_t i = 0; i < server_.ChannelCount(); ++i)
        QueueLine("JOIN " + server_.Channel(i));
    if (Preferences.GetShowOnConnect())
        sink_.ShowFavourites(session_.ServerHost);
}

void ServerConnection::Quit()
{
    // Nothing goes on after the user quit: no waiting retry, look-up or connect.
    reconnectTimer_.stop();
    CancelLookup();
    session_.Flags.Clear(SESSION_CONNECTING);
    if (Socket) {
        UnregisterIdent();
        WriteQuit();
        // OnDisconnected checks this flag, so the close that follows QUIT starts no new attempt.
        session_.Flags.Set(SESSION_USER_QUIT);
        if (!linkUp_ && Socket->State().IsSet(kSocketConnecting))
            ReplaceSocket(false);
    }
    sink_.CloseChannelWindows();
}

void ServerConnection::OnDisconnected(bool connectFailed, int error)
{
    // Reset ahead of SE_DISCONNECT, so a handler no longer finds the session registered.
    session_.Flags.Clear(SESSION_CONNECTING | SESSION_REGISTERED);
    session_.ResetAway();
    who_.Clear();
    notify_.Clear();
    MarkChannelsParted();
    if (channelListOpen_)
        EndChannelList();
    nickIndex_ = 0;

    std::string message;
    if (connectFailed) {
        message = "Cannot connect to " + session_.ServerHost + " (" + std::to_string(error) + ")";
    } else {
        message = "Disconnected by the server";
        sink_.PlaySound(SoundDisconnect);
    }
    AddMessage(std::nullopt, message, EvError, true);
    FireScriptEvent(SE_DISCONNECT, this, message);

    UnregisterIdent();
    ReplaceSocket(false);
    if (!session_.Flags.IsSet(SESSION_USER_QUIT))
        ApplyFailureAction();
}

void ServerConnection::MarkChannelsParted()
{
    sink_.MarkChannelsParted();
}

void ServerConnection::ApplyFailureAction()
{
    switch (server_.FailureAction) {
    case FailureRetry:
        if (server_.ReconnectDelay < 1) {
            ScheduleAttempt(0);
        } else {
            AddMessage(std::nullopt, "Waiting " + std::to_string(server_.ReconnectDelay) + " seconds before reconnecting...",
                       EvLocal, true);
            ScheduleAttempt(DelayMs(server_.ReconnectDelay));
        }
        break;
    case FailureNextServer:
        server_.NextServer();
        ScheduleAttempt(0);
        break;
    default:
        break;
    }
}

void ServerConnection::ScheduleAttempt(int delayMs)
{
    // Automatic attempts keep retryGapMs_ from the last start: with a gap of 3000 ms and 500 ms
    // gone, a delay of 0 becomes 2500, while a delay of 10000 stays as it is.
    if (lastAttempt_.isValid())
        delayMs = static_cast<int>(std::max<qint64>(delayMs, retryGapMs_ - lastAttempt_.elapsed()));
    reconnectTimer_.start(std::max(delayMs, 0));
}

void ServerConnection::ReplaceSocket(bool graceful)
{
    if (Socket) {
        if (graceful)
            DrainAndShutDown(*Socket);
        // The old socket may be the one whose callback is running, so it is retired and not
        // deleted here.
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
    // Quit and a later OnDisconnected both call this; the second finds 0 and leaves.
    if (identPort_ == 0)
        return;
    identd_.RemoveUser(identPort_);
    identPort_ = 0;
}

void ServerConnection::CancelLookup()
{
    if (lookupHandle_)
        resolver_.abortHostLookup(lookupHandle_);
    // With 0 here OnHostResolved also turns away an answer that still arrives.
    lookupHandle_ = 0;
}

void ServerConnection::WriteQuit()
{
    if (linkUp_)
        SendFormatted(*Socket, "QUIT :%s\r\n", server_.QuitMessage());
}

std::time_t ServerConnection::Now() const
{
    return clock_();
}
