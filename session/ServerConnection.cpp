/*
 * Runs one server link from look-up to end. Connect puts a fresh socket in place and goes straight
 * into ReconnectTimerTimer, which looks the host up; OnHostResolved connects to the answer, and
 * OnSocketEvent then leads to Register or to OnDisconnected. EndLink clears the session state,
 * replaces the socket and, unless the user quit, lets ApplyFailureAction start the timer for the
 * next round. nickIndex_ carries the nick retries from Register to TryNextNick, and linkUp_
 * decides whether a QUIT can still be written.
 */
#include "session/ServerConnection.h"

#include "lists/NotifyHandler.h"
#include "platform/socket/IODispatcher.h"
#include "platform/socket/SocketClosing.h"
#include "platform/socket/TcpSocket.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/commands/CommandInterpreter.h"
#include "session/ctcp/CtcpHandler.h"
#include "session/ident/Identd.h"
#include "session/inbound/ChannelReplies.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"
#include "settings/Server.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>

namespace {

// A port text as a number: decimal digits only, at most 65535.
std::optional<std::uint16_t> PortNumber(std::string_view text)
{
    // from_chars skips no blanks and takes no sign for an unsigned value, and the end test refuses
    // trailing text: "6667" gives 6667, while "6667x", " 80" and "70000" give nothing.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// The product is formed in 64 bits and capped, as a QTimer takes an int: 3000000 seconds would be
// 3000000000 ms and come back as 2147483647.
int DelayMs(std::uint32_t seconds)
{
    return static_cast<int>(std::min<std::uint64_t>(std::uint64_t{seconds} * 1000, INT_MAX));
}

constexpr std::string_view kGiveUpLine =
    "I've tried every configured nick, but they're all taken. You must choose another one...";

}  // namespace

// The parts are handed *this during construction. They are declared last in the class, so the
// session, the settings and the references they reach through it are already built. An empty clock
// is replaced by std::time.
ServerConnection::ServerConnection(const TServer& settings, IODispatcher& dispatcher, TIdentd& identd,
                                   HostResolver& resolver, SessionSink& sink, Timings timings, Clock clock)
    : server_(settings),
      dispatcher_(dispatcher),
      identd_(identd),
      resolver_(resolver),
      sink_(sink),
      clock_(clock ? std::move(clock) : Clock([] { return std::time(nullptr); })),
      retryGapMs_(timings.retryGapMs),
      notify_(std::make_unique<TNotifyHandler>(Preferences.GetNotify())),
      windows_(std::make_unique<ConnectionWindows>(*this)),
      queue_(std::make_unique<SendQueue>(*this, timings.throttleMs, timings.lagMs)),
      who_(std::make_unique<WhoQueue>(*this)),
      commands_(std::make_unique<CommandInterpreter>(*this)),
      ctcp_(std::make_unique<CtcpHandler>(*this))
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
    CancelLookup();
    if (socket_) {
        EndIdentRegistration();
        WriteQuit();
        DrainAndShutDown(*socket_);
        Silence(*socket_);
    }
}

void ServerConnection::Connect()
{
    ChannelReplies::EndChannelList(*this);
    if (socket_)
        EndIdentRegistration();
    ReplaceSocket(true);
    if (!socket_->IsValid()) {
        const std::string text = "Cannot create a socket!";
        sink_.AddMessage(std::nullopt, text, EvError, true);
        FireScriptEvent(SE_CONNECTFAIL, this, text);
        return;
    }
    // Called directly rather than through the timer, so an explicit connect does not wait for the
    // gap that ScheduleAttempt keeps.
    ReconnectTimerTimer();
}

void ServerConnection::SetServer(const TServer& settings)
{
    server_.Assign(settings);
    server_.ClearChildren();
    // A port text that is no number becomes 6667. ChangeServer writes that back to server_.Port,
    // which is where ReconnectTimerTimer reads the port from.
    ChangeServer(server_.Host, PortNumber(server_.Port).value_or(6667));
}

