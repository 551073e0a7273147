/*
 * Carries one private conversation. Typed input is offered to the scripts first, then goes over
 * the DCC chat when one is up, else to the server or the command interpreter. The chat reports
 * back through the owner interface, so its notices and received lines reach the same AddMessage as
 * other text, which drops them while no view is attached. Script handlers may close or destroy the
 * session, so the input and chat-line paths hold a QPointer across the event and check it before
 * going on.
 */
#include "session/query/QuerySession.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/query/QueryView.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ConnectionWindows.h"

QuerySession::QuerySession(ConnectionContext& connection, std::string_view nick, QueryTimings timings)
    : connection_(connection), peer_(std::string(nick)), chat_(connection, *this, timings.chatListenMs)
{
}

QuerySession::~QuerySession() = default;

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
    // The caller's view may point into peer_.Nick, which SetNick is about to replace, so the old
    // nick is copied first.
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
    // The names match without regard to case, so this takes over the spelling just received.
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

void QuerySession::InputText(std::string_view text)
{
    // The handler may change whatever the view refers to, so the text is copied before the event.
    const std::string typed(text);
    QPointer<QuerySession> self(this);
    // An answer of 0 swallows the text. The event has to run before self is tested, since the
    // handler is what may destroy the session.
    if (FireScriptEvent(SE_INPUT, this, typed) != 0 && self)
        Say(typed);
}

void QuerySession::InputCommand(std::string_view text)
{
    const std::string typed(text);
    QPointer<QuerySession> self(this);
    if (FireScriptEvent(SE_INPUT, this, "/" + typed) == 0 || !self)
        return;
    // Without a chat even "ME " goes to the interpreter. In a chat, "me waves" sends the action
    // "waves".
    if (chat_.IsUp() && typed.size() >= 3 && EqualsNoCase(std::string_view(typed).substr(0, 3), "ME ")) {
        const std::string action = Utf8SafeCut(TrimControls(std::string_view(typed).substr(3)), kActionLimit);
        AddMessage(std::nullopt, connection_.Session().Nick + " " + action, EvAction, true, true);
        // The literal is split because "\x01A" would read the A as another hex digit. The framing
        // takes 10 bytes, so 502 bytes of text make a line of 512.
        chat_.Send("\x01" "ACTION " + action + "\x01\n");
        return;
    }
    connection_.ExecuteCommand(this, typed);
}

void QuerySession::Say(std::string_view text)
{
    const std::string said = text.empty() ? std::string(" ") : std::string(text);
    // Read once, so every row of this text is treated alike even if the chat ends midway.
    const bool overChat = chat_.IsUp();
    if (!overChat) {
        if (!connection_.Session().Flags.IsSet(SESSION_REGISTERED)) {
            Notice("Not connected to the server!", EvError);
            return;
        }
        const SendQueue::SaidIn here(connection_.Queue(), this);
        // A refused send returns before the echo, so the text is not shown as said.
        if (!connection_.Queue().SendPrivmsg(peer_.Nick, said))
            return;
    }
    // Over the chat a line end in the text would start a line of its own.
    const std::string shown = overChat ? CutAtLineEnd(said) : said;
    const std::string nick = connection_.Session().Nick;
    // Here the server already has the whole text and the rows are for display only, while over the
    // chat each row is also sent as its own line. A text of 1200 bytes gives at least three rows.
    for (const std::string_view piece : SplitRows(shown, kSayPiece)) {
        AddMessage(nick, piece, overChat ? EvDCCChat : EvOwnMessage, true, true);
        if (overChat)
            chat_.Send(std::string(piece) + "\n");
    }
}

void QuerySession::DccChatClick()
{
    // An offer still waiting for the peer counts as a socket too, so a second click withdraws it.
    if (!chat_.HasSocket()) {
        OfferDccChat();
        return;
    }
    chat_.Close();
    ChatButton(false);
    Notice("DCC Chat link with " + peer_.Nick + " closed.", EvDCC);
}

void QuerySession::WindowClosing()
{
    if (closed_)
        return;
    // Set before the event, so a handler that leads back here returns at once. The session leaves
    // the connection's list only after the handler has run.
    closed_ = true;
    FireScriptEvent(SE_CLOSE, this);
    connection_.Windows().RemoveQueryWin(this);
    chat_.Close();
}

void QuerySession::RequestClose()
{
    // With this as context, Qt drops the queued call if the session is destroyed first. closed_ is
    // tested when the call runs, because the window may have closed in the meantime.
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
    chat_.Offer();
}

void QuerySession::ConnectDccChat(std::uint32_t address, std::uint16_t port)
{
    chat_.Connect(address, port);
}

void QuerySession::ChatLinesReceived(const std::vector<DccChatLine>& lines)
{
    QPointer<QuerySession> self(this);
    for (const DccChatLine& line : lines) {
        // An answer of 0 hides only this line and the loop goes on to the next. Once the session
        // is closed or gone, the remaining lines are dropped.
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

void QuerySession::ChatButton(bool down)
{
    if (view_)
        view_->DccButtonChanged(down);
}

void QuerySession::Notice(std::string_view text, TIRCEvent kind)
{
    AddMessage(std::nullopt, text, kind, true, true);
}
