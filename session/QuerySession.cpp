/*
 * Runs a private conversation with one peer, through the server or over a direct DCC chat socket.
 * DccMode picks the path: while it is set, Say and the ME command write to the chat socket,
 * otherwise text goes out through the connection. A chat begins as a listening offer or as an
 * outgoing connect; both lead to DccChatEstablished, and socket events come in through
 * DccSocketCallback. CloseChatSocket resets the timer, flags, count and socket together. The view
 * is optional, and a script may delete the session in mid-call, so methods that go on after a
 * script event guard themselves with a QPointer.
 */
#include "session/QuerySession.h"

#include "platform/Text.h"
#include "session/DccListenPort.h"
#include "session/QueryView.h"
#include "session/ScriptEvents.h"
#include "session/ServerConnection.h"
#include "session/SessionText.h"
#include "platform/socket/SocketClosing.h"
#include "platform/socket/TcpSocket.h"
#include "settings/Prefs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kListenBacklog = 5;
constexpr std::string_view kAction = "\x01" "ACTION";

}  // namespace

QuerySession::QuerySession(ServerConnection& connection, std::string_view nick, QueryTimings timings)
    : connection_(connection), peer_(std::string(nick)), timings_(timings)
{
    // Started only by OfferDccChat and stopped by CloseChatSocket, so an offer times out at most
    // once.
    listenTimer_.setSingleShot(true);
    listenTimer_.setInterval(timings_.chatListenMs);
    connect(&listenTimer_, &QTimer::timeout, this, &QuerySession::ListenTimedOut);
}

QuerySession::~QuerySession()
{
    // The socket's callback holds a bare pointer to this session, so an event delivered after
    // destruction would reach freed memory.
    if (ChatSocket)
        Silence(*ChatSocket);
}

void QuerySession::AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                              bool noFilter, bool noSound)
{
    if (view_)
        view_->AddMessage(nick, text, kind, noFilter, noSound);
}

void QuerySession::NickChanged(std::string_view oldNick, std::string_view newNick)
{
    if (!EqualsNoCase(oldNick, peer_.Nick))
        return;
    // Copied first: if oldNick is a view of peer_.Nick, SetNick would change it before the message
    // is built.
    const std::string from(oldNick);
    peer_.SetNick(newNick);
    AddMessage(std::nullopt, from + " is now known as " + peer_.Nick, EvNickChange, true, true);
    if (view_)
        view_->PeerChanged();
}

void QuerySession::BringToFront()
{
    if (view_)
        view_->ActivateRequested();
}

void QuerySession::PeerHostChanged(std::string_view nick, std::string_view userHost)
{
    if (!EqualsNoCase(nick, peer_.Nick))
        return;
    peer_.SetNick(nick);
    peer_.SetUserHost(userHost);
    if (view_)
        view_->PeerChanged();
}

void QuerySession::ClearView()
{
    if (view_)
        view_->ClearView();
}

DccChatState QuerySession::ChatState() const
{
    if (!ChatSocket)
        return DccChatState::None;
    // Tested before DccMode, because a listening socket also has DccMode off and would otherwise
    // be reported as Connecting.
    if (listening_)
        return DccChatState::Offered;
    return DccMode ? DccChatState::Chatting : DccChatState::Connecting;
}

std::uint16_t QuerySession::OfferedPort() const
{
    return listening_ && ChatSocket ? ChatSocket->LocalPort() : 0;
}

void QuerySession::InputText(std::string_view text)
{
    const std::string typed(text);
    QPointer<QuerySession> self(this);
    // A script result of 0 swallows the text. The script may also delete this session, hence the
    // guard before Say.
    if (FireScriptEvent(SE_INPUT, this, typed) != 0 && self)
        Say(typed);
}

void QuerySession::InputCommand(std::string_view text)
{
    const std::string typed(text);
    QPointer<QuerySession> self(this);
    if (FireScriptEvent(SE_INPUT, this, "/" + typed) == 0 || !self)
        return;
    // ME is handled here only during an established chat; otherwise it goes to the connection like
    // other commands. For "me waves" the text from index 3, "waves", is sent as an ACTION.
    if (DccMode && typed.size() >= 3 && EqualsNoCase(std::string_view(typed).substr(0, 3), "ME ")) {
        const std::string action = Utf8SafeCut(TrimControls(std::string_view(typed).substr(3)), kActionLimit);
        AddMessage(std::nullopt, connection_.Session().Nick + " " + action, EvAction, true, true);
        SendOnChat("\x01" "ACTION " + action + "\x01\n");
        return;
    }
    connection_.ExecuteCommand(this, typed);
}

