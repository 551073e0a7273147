/*
 * Works out which window is in use and which IRC session stands behind it, and routes text, status
 * panels, menu actions and script events by the answer. CheckActiveForm drives the changes: when
 * ActiveForm gives a different widget, the child is told, then ActiveFormChange refreshes actions
 * and panels. Two notions of "active" live side by side: ActiveForm follows the program's focus
 * and may be a dialog or null, while ActiveChild asks the MDI area alone. Printing uses
 * ActiveChild or ChildOrder, so it still finds a window while another program has the focus.
 */
#include "windows/frame/MainWin.h"

#include "platform/DisplayText.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "windows/conversation/ConversationWin.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/StatusPanels.h"
#include "windows/frame/WindowBar.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusTipEvent>

// Hosts are compared without regard to case, and the first match in ChildOrder wins if two server
// windows share a host.
TServerWin* TMainWin::FindServerWin(std::string_view host) const
{
    for (TFrameChild* child : ChildOrder())
        if (auto* server = qobject_cast<TServerWin*>(child))
            if (EqualsNoCase(server->Connection().Session().ServerHost, host))
                return server;
    return nullptr;
}

QWidget* TMainWin::ActiveForm() const
{
    // Null when no window of the program has the focus; that null is returned as it is, so callers
    // must allow for it.
    QWidget* active = QApplication::activeWindow();
    if (active != this)
        return active;
    QMdiSubWindow* sub = mdiArea_->activeSubWindow();
    // With the frame focused but no child open, the frame itself is the answer.
    return sub && sub->widget() ? sub->widget() : active;
}

TFrameChild* TMainWin::ActiveChild() const
{
    QMdiSubWindow* sub = mdiArea_->activeSubWindow();
    return sub ? qobject_cast<TFrameChild*>(sub->widget()) : nullptr;
}

// Null, a dialog and a child without a server window all end in null, because qobject_cast passes
// null through. The pointer refers into the server window's connection, so it must not be kept
// beyond that window.
const TIRCSession* TMainWin::SessionOfWindow(const QWidget* form)
{
    const auto* child = qobject_cast<const TFrameChild*>(form);
    TServerWin* server = child ? child->ServerWindow() : nullptr;
    return server ? &server->Connection().Session() : nullptr;
}

const TIRCSession* TMainWin::ActiveSession() const
{
    return SessionOfWindow(ActiveForm());
}

TServerWin* TMainWin::ActiveServerWin() const
{
    TFrameChild* child = ActiveChild();
    return child ? child->ServerWindow() : nullptr;
}

TConversationWin* TMainWin::ActiveChanWin() const
{
    auto* conversation = qobject_cast<TConversationWin*>(ActiveChild());
    return conversation && conversation->BarKind() == WindowBarKind::Channel ? conversation : nullptr;
}

void TMainWin::UpdateStatusPanels()
{
    const TIRCSession* session = ActiveSession();
    statusBar_->SetPanelText(1, session ? DecodeForDisplay(session->Network) : QString());
    statusBar_->SetPanelText(2, session ? DecodeForDisplay(session->Nick) : QString());
    // Repaints the whole bar, since SetPanelText skips a panel whose text is unchanged and the lag
    // meter has no text slot to compare.
    statusBar_->update();
}

namespace {

// False for a child that shows no lines.
bool PrintInChild(TFrameChild* child, std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind)
{
    if (auto* server = qobject_cast<TServerWin*>(child)) {
        // The nick is dropped here; a server window gets the bare text.
        server->AddMessage(std::nullopt, text, kind, false);
        return true;
    }
    if (auto* conversation = qobject_cast<TConversationWin*>(child)) {
        conversation->AddMessage(nick, text, kind, true, true);
        return true;
    }
    return false;
}

}  // namespace

void TMainWin::PrintInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind)
{
    PrintInChild(ActiveChild(), nick, text, kind);
}

// Stops at the first child in ChildOrder that can show lines, so the text appears once; false
// means that no window took it.
bool TMainWin::PrintInTopWindow(std::string_view text, TIRCEvent kind)
{
    for (TFrameChild* child : ChildOrder())
        if (PrintInChild(child, std::nullopt, text, kind))
            return true;
    return false;
}

// Repeats a line from source in the active window, tagged with its origin. If SourceLabel gives
// "#a" and the host is "irc.example.net", the text "hi" becomes "[#a] hi" within the same session
// and "[irc.example.net:#a] hi" in another session's window.
void TMainWin::ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                                  const TFrameChild& source)
{
    TFrameChild* active = ActiveChild();
    // The source window is skipped, or it would show its own line twice.
    if (!active || active == &source)
        return;
    std::string label;
    if (const auto* conversation = qobject_cast<const TConversationWin*>(&source))
        label = conversation->SourceLabel();
    const TIRCSession* sourceSession = SessionOfWindow(&source);
    if (!sourceSession)
        return;
    if (SessionOfWindow(active) != sourceSession)
        label = label.empty() ? sourceSession->ServerHost : sourceSession->ServerHost + ":" + label;

    const std::string tagged = "[" + label + "] " + std::string(text);
    if (auto* server = qobject_cast<TServerWin*>(active)) {
        // The nick is written into the text for a server window, with "*" standing in when there
        // is none.
        const std::string who = nick ? std::string(*nick) : std::string("*");
        server->AddMessage(std::nullopt, "<" + who + "> " + tagged, kind, true);
    } else if (auto* conversation = qobject_cast<TConversationWin*>(active)) {
        conversation->AddMessage(nick, tagged, kind, true, false);
    }
}

void TMainWin::ApplySettings()
{
    for (TFrameChild* child : ChildOrder())
        child->ApplySettings();
    // Comes last because the sort order is itself a setting and may have just changed.
    SortWindowButtons();
}

void TMainWin::LookupHost(std::string_view host, TServerWin& server)
{
    lookups_->LookupHost(host, server.Connection());
}

void TMainWin::CheckActiveForm()
{
    QWidget* form = ActiveForm();
    if (form == lastActiveForm_)
        return;
    // Stored before the calls below, so that a nested call that finds the same form returns at
    // once.
    lastActiveForm_ = form;
    // Coming back to the program activates its active child again.
    if (auto* child = qobject_cast<TFrameChild*>(form))
        child->FormActivate();
    ActiveFormChange();
}

void TMainWin::ActiveFormChange()
{
    const bool hasChildren = !mdiArea_->subWindowList().isEmpty();
    actions_.cascade->setEnabled(hasChildren);
    actions_.tile->setEnabled(hasChildren);
    actions_.minimizeAll->setEnabled(hasChildren);
    // True for a form that leads to a server window, false for a dialog or the bare frame.
    const bool connected = ActiveSession() != nullptr;
    actions_.disconnect->setEnabled(connected);
    actions_.channelList->setEnabled(connected);
    UpdateStatusPanels();
    if (TFrameChild* child = qobject_cast<TFrameChild*>(ActiveForm())) {
        const ScriptWindow target = child->ScriptTarget();
        // Fired after the actions and panels match the new form; a child without a script target
        // fires nothing.
        if (!std::holds_alternative<std::monostate>(target))
            FireScriptEvent(SE_ACTIVE, target);
    }
}

bool TMainWin::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        statusBar_->SetPanelText(0, static_cast<QStatusTipEvent*>(event)->tip());
        // Handled here so that QMainWindow does not also pass the tip to a QStatusBar. An empty
        // tip clears panel 0.
        return true;
    }
    return QMainWindow::event(event);
}
