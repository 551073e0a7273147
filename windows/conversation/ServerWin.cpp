/*
 * Runs the window of one server connection from construction to teardown, and makes the channel
 * and query windows that belong to it. The constructor builds the view and input line before the
 * connection, which reports back to this window; connecting waits until the first show. Typed
 * lines pass the script event SE_INPUT before they run or are refused. New conversations are
 * registered with the connection, then adopted into the frame, and new channels come forward
 * through a posted check that waits for the link to fall quiet.
 */
#include "windows/conversation/ServerWin.h"

#include "platform/DisplayText.h"
#include "session/ConnectionContext.h"
#include "session/SendQueue.h"
#include "session/ServerConnection.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "windows/QtColors.h"
#include "windows/ToolWindows.h"
#include "windows/conversation/IRCEdit.h"
#include "windows/conversation/LinkBacklog.h"
#include "windows/conversation/StatusHint.h"
#include "windows/conversation/TypingHandOver.h"
#include "windows/forms/FormStorage.h"
#include "windows/frame/ChildFrames.h"
#include "windows/frame/MainWin.h"
#include "windows/view/IRCList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

TServerWin::TServerWin(TMainWin& frame, const TServer& settings) : frame_(frame)
{
    setWindowTitle(QStringLiteral("Server"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    view_ = new TIRCList(this, this, &Preferences.GetColors());
    MirrorToolTipInStatusBar(*view_);
    // Must come before SetPopupMenu, as it creates popupMenu_.
    BuildPopupMenu();
    view_->SetPopupMenu(popupMenu_);
    view_->ShowTimestamp(Preferences.GetShowTimestamp());
    view_->ShowNick(false);
    connect(view_, &TIRCList::OnDblClick, this, &TServerWin::ViewDblClick);
    layout->addWidget(view_, 1);

    panelBottom_ = new QWidget(this);
    panelBottom_->setAutoFillBackground(true);
    panelBottom_->setBackgroundRole(QPalette::Base);
    auto* bottom = new QVBoxLayout(panelBottom_);
    bottom->setContentsMargins(0, 0, 0, 0);
    input_ = new TIRCEdit(panelBottom_);
    input_->OnCommand = [this](const std::string& text) { InputCommand(text); };
    input_->OnMessage = [this](const std::string& text) { InputText(text); };
    input_->SetWheelTarget(view_);
    bottom->addWidget(input_, 0, Qt::AlignTop);
    layout->addWidget(panelBottom_);
    view_->SetInputCtrl(input_);
    setFocusProxy(input_);

    // Made after the view and input line, because it takes this window as its sink and may have
    // something to show. Making this window its QObject parent is what lets Of() find the window
    // from a connection.
    connection_ = std::make_unique<ServerConnection>(settings, frame_.Dispatcher(), frame_.Identd(), frame_.Resolver(),
                                                     *this, frame_.GetConnectionTimings());
    connection_->setParent(this);
    connection_->Windows().SetHost(this);
    ApplyFonts();
    caption_ = "Status: " + connection_->Server().Host;
    setWindowTitle(DecodeForDisplay(caption_));
    if (Preferences.GetLogServers())
        log_.Open(connection_->Server().Host, connection_->Server().Host);
}

ConnectionContext& TServerWin::Connection()
{
    return *connection_;
}

const ConnectionContext& TServerWin::Connection() const
{
    return *connection_;
}

ScriptWindow TServerWin::ScriptTarget() const
{
    return connection_.get();
}

TServerWin* TServerWin::Of(ConnectionContext& connection)
{
    // A connection without a parent, or with one of another type, gives null.
    return qobject_cast<TServerWin*>(connection.parent());
}

TServerWin::~TServerWin()
{
    current_ = nullptr;
    // Set before the conversations are deleted, so that it already holds while they go.
    destroying_ = true;
    connection_->Quit();
    for (const QPointer<TConversationWin>& window : conversations_)
        DeleteChild(window);
    // Released here while the view's pointer, the log and the other members still stand, since the
    // connection holds this window as its sink. It is also a QObject child, and deleting it now
    // takes it off the child list before ~QObject walks that list.
    connection_.reset();
    delete button_;
}

void TServerWin::showEvent(QShowEvent* event)
{
    TFrameChild::showEvent(event);
    if (shown_)
        return;
    // Show events come again, for instance after the window was hidden, but the button, SE_OPEN
    // and the connect belong to the first alone. The flag is set before FormShow so that a nested
    // show event cannot start them twice.
    shown_ = true;
    FormShow();
}

void TServerWin::FormShow()
{
    SetCurrentWindow(this);
    button_ = frame_.AddWindowButton(connection_->Server().Host, this, WindowBarKind::Server, popupMenu_);
    // The frame activated the window as it appeared, before the button was there.
    if (frame_.ActiveChild() == this)
        frame_.SelectWindowButton(button_);
    // The constructor may have opened the log already, when the menu entry was still unchecked.
    logAction_->setChecked(log_.IsOpen());
    input_->setFocus();
    FireScriptEvent(SE_OPEN, connection_.get());
    // Last, so that the button exists and the SE_OPEN handlers have run before the connection
    // starts.
    connection_->Connect();
}

void TServerWin::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TServerWin::FormClose()
{
    // The destructor calls Quit() too, which covers a window destroyed without being closed; one
    // closed and then destroyed reaches it twice.
    connection_->Quit();
    frame_.RemoveWindowButton(button_);
    // The placement is that of the parent widget, the frame's wrapper around this window, as the
    // window itself just fills it.
    if (parentWidget())
        SaveFormPlacement(*parentWidget(), kFormName);
    FireScriptEvent(SE_CLOSE, connection_.get());
}

void TServerWin::FormActivate()
{
    SetCurrentWindow(this);
    frame_.SelectWindowButton(button_);
}

bool TServerWin::IsActiveForm() const
{
    return frame_.ActiveForm() == this;
}

void TServerWin::ApplyFonts()
{
    view_->setFont(ToQFont(Preferences.GetStatusFont()));
    const QFont inputFont = ToQFont(Preferences.GetInputFont());
    input_->setFont(inputFont);
    // The input line sits 2 pixels short of its panel: a font 16 pixels high gives a panel of 22
    // and an input line of 20.
    const int panelHeight = QFontMetrics(inputFont).height() + 6;
    panelBottom_->setFixedHeight(panelHeight);
    input_->setFixedHeight(panelHeight - 2);
}

void TServerWin::ApplySettings()
{
    ApplyFonts();
    view_->update();
}

void TServerWin::SetCurrentWindow(TFrameChild* window)
{
    current_ = window;
}

void TServerWin::AdoptConversation(TConversationWin* window, bool behind)
{
    // Windows that were freed leave null pointers behind; adding a window is the moment they are
    // cleared out, so the list does not grow with every window ever opened.
    sweep_.SweepIfDue(conversations_, [](const QPointer<TConversationWin>& w) { return w.isNull(); });
    conversations_.emplace_back(window);
    if (behind)
        frame_.ShowChildBehind(*window);
    else
        frame_.AddChild(window)->show();
    window->Open();
}

std::vector<TConversationWin*> TServerWin::Conversations() const
{
    // A snapshot of plain pointers without the null entries: it is good only until one of the
    // windows is freed.
    std::vector<TConversationWin*> list;
    for (const QPointer<TConversationWin>& window : conversations_)
        if (window)
            list.push_back(window);
    return list;
}

ChannelTarget* TServerWin::CreateChannel(ConnectionContext& connection, std::string_view channel)
{
    // The factory is registered from elsewhere; with none, or when it makes no window, the
    // connection gets null and must do without.
    const ConversationFactory& factory = RegisteredWindows().channelWindow;
    TConversationWin* window = factory ? factory(*this, channel) : nullptr;
    if (!window)
        return nullptr;
    ChannelTarget* target = window->Target() ? window->Target()->AsChannel() : nullptr;
    // Listed before it opens, so its SE_OPEN handlers find it.
    if (target)
        connection.Windows().AddChanWin(target);
    TypingHandOver::Claim claim = TypingHandOver::TakeClaim(*this, channel);
    // With the link down there is no burst of joins to wait for, so the window opens in front at
    // once.
    if (!connection_->IsLinkUp()) {
        TIRCEdit* typedIn = claim.TypedIn();
        claim.End();
        AdoptConversation(window);
        HandTypingOver(typedIn, *window);
        return target;
    }
    // It waits behind until the server pauses: of the windows a replay or a
    // run of forced joins makes, only the newest comes to the front.
    AdoptConversation(window, true);
    BringForwardWhenQuiet(window, std::move(claim));
    return target;
}

bool TServerWin::UserIsTyping()
{
    // Looks at the focus of the whole application, so typing in another server's or conversation's
    // input line counts as well.
    const auto* input = qobject_cast<const TIRCEdit*>(QApplication::focusWidget());
    return input && !input->text().isEmpty();
}

void TServerWin::BringForwardWhenQuiet(TConversationWin* window, TypingHandOver::Claim claim)
{
    // Overwrites whatever window was waiting. If #a, #b and #c are made in one burst, the first
    // call posts the check, the other two just replace the window and its claim, and #c alone
    // comes forward.
    comingForward_ = window;
    comingClaim_ = std::move(claim);
    if (forwardCheckPosted_)
        return;
    forwardCheckPosted_ = true;
    // Runs on the next turn of the event loop. With this window as context, the check is dropped
    // if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        forwardCheckPosted_ = false;
        if (!comingForward_)
            return;
        // Counted, so that a link that never drains still lets one come forward now and then.
        if (LinkHasBytesWaiting(*connection_) && ++forwardChecks_ < kMaxForwardChecks) {
            // The flag was cleared above, so this call posts a new check for the same window and
            // claim. The pass that brings the count to kMaxForwardChecks no longer waits, even
            // with bytes still there.
            BringForwardWhenQuiet(comingForward_, std::move(comingClaim_));
            return;
        }
        forwardChecks_ = 0;
        const QPointer<TConversationWin> forward = comingForward_;
        comingForward_ = nullptr;
        const TypingHandOver::Claim claim = std::exchange(comingClaim_, {});
        // Only the line its join was typed in goes with it; other typing keeps the keyboard.
        TIRCEdit* typedIn = claim.TypedIn();
        claim.End();
        // A window that no longer waits behind is left alone. One whose join was typed in a known
        // input line comes forward even while the user types.
        if (frame_.IsWaiting(*forward) && (typedIn || !UserIsTyping())) {
            frame_.ActivateChild(*forward);
            HandTypingOver(typedIn, *forward);
        }
    });
}