void QuerySession::Say(std::string_view text)
{
    const std::string said = text.empty() ? std::string(" ") : std::string(text);
    if (!DccMode) {
        if (!connection_.Session().Flags.IsSet(SESSION_REGISTERED)) {
            Notice("Not connected to the server!", EvError);
            return;
        }
        connection_.SendPrivmsg(peer_.Nick, said);
    }
    // Over the chat a line end in the text would start a line of its own.
    const std::string shown = DccMode ? CutAtLineEnd(said) : said;
    const std::string nick = connection_.Session().Nick;
    // Through the server the whole text has already been sent and the pieces are only shown; over
    // the chat each piece is also sent as a line of its own.
    for (const std::string_view piece : SplitRows(shown, kSayPiece)) {
        AddMessage(nick, piece, DccMode ? EvDCCChat : EvOwnMessage, true, true);
        if (DccMode)
            SendOnChat(std::string(piece) + "\n");
    }
}

void QuerySession::DccChatClick()
{
    if (!ChatSocket) {
        OfferDccChat();
        return;
    }
    CloseChatSocket();
    SetDccButton(false);
    Notice("DCC Chat link with " + peer_.Nick + " closed.", EvDCC);
}

void QuerySession::WindowClosing()
{
    if (closed_)
        return;
    // Set before the script runs, so that a close started from the script returns at once.
    closed_ = true;
    FireScriptEvent(SE_CLOSE, this);
    connection_.RemoveQueryWin(this);
    CloseChatSocket();
}

void QuerySession::RequestClose()
{
    // Queued, so the caller finishes before the session can be deleted; Qt drops the call if this
    // object is gone by then. closed_ is tested when the call runs, because the window may have
    // closed meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (closed_)
                return;
            if (view_) {
                view_->CloseRequested();
                return;
            }
            WindowClosing();
            deleteLater();
        },
        Qt::QueuedConnection);
}

void QuerySession::OfferDccChat()
{
    CloseChatSocket();
    // Without a connected server socket there is no address to offer.
    const TcpSocket* server = connection_.GetSocket();
    std::unique_ptr<TcpSocket> socket = NewChatSocket();
    const bool linked = connection_.IsLinkUp() && server && server->IsValid() && server->LocalPort() != 0;
    if (!linked || !socket->IsValid() || !BindDccListenPort(*socket, Preferences) || !socket->Listen(kListenBacklog)) {
        Retire(std::move(socket));
        SetDccButton(false);
        Notice("Cannot create a DCC connection!", EvError);
        return;
    }
    const std::uint16_t port = socket->LocalPort();
    ChatSocket = std::move(socket);
    listening_ = true;
    listenTimer_.start();
    Notice("Sending a DCC Chat request to " + peer_.Nick, EvDCC);
    connection_.QueueLine("PRIVMSG " + peer_.Nick + " :\x01" "DCC CHAT Chat " + connection_.LocalAddressText() + " "
                          + std::to_string(port) + "\x01");
}

void QuerySession::ConnectDccChat(std::uint32_t address, std::uint16_t port)
{
    CloseChatSocket();
    std::unique_ptr<TcpSocket> socket = NewChatSocket();
    if (!socket->IsValid() || !socket->Connect(address, port)) {
        Retire(std::move(socket));
        Notice("Cannot create a DCC Chat connection!", EvError);
        return;
    }
    // DccMode is still off here: the chat counts as connecting until a ConnectDone event with
    // value 0 establishes it.
    ChatSocket = std::move(socket);
    SetDccButton(true);
    Notice("Establishing a DCC Chat connection...", EvDCC);
}

std::unique_ptr<TcpSocket> QuerySession::NewChatSocket()
{
    auto socket = std::make_unique<TcpSocket>();
    DccMode = false;
    listening_ = false;
    socket->SetDispatcher(&connection_.Dispatcher());
    socket->SetCallback(&QuerySession::DccSocketCallback, this);
    return socket;
}

void QuerySession::DccSocketCallback(Socket* socket, SocketEvent event, std::intptr_t value, void* user)
{
    static_cast<QuerySession*>(user)->OnDccSocketEvent(socket, event, value);
}

void QuerySession::OnDccSocketEvent(Socket* socket, SocketEvent event, std::intptr_t value)
{
    if (event == SocketEvent::Accepted) {
        // The event's value is a pointer to the accepted socket. Taking ownership at once frees it
        // when the event comes from an earlier listener or no offer is open.
        std::unique_ptr<TcpSocket> accepted(reinterpret_cast<TcpSocket*>(value));
        if (socket == ChatSocket.get() && listening_)
            DccChatAccepted(std::move(accepted));
        return;
    }
    // Late events from a replaced or retired socket must not touch the current chat.
    if (socket != ChatSocket.get())
        return;
    switch (event) {
    case SocketEvent::Closed:
    case SocketEvent::Failed:
        DccChatFailed("DCC Chat connection lost.");
        break;
    case SocketEvent::Received:
        if (value > 0)
            ReadDccChat(static_cast<int>(value));
        else
            DccChatFailed("DCC Chat connection terminated by " + peer_.Nick + ".");
        break;
    case SocketEvent::ConnectDone:
        if (value == 0)
            DccChatEstablished();
        else
            DccChatFailed("DCC Chat connection lost.");
        break;
    default:
        break;
    }
}