void ServerConnection::ChangeServer(std::string_view host, std::uint16_t port)
{
    if (socket_) {
        EndIdentRegistration();
        WriteQuit();
    }
    session_.Flags.Clear(SESSION_CONNECTING | SESSION_REGISTERED | SESSION_USER_QUIT);
    session_.AutoJoinPending = false;
    session_.ResetAway();
    who_->Clear();
    notify_->Clear();
    queue_->LagFlags().ClearAll();
    MarkChannelsParted();
    sink_.ClearChannelList();

    // host may be a view of server_.Host itself, as it is when SetServer calls. The temporary
    // string is complete before the old text is replaced, and host is not read after this.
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
    sink_.AddMessage(std::nullopt,
                     "Connecting to " + session_.ServerHost + ":" + std::to_string(session_.Port) + "...", EvLocal,
                     true);
    // An answer for the previous server must not connect there.
    CancelLookup();
    // The retry gap is counted from here, the start of the attempt, and not from its failure.
    lastAttempt_.start();
    lookupHandle_ = resolver_.LookupHost(session_.ServerHost, [this](HostLookupId handle, const LookupResult& result) {
        OnHostResolved(handle, result);
    });
    reconnectTimer_.stop();
}

void ServerConnection::OnHostResolved(HostLookupId handle, const LookupResult& result)
{
    // Only the answer to the look-up now pending counts; one for a cancelled or replaced look-up
    // carries another handle and is dropped.
    if (handle == 0 || handle != lookupHandle_)
        return;
    lookupHandle_ = 0;
    if (result.error != LookupError::None) {
        sink_.AddMessage(std::nullopt,
                         "Cannot resolve " + session_.ServerHost + " ("
                             + std::to_string(static_cast<int>(result.error)) + ")",
                         EvError, true);
        return;
    }
    address_ = result.address;
    // errno gives the reason only when the socket is valid and errno is not 0; otherwise EBADF
    // stands in, so the printed error is never 0.
    if (!socket_->Connect(address_, session_.Port))
        OnDisconnected(true, socket_->IsValid() && errno ? errno : EBADF);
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
        sink_.AddMessage(std::nullopt, "Socket error " + std::to_string(value), EvError, true);
        OnDisconnected(false);
        break;
    case SocketEvent::Received:
        if (value > 0) {
            recvCount_ += static_cast<int>(value);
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
    EndIdentRegistration();
    identPort_ = socket_->LocalPort();
    identd_.AddUser(identPort_, server_.Username, address_, session_.Port);

    // Without any nick the user name stands in; TryNextNick then gives up.
    session_.Nick = server_.NickCount() ? server_.Nick(static_cast<std::size_t>(nickIndex_)) : server_.Username;
    ++nickIndex_;
    // A logon handler may register from inside it; answering 0 leaves it to
    // the script or the user. What it queued leaves after Velko's own lines.
    const SendQueue::Hold hold(*queue_);
    // Turned on before the event is raised, so it holds while a handler runs and stays on if the
    // answer is 0; the built-in registration turns it off again.
    queue_->LetUserRegister(true);
    if (FireScriptEvent(SE_LOGON, this) != 0) {
        queue_->LetUserRegister(false);
        if (!server_.Password.empty())
            SendRegistration("PASS " + server_.Password);
        // The USER mode is a bit mask: 8 asks for invisible, 4 for wallops, so both flags together
        // send 12.
        int mode = 0;
        if (server_.Flags.IsSet(SRV_INVISIBLE))
            mode += 8;
        if (server_.Flags.IsSet(SRV_WALLOPS))
            mode += 4;
        SendRegistration("NICK " + session_.Nick);
        SendRegistration("USER " + CutAtLineEnd(server_.Username) + " " + std::to_string(mode) + " * :"
                         + server_.Realname);
    }
    recvCount_ = 0;
    recvStart_ = 0;
    skippingLongLine_ = false;
    socket_->Recv(recvBuffer_.data(), kRecvBufferSize);
}

void ServerConnection::TryNextNick(std::string_view refusal)
{
    // nickIndex_ is the next nick to try. On a first link with three nicks, Register sends number
    // 0 and leaves 1; two refusals send numbers 1 and 2, and the third finds 3 and gives up. With
    // none, Register leaves 1 against a count of 0, so the first refusal gives up.
    if (nickIndex_ >= 0 && static_cast<std::size_t>(nickIndex_) < server_.NickCount()) {
        session_.Nick = server_.Nick(static_cast<std::size_t>(nickIndex_));
        ++nickIndex_;
        SendRegistration("NICK " + session_.Nick);
        return;
    }
    if (!refusal.empty())
        sink_.AddMessage(std::nullopt, refusal, EvError, true);
    sink_.AddViewRow(kGiveUpLine, EvLocal);
    // So that /NICK, which needs a registered connection, is accepted.
    session_.Flags.Set(SESSION_REGISTERED);
    sink_.SetInputText("/NICK ");
}

void ServerConnection::Quit()
{
    // Nothing goes on after the user quit: no waiting retry, look-up or connect.
    reconnectTimer_.stop();
    CancelLookup();
    session_.Flags.Clear(SESSION_CONNECTING);
    if (socket_) {
        EndIdentRegistration();
        WriteQuit();
        session_.Flags.Set(SESSION_USER_QUIT);
        // A connect under way would otherwise finish later and register. A link that is up keeps
        // its socket, and its end arrives through OnSocketEvent.
        if (!linkUp_ && socket_->State().IsSet(kSocketConnecting))
            ReplaceSocket(false);
    }
    sink_.CloseChannelWindows();
}

void ServerConnection::OnDisconnected(bool connectFailed, int error)
{
    if (connectFailed)
        EndLink("Cannot connect to " + session_.ServerHost + " (" + std::to_string(error) + ")", false);
    else
        EndLink("Disconnected by the server", true);
}

void ServerConnection::EndLink(const std::string& message, bool wasUp)
{
    session_.Flags.Clear(SESSION_CONNECTING | SESSION_REGISTERED);
    session_.AutoJoinPending = false;
    session_.ResetAway();
    who_->Clear();
    notify_->Clear();
    MarkChannelsParted();
    ChannelReplies::EndChannelList(*this);
    nickIndex_ = 0;

    if (wasUp)
        sink_.PlaySound(SoundDisconnect);
    sink_.AddMessage(std::nullopt, message, EvError, true);
    FireScriptEvent(SE_DISCONNECT, this, message);

    EndIdentRegistration();
    ReplaceSocket(false);
    // OnHostResolved uses socket_ without testing it, so the replacement above has to come before
    // an attempt is scheduled.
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
            sink_.AddMessage(std::nullopt,
                             "Waiting " + std::to_string(server_.ReconnectDelay) + " seconds before reconnecting...",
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
    // The gap runs from the start of the last attempt: with a gap of 5000 ms, 1200 ms gone and no
    // delay asked, the timer gets 3800. Before a first attempt there is nothing to measure from
    // and the delay stands.
    if (lastAttempt_.isValid())
        delayMs = static_cast<int>(std::max<qint64>(delayMs, retryGapMs_ - lastAttempt_.elapsed()));
    reconnectTimer_.start(std::max(delayMs, 0));
}

void ServerConnection::ReplaceSocket(bool graceful)
{
    // This may run inside a callback of the old socket, as when OnSocketEvent leads to EndLink, so
    // the socket is handed to retiredSockets_ instead of being destroyed here.
    if (socket_) {
        if (graceful)
            DrainAndShutDown(*socket_);
        Silence(*socket_);
        retiredSockets_.Add(std::move(socket_));
    }
    ++socketGeneration_;
    // These fields describe one link only; left over, they would let a QUIT go to an unconnected
    // socket or be held back on the next link.
    linkUp_ = false;
    recvCount_ = 0;
    recvStart_ = 0;
    skippingLongLine_ = false;
    quitWritten_ = false;
    socket_ = std::make_unique<TcpSocket>();
    socket_->SetDispatcher(&dispatcher_);
    socket_->SetCallback(&ServerConnection::SocketCallback, this);
    // What was queued for the old link never goes out on the next one.
    queue_->LinkEnded();
}

void ServerConnection::EndIdentRegistration()
{
    if (identPort_ == 0)
        return;
    identd_.RemoveUser(identPort_);
    identPort_ = 0;
}

void ServerConnection::CancelLookup()
{
    if (lookupHandle_)
        resolver_.abortHostLookup(lookupHandle_);
    lookupHandle_ = 0;
}

void ServerConnection::WriteQuit()
{
    // Several paths may ask for the QUIT, such as Quit followed by the destructor; only the first
    // on a live link writes it.
    if (!linkUp_ || quitWritten_)
        return;
    quitWritten_ = true;
    const std::string bytes = WireBytes("QUIT :" + server_.QuitMessage());
    // Sent past queue_, because ReplaceSocket drops what is queued there.
    socket_->SendNow(bytes.data(), static_cast<int>(bytes.size()));
}

void ServerConnection::ExecuteCommand(ConversationTarget* context, std::string_view line)
{
    commands_->ExecuteCommand(context, line);
}

void ServerConnection::HandleCtcp(const IrcMessage& message, std::string_view body)
{
    ctcp_->HandleCtcp(message, body);
}

void ServerConnection::HandleCtcpReply(const IrcMessage& message, std::string_view body)
{
    ctcp_->HandleCtcpReply(message, body);
}
