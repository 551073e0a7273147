/*
 * Runs the window of a private conversation: it makes the session, prints the lines it is given,
 * and passes typed text and dropped files on. The window is built in stages: the constructor makes
 * the session and the list, BuildControls() adds the tool bar and input line at the first show or
 * first getter call, and Open() adds the window button, the log and the script event. Members of a
 * later stage are null until then, so methods that can run earlier test them. Closing goes through
 * FormClose(), which tells the session and takes the button away.
 */
#include "windows/conversation/QueryWin.h"

#include "platform/DisplayText.h"
#include "session/ServerConnection.h"
#include "session/query/QuerySession.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "windows/MySpeedButton.h"
#include "windows/QtColors.h"
#include "windows/conversation/FileDrop.h"
#include "windows/conversation/IRCEdit.h"
#include "windows/conversation/ServerWin.h"
#include "windows/conversation/StatusHint.h"
#include "windows/conversation/SubWindowSize.h"
#include "windows/conversation/WindowPrint.h"
#include "windows/frame/ChildFrames.h"
#include "windows/frame/MainWin.h"
#include "windows/view/IRCList.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QToolBar>
#include <QVBoxLayout>

TQueryWin::TQueryWin(TServerWin& server, std::string_view nick)
    : server_(server), frame_(server.Frame())
{
    setWindowTitle(QStringLiteral("Query"));
    session_ = new QuerySession(server_.Connection(), nick);
    session_->setParent(this);
    session_->SetView(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    view_ = new TIRCList(this, &server_, &Preferences.GetColors());
    MirrorToolTipInStatusBar(*view_);
    view_->ShowTimestamp(Preferences.GetShowTimestamp());
    view_->ShowNick(true);
    view_->SetAdaptToNick(Preferences.GetAdaptiveNick());
    connect(view_, &TIRCList::OnDblClick, this, &TQueryWin::ViewDblClick);
    layout->addWidget(view_, 1);

    UpdateCaption();
    // Needs view_; the input line does not exist yet and gets its font in BuildControls().
    ApplyFonts();
}

void TQueryWin::BuildControls()
{
    // The tool bar marks the controls as made, so showEvent() and the getters can all call this.
    if (toolBar_)
        return;
    BuildToolBar();
    BuildInput();
    view_->SetPopupMenuSource([this] { return Popup(); });
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Goes above the list, which the constructor put in first; the input panel goes below.
    layout->insertWidget(0, toolBar_);
    layout->addWidget(panelBottom_);
    ApplyFonts();
    // Catches up with a chat or log that started before the buttons existed.
    dccChatButton_->setChecked(dccChatDown_);
    logButton_->setChecked(log_.IsOpen());
    // Qt does not show children added to a visible parent, and inside showEvent() the window
    // already counts as visible.
    if (isVisible()) {
        toolBar_->show();
        panelBottom_->show();
    }
}

void TQueryWin::BuildInput()
{
    panelBottom_ = new QFrame(this);
    static_cast<QFrame*>(panelBottom_)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panelBottom_->setAutoFillBackground(true);
    panelBottom_->setBackgroundRole(QPalette::Base);
    auto* bottom = new QVBoxLayout(panelBottom_);
    bottom->setContentsMargins(0, 0, 0, 0);
    input_ = new TIRCEdit(panelBottom_);
    input_->OnMessage = [this](const std::string& text) { session_->InputText(text); };
    input_->OnCommand = [this](const std::string& text) { session_->InputCommand(text); };
    input_->OnFilesDropped = [this](const QStringList& files) { SendFiles(files); };
    input_->SetWheelTarget(view_);
    bottom->addWidget(input_, 0, Qt::AlignTop);
    view_->SetInputCtrl(input_);
    // Focus given to the window lands in the input line; ActivateRequested() counts on it.
    setFocusProxy(input_);
}

QMenu* TQueryWin::Popup()
{
    if (!popup_)
        BuildPopup();
    return popup_;
}

TIRCEdit* TQueryWin::Input()
{
    BuildControls();
    return input_;
}

QToolBar* TQueryWin::ToolBar()
{
    BuildControls();
    return toolBar_;
}

QAction* TQueryWin::DccChatButton()
{
    BuildControls();
    return dccChatButton_;
}

QAction* TQueryWin::LogButton()
{
    BuildControls();
    return logButton_;
}

QAction* TQueryWin::VideoChatButton()
{
    BuildControls();
    return videoChatButton_;
}

TQueryWin::~TQueryWin()
{
    // The session is a child, freed by the QWidget destructor when this class's part is already
    // gone; until then it must not call the view.
    session_->SetView(nullptr);
}

std::string TQueryWin::Peer() const
{
    return session_->Peer();
}

ScriptWindow TQueryWin::ScriptTarget() const
{
    return static_cast<QueryTarget*>(session_);
}

ConversationTarget* TQueryWin::Target()
{
    return session_;
}

void TQueryWin::UpdateCaption()
{
    // Kept as bytes, as AddMessage() hands it to PrintLine(); the title gets the decoded form.
    // Peer ann on host hub gives "ann - hub".
    caption_ = Peer() + " - " + server_.Connection().Server().Host;
    setWindowTitle(DecodeForDisplay(caption_));
}

void TQueryWin::showEvent(QShowEvent* event)
{
    BuildControls();
    TConversationWin::showEvent(event);
    // A later show, as after hiding, ends here: fitting the size and opening belong to the first.
    if (shown_)
        return;
    shown_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !sub->isMaximized())
        FitIntoArea(*sub);
    Open();
}