void QuerySession::DccChatAccepted(std::unique_ptr<TcpSocket> accepted)
{
    // The listener is retired before the accepted socket takes its place: one offer takes one
    // peer, and the listen timer stops with it.
    CloseChatSocket();
    if (!accepted->IsValid()) {
        Retire(std::move(accepted));
        Notice("Cannot setup a DCC connection!", EvError);
        SetDccButton(false);
        return;
    }
    accepted->SetDispatcher(&connection_.Dispatcher());
    accepted->SetCallback(&QuerySession::DccSocketCallback, this);
    ChatSocket = std::move(accepted);
    DccChatEstablished();
}

void QuerySession::DccChatEstablished()
{
    Notice("DCC Chat connection established.", EvDCC);
    DccMode = true;
    listening_ = false;
    ChatCount = 0;
    SetDccButton(true);
    ChatSocket->Recv(ChatBuffer.data(), kChatBufferSize);
}

void QuerySession::DccChatFailed(std::string_view text)
{
    const std::string shown(text);
    CloseChatSocket();
    SetDccButton(false);
    Notice(shown, EvError);
}

void QuerySession::ReadDccChat(int count)
{
    // The buffer may begin with an unfinished line from the last read, so the count adds up. With
    // "hi", CR, LF, "yo" (6 bytes) the line "hi" is taken, start becomes 4, and the 2 bytes "yo"
    // move to the front for the next read to complete.
    ChatCount += count;
    std::vector<ChatLine> lines;
    const std::string_view data(ChatBuffer.data(), static_cast<std::size_t>(ChatCount));
    std::size_t start = 0;
    for (std::size_t lf = data.find('\n'); lf != std::string_view::npos; lf = data.find('\n', start)) {
        std::string_view line = data.substr(start, lf - start);
        line = line.substr(0, line.find('\r'));
        start = lf + 1;
        if (line.substr(0, kAction.size()) == kAction) {
            std::string_view action = line.substr(kAction.size());
            if (!action.empty() && action.front() == ' ')
                action.remove_prefix(1);
            action = action.substr(0, action.find('\x01'));
            lines.push_back({std::nullopt, peer_.Nick + " " + std::string(action), EvAction});
        } else {
            lines.push_back({peer_.Nick, std::string(line), EvDCCChat});
        }
    }
    // A full buffer without a line end would leave the next Recv no room, so all but the last byte
    // goes out as a line and that byte stays.
    if (start == 0 && ChatCount == kChatBufferSize) {
        lines.push_back({peer_.Nick, std::string(data.substr(0, kChatBufferSize - 1)), EvDCC});
        start = kChatBufferSize - 1;
    }
    ChatCount -= static_cast<int>(start);
    std::memmove(ChatBuffer.data(), ChatBuffer.data() + start, static_cast<std::size_t>(ChatCount));
    // The next read is requested before delivery, because a script run there may close the chat or
    // delete the session, and ChatSocket would be gone.
    ChatSocket->Recv(ChatBuffer.data() + ChatCount, kChatBufferSize - ChatCount);
    DeliverChatLines(lines);
}

void QuerySession::DeliverChatLines(const std::vector<ChatLine>& lines)
{
    QPointer<QuerySession> self(this);
    for (const ChatLine& line : lines) {
        // A result of 0 hides the line and requests no attention. The session is tested after each
        // script call, and once it is gone or closed the remaining lines are dropped.
        if (FireScriptEvent(SE_CHAT, this, line.text) != 0 && self && !closed_) {
            if (line.nick)
                AddMessage(*line.nick, line.text, line.kind, true, false);
            else
                AddMessage(std::nullopt, line.text, line.kind, true, false);
            connection_.Sink().RequestAttention();
        }
        if (!self || closed_)
            return;
    }
}

void QuerySession::ListenTimedOut()
{
    if (!listening_)
        return;
    CloseChatSocket();
    SetDccButton(false);
    Notice("DCC Chat request to " + peer_.Nick + " timed out.", EvError);
}

void QuerySession::CloseChatSocket()
{
    listenTimer_.stop();
    DccMode = false;
    listening_ = false;
    ChatCount = 0;
    if (ChatSocket)
        Retire(std::move(ChatSocket));
}

void QuerySession::Retire(std::unique_ptr<TcpSocket> socket)
{
    // The socket may be the one whose event is being handled, so it is handed on to retired_
    // rather than destroyed here.
    Silence(*socket);
    retired_.Add(std::move(socket));
}

void QuerySession::SetDccButton(bool down)
{
    if (view_)
        view_->DccButtonChanged(down);
}

void QuerySession::Notice(std::string_view text, TIRCEvent kind)
{
    AddMessage(std::nullopt, text, kind, true, true);
}

void QuerySession::SendOnChat(std::string_view bytes)
{
    if (ChatSocket && DccMode)
        ChatSocket->Send(bytes.data(), static_cast<int>(bytes.size()));
}
