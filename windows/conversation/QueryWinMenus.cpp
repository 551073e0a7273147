/*
 * Gives a query window its tool bar, its context menu and the handlers the two share. Several
 * handlers turn a click into a command line about Peer() and pass it through RunCommand to the
 * server's connection; DCC chat goes to the session, file sending to the server window, and CTCP
 * requests are written to the link as raw lines. The builders keep pointers to the actions whose
 * state changes later, such as the log button and the search entry.
 */
#include "windows/conversation/QueryWin.h"

#include "session/SendQueue.h"
#include "session/ServerConnection.h"
#include "session/query/QuerySession.h"
#include "session/seams/Lumiko.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "windows/ToolWindows.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/ChildFrames.h"
#include "windows/view/IRCList.h"

#include <QMenu>
#include <QToolBar>

#include <ctime>

void TQueryWin::BuildToolBar()
{
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar_->setMovable(false);
    // Returns the action so that the caller can keep it. The handlers take no arguments; Qt drops
    // the checked flag that triggered carries.
    const auto button = [this](const char* caption, const char* hint, void (TQueryWin::*handler)()) {
        QAction* action = toolBar_->addAction(QString::fromLatin1(caption));
        action->setToolTip(QString::fromLatin1(hint));
        action->setStatusTip(action->toolTip());
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    button("Whois", "Retrieve whois information for this user", &TQueryWin::WhoisClick);
    toolBar_->addSeparator();
    button("Ignore", "Ignore this user", &TQueryWin::IgnoreClick);
    toolBar_->addSeparator();
    dccChatButton_ = button("DCC Chat", "Toggle a DCC Chat session with this user", &TQueryWin::DCCChatClick);
    dccChatButton_->setCheckable(true);
    toolBar_->addSeparator();
    button("DCC Send", "Send a file to this user", &TQueryWin::DccSendClick);
    videoChatSeparator_ = toolBar_->addSeparator();
    videoChatButton_ = button("Video chat", "Establishes a video chat connection with this user",
                              &TQueryWin::VideoChatClick);
    // Asked once, as the bar is built: a later change in availability does not show here. The
    // separator is hidden along with its button so that two separators never stand side by side.
    const bool videoChat = Lumiko::Instance().IsAvailable();
    videoChatSeparator_->setVisible(videoChat);
    videoChatButton_->setVisible(videoChat);
    toolBar_->addSeparator();
    logButton_ = button("Log", "Toggle logging for this window", &TQueryWin::LogButtonClick);
    logButton_->setCheckable(true);
}

void TQueryWin::BuildPopup()
{
    popup_ = new QMenu(this);
    const auto item = [this](QMenu* menu, const char* caption, auto handler) {
        connect(menu->addAction(QString::fromLatin1(caption)), &QAction::triggered, this, handler);
    };
    item(popup_, "&Whois", [this] { WhoisClick(); });
    item(popup_, "&DNS", [this] { DnsClick(); });
    popup_->addSeparator();
    item(popup_, "DCC &Chat", [this] { DCCChatClick(); });
    item(popup_, "DCC &Send file...", [this] { DccSendClick(); });
    popup_->addSeparator();
    QMenu* ctcp = popup_->addMenu(QStringLiteral("C&TCP"));
    item(ctcp, "&Version", [this] { CtcpClick("VERSION"); });
    item(ctcp, "&Finger", [this] { CtcpClick("FINGER"); });
    ctcp->addSeparator();
    item(ctcp, "&Ping", [this] { CtcpClick("PING"); });
    item(ctcp, "&Time", [this] { CtcpClick("TIME"); });
    ctcp->addSeparator();
    item(ctcp, "&Userinfo", [this] { CtcpClick("USERINFO"); });
    item(ctcp, "&Clientinfo", [this] { CtcpClick("CLIENTINFO"); });
    popup_->addSeparator();
    item(popup_, "&Ignore", [this] { IgnoreClick(); });
    item(popup_, "&Add to notify", [this] { AddToNotifyClick(); });
    popup_->addSeparator();
    item(popup_, "Sa&ve buffer...", [this] { view_->SaveBuffer(); });
    item(popup_, "Clear &buffer", [this] { ClearView(); });
    searchAction_ = popup_->addAction(QStringLiteral("Search..."));
    connect(searchAction_, &QAction::triggered, this, [this] {
        // Looked up at the click, not captured when the menu is built, so a search registered
        // later works and one that has gone is skipped.
        if (const BufferSearchCall& search = RegisteredWindows().bufferSearch)
            search(frame_, *view_);
    });
    popup_->addSeparator();
    item(popup_, "Close &window", [this] { CloseChild(*this); });
    connect(popup_, &QMenu::aboutToShow, this,
            [this] { searchAction_->setEnabled(static_cast<bool>(RegisteredWindows().bufferSearch)); });
}

void TQueryWin::RunCommand(const std::string& line)
{
    // Passing session_ ties the command to this conversation; the server window runs its own
    // commands with a null session.
    server_.Connection().ExecuteCommand(session_, line);
}

void TQueryWin::OpenQuery(const std::string& nick)
{
    OpenQueryWindow(server_, nick);
}

void TQueryWin::WhoisClick()
{
    RunCommand("WHOIS " + Peer());
}

void TQueryWin::DnsClick()
{
    RunCommand("DNS " + Peer());
}

void TQueryWin::IgnoreClick()
{
    RunCommand("IGNORE " + Peer());
}

void TQueryWin::DCCChatClick()
{
    session_->DccChatClick();
}

void TQueryWin::DccSendClick()
{
    // The empty file list argument makes the server window ask for the files with an open dialog.
    server_.DccSendFiles(Peer(), {});
}

void TQueryWin::CtcpClick(std::string_view request)
{
    ConnectionContext& connection = server_.Connection();
    // A request to bob for VERSION becomes "PRIVMSG bob :\x01VERSION\x01". The opening \x01 must
    // end its own literal: a hex escape takes in every hex digit that follows, so joined to
    // CLIENTINFO it would swallow the C.
    const std::string lead = "PRIVMSG " + Peer() + " :\x01";
    if (request == "PING") {
        // The time in seconds travels in the request and comes back in the reply, so it goes out
        // at once: a wait in the send queue would count as round trip.
        connection.SendLineNow(lead + "PING " + std::to_string(std::time(nullptr)) + "\x01");
        return;
    }
    connection.Queue().QueueLine(lead + std::string(request) + "\x01");
}

void TQueryWin::AddToNotifyClick()
{
    Preferences.GetNotify().AddNick(Peer());
    Preferences.Save();
}

void TQueryWin::VideoChatClick()
{
    RunCommand("DCC LUMIKO " + Peer());
}

void TQueryWin::LogButtonClick()
{
    // The click has already flipped the checkable button, so isChecked() is the state the user
    // wants.
    SetLogging(logButton_->isChecked());
}

void TQueryWin::SetLogging(bool on)
{
    if (on)
        log_.Open(server_.Connection().Server().Host, Peer());
    else
        log_.Close();
    // The button follows the log, not the request, so it springs back when opening fails.
    // setChecked() does not emit triggered, so LogButtonClick is not run again. The button may be
    // null when no tool bar has been built.
    if (logButton_)
        logButton_->setChecked(log_.IsOpen());
    // A log that cannot be opened has told so itself.
    if (log_.IsOpen() || !on)
        view_->AddRow(std::nullopt, log_.IsOpen() ? "Opened log file \"" + log_.GetFileName() + "\"" : "Log closed",
                      EvLocal);
}

void TQueryWin::ViewDblClick()
{
    Preferences.GetDblClickAction(DblClickQuery).PerformOnQuery(*this, Peer());
}