void TQueryWin::Open()
{
    if (opened_)
        return;
    opened_ = true;
    button_ = frame_.AddWindowButtonWithMenuSource(Peer(), this, WindowBarKind::Query, [this] { return Popup(); });
    // The frame activated the window as it appeared, before the button was there.
    if (frame_.ActiveChild() == this)
        FormActivate();
    setAcceptDrops(true);
    if (Preferences.GetLogQueries())
        SetLogging(true);
    // Comes last, so a script that reacts finds the button made and the log preference applied.
    FireScriptEvent(SE_OPEN, static_cast<QueryTarget*>(session_));
}

void TQueryWin::FormActivate()
{
    server_.SetCurrentWindow(this);
    frame_.SelectWindowButton(button_);
}

void TQueryWin::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TQueryWin::FormClose()
{
    // Also closes the chat, so no socket event reaches the closed window.
    session_->WindowClosing();
    // Another window may be current by now, and must stay so.
    if (server_.CurrentWindow() == this)
        server_.SetCurrentWindow(nullptr);
    frame_.RemoveWindowButton(button_);
    setAcceptDrops(false);
}

void TQueryWin::ApplyFonts()
{
    view_->setFont(ToQFont(Preferences.GetQueryFont()));
    if (!input_)
        return;
    const QFont inputFont = ToQFont(Preferences.GetInputFont());
    input_->setFont(inputFont);
    // A font 16 pixels high gives a panel of 22 and an input line of 20, the 2 pixels being the
    // frame's top and bottom lines.
    const int panelHeight = QFontMetrics(inputFont).height() + 6;
    panelBottom_->setFixedHeight(panelHeight);
    input_->setFixedHeight(panelHeight - 2);
}

void TQueryWin::ApplySettings()
{
    ApplyFonts();
    view_->ShowTimestamp(Preferences.GetShowTimestamp());
    view_->SetAdaptToNick(Preferences.GetAdaptiveNick());
    view_->update();
}

void TQueryWin::AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                           bool noSound)
{
    // When PrintLine() returns false the sound is skipped too, whatever noSound says.
    if (!PrintLine({frame_, *view_, log_, button_, frame_.ActiveForm() == this, true},
                   {FilterWindowKind::Query, caption_, this}, nick, text, kind, noFilter))
        return;
    if (!noSound && (kind == EvMessage || kind == EvDCCChat || kind == EvAction))
        Preferences.GetSounds().Play(SoundQuery);
}

void TQueryWin::PeerChanged()
{
    UpdateCaption();
    // Null until Open() makes it; Open() then reads the new peer itself.
    if (button_)
        button_->SetCaption(Peer());
}

void TQueryWin::DccButtonChanged(bool down)
{
    // Remembered for BuildControls(), as the change can come before the button is made.
    dccChatDown_ = down;
    if (dccChatButton_)
        dccChatButton_->setChecked(down);
}

void TQueryWin::CloseRequested()
{
    CloseChild(*this);
}

void TQueryWin::ActivateRequested()
{
    frame_.ActivateChild(*this);
    if (!SubWindowOf(*this))
        return;
    // The sub-window keeps the focus it had; the user who asked types here.
    setFocus();
}

void TQueryWin::ClearView()
{
    view_->Clear();
    view_->update();
}

void TQueryWin::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag enter event is also a move event, so one test serves both; the place does not matter,
    // as the whole window stands for the peer.
    dragMoveEvent(event);
}

void TQueryWin::dragMoveEvent(QDragMoveEvent* event)
{
    if (DroppedFiles(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TQueryWin::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(*event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    SendFiles(files);
}

void TQueryWin::SendFiles(const QStringList& files)
{
    // The window may be gone after a send; the guard then stops the loop before a member is
    // touched.
    const QPointer<TQueryWin> self(this);
    // Taken once: the files go to one name even if the peer's changes in between.
    const std::string nick = Peer();
    for (const QString& file : files) {
        // The name is passed as bytes in the file system's encoding, not as display text.
        server_.DccSendFiles(nick, QFile::encodeName(file).toStdString());
        if (!self)
            return;
    }
}

void TQueryWin::ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind)
{
    frame_.ShowInActiveWindow(nick, text, kind, *this);
}

void TQueryWin::FlashApp()
{
    frame_.FlashApp();
}

TQueryWin* OpenQueryWindow(TServerWin& server, std::string_view nick)
{
    QueryTarget* target = server.Connection().Windows().FindQueryWin(nick, true, false);
    if (!target)
        return nullptr;
    target->BringToFront();
    // What was found is the conversation, not its window, so the window is looked up among the
    // server's by its target; null if none has it.
    for (TConversationWin* window : server.Conversations())
        if (auto* query = qobject_cast<TQueryWin*>(window); query && query->Target() == target)
            return query;
    return nullptr;
}