void TServerWin::HandTypingOver(TIRCEdit* typedIn, TConversationWin& window)
{
    TIRCEdit* input = window.InputLine();
    // The text moves only if the new window really got the keyboard; otherwise it stays where it
    // was typed.
    if (typedIn && input && QApplication::focusWidget() == input)
        TypingHandOver::MoveTyping(*typedIn, *input);
}

QueryTarget* TServerWin::CreateQuery(ConnectionContext& connection, std::string_view nick)
{
    const ConversationFactory& factory = RegisteredWindows().queryWindow;
    TConversationWin* window = factory ? factory(*this, nick) : nullptr;
    if (!window)
        return nullptr;
    QueryTarget* target = window->Target() ? window->Target()->AsQuery() : nullptr;
    if (target)
        connection.Windows().AddQueryWin(target);
    // Whoever asked for it brings it to the front when it was the user.
    AdoptConversation(window, true);
    return target;
}

void TServerWin::QueueLine(const std::string& line)
{
    connection_->Queue().QueueLine(line);
}

void TServerWin::InputText(const std::string& text)
{
    // A script handler that returns 0 has dealt with the text, and the error is not shown.
    if (FireScriptEvent(SE_INPUT, connection_.get(), text) == 0)
        return;
    AddMessage(std::nullopt, "You cannot talk in this window!", EvError, true);
}

void TServerWin::InputCommand(const std::string& text)
{
    // The input line hands over "join #a" without its slash; scripts are given "/join #a", and the
    // command then runs in the form it arrived.
    if (FireScriptEvent(SE_INPUT, connection_.get(), "/" + text) == 0)
        return;
    RunCommand(text);
}

void TServerWin::RunCommand(std::string_view line)
{
    connection_->ExecuteCommand(nullptr, line);
}
