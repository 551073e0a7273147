/*
 * Runs the window of one channel between its model, the server window and the main frame. The
 * constructor makes just the model and the message view, so that lines can be printed before the
 * window is seen; BuildControls adds the topic bar, nick list and input line at the first show or
 * when an accessor needs them. What the model reports before that is skipped by the handlers or
 * stored, and BuildControls catches up on it. Open adds the window button and fires the script
 * event once, while closing informs the model, takes the button away and saves the layout of a
 * window that was shown.
 */
#include "windows/conversation/ChanWin.h"

#include "irc/FormattingCodes.h"
#include "platform/DisplayText.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/channel/ChannelModel.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ChannelTarget.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "windows/MySpeedButton.h"
#include "windows/QtColors.h"
#include "windows/conversation/ConversationColours.h"
#include "windows/conversation/IRCEdit.h"
#include "windows/conversation/IRCTopic.h"
#include "windows/conversation/ModeStrip.h"
#include "windows/conversation/NickListView.h"
#include "windows/conversation/ServerWin.h"
#include "windows/conversation/StatusGlyphs.h"
#include "windows/conversation/StatusHint.h"
#include "windows/conversation/SteadyLabel.h"
#include "windows/conversation/SubWindowSize.h"
#include "windows/conversation/WindowPrint.h"
#include "windows/forms/FormStorage.h"
#include "windows/frame/ChildFrames.h"
#include "windows/frame/MainWin.h"
#include "windows/view/IRCList.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QVBoxLayout>

TChanWin::TChanWin(TServerWin& server, std::string_view channel)
    : server_(server), frame_(server.Frame()), channel_(channel)
{
    setWindowTitle(QStringLiteral("Channel"));
    model_ = new ChannelModel(server_.Connection(), channel_);
    model_->setParent(this);
    model_->SetView(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    view_ = new TIRCList(splitter_, &server_, &Preferences.GetColors());
    MirrorToolTipInStatusBar(*view_);
    splitter_->addWidget(view_);
    layout->addWidget(splitter_, 1);

    view_->ShowTimestamp(Preferences.GetShowTimestamp());
    view_->ShowNick(true);
    view_->SetAdaptToNick(Preferences.GetAdaptiveNick());
    view_->setAcceptDrops(true);
    view_->installEventFilter(this);
    connect(view_, &TIRCList::OnDblClick, this, &TChanWin::ViewDblClick);

    caption_ = channel_ + " on " + server_.Connection().Server().Host;
    setWindowTitle(DecodeForDisplay(caption_));
    // The log's name drops the channel's prefix character: "#qt" becomes "qt". An empty name has
    // to start at 0, as substr(1) would throw. Opened before the first message, so that this line
    // is printed with the log in place.
    if (Preferences.GetLogChannels())
        log_.Open(server_.Connection().Server().Host, std::string_view(channel_).substr(channel_.empty() ? 0 : 1));
    AddMessage(std::nullopt, "You are now talking on " + channel_, EvInfo, true);
    // Sets just the view's font for now; BuildControls calls it again for the rest.
    ApplyFonts();
}

TChanWin::~TChanWin()
{
    // The model is a child, so it is freed after this body, when the window is no longer a
    // TChanWin: it must not call back into it. The input line and nick list let go of the model's
    // users for the same reason, as the model may be freed before them.
    model_->SetView(nullptr);
    if (input_)
        input_->SetNickList(nullptr);
    if (users_)
        users_->SetNickList(nullptr);
}

void TChanWin::BuildControls()
{
    // BuildLayout makes input_ last, so a non-null input_ means that the other controls exist too.
    // ApplyFonts relies on the same test.
    if (input_)
        return;
    BuildLayout();

    // Menu sources are functions, so a menu is not built until somebody opens it.
    view_->SetPopupMenuSource([this] { return ChanPopup(); });
    view_->SetInputCtrl(input_);

    input_->OnMessage = [this](const std::string& text) { model_->InputText(text); };
    input_->OnCommand = [this](const std::string& text) { model_->InputCommand(text); };
    input_->SetNickList(&model_->Users());
    input_->SetWheelTarget(view_);
    input_->SetChannelName(channel_);
    // Taken before InputDisabledChanged can grey the line below; it is the palette that goes back
    // when the channel is usable again.
    inputPalette_ = input_->palette();

    users_->SetNickList(&model_->Users());
    users_->SetPopupMenuSource([this] { return UserListMenu(); });
    users_->SetInputCtrl(input_);
    connect(users_, &TNickListView::UsersDblClick, this, &TChanWin::UsersDblClick);
    connect(users_, &TNickListView::FilesDropped, this, &TChanWin::FilesDropped);

    topic_->SetPopupMenuSource([this] {
        if (!topicPopup_)
            BuildTopicPopup();
        return topicPopup_;
    });
    topic_->SetInputCtrl(input_);
    ApplyFonts();
    setFocusProxy(input_);

    // What the model told while there was nothing to show it in.
    if (!model_->GetTopic().empty())
        TopicChanged(model_->GetTopic());
    if (!statsLabel_.empty())
        usersBox_->SetText(DecodeForDisplay(statsLabel_));
    ModesChanged();
    if (model_->InputDisabled())
        InputDisabledChanged(true);
    LayoutModeButtons();
    // Qt does not show children added to a window that is already visible, so panels made that
    // late are shown by hand.
    if (isVisible()) {
        panelTopic_->setVisible(true);
        panelRight_->setVisible(true);
        panelBottom_->setVisible(true);
    }
}

TChanWin& TChanWin::Built() const
{
    // Lets the const accessors make the controls on first use; the window itself must therefore
    // not be a const object.
    auto* self = const_cast<TChanWin*>(this);
    self->BuildControls();
    return *self;
}

QMenu* TChanWin::UserListMenu() const
{
    // Built() comes first because the new menu is handed to users_, which is null until the
    // controls are made.
    if (!Built().userListMenu_) {
        auto* self = const_cast<TChanWin*>(this);
        self->BuildUserListMenu();
        users_->SetPopupMenu(userListMenu_);
        users_->EnableMenuItems();
    }
    return userListMenu_;
}

QMenu* TChanWin::ChanPopup() const
{
    // Works without the other controls, so the window button can offer this menu for a window
    // never shown. The log check mark is read from log_ here only when the menu is made.
    if (!chanPopup_) {
        auto* self = const_cast<TChanWin*>(this);
        self->BuildChanPopup();
        self->logAction_->setChecked(log_.IsOpen());
    }
    return chanPopup_;
}

void TChanWin::BuildLayout()
{
    // The constructor installed a QVBoxLayout, which makes the cast valid. The splitter is already
    // in it, so the topic bar is inserted at 0 above it and the input panel appended below.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());

    panelTopic_ = new QFrame(this);
    static_cast<QFrame*>(panelTopic_)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panelTopic_->setAutoFillBackground(true);
    panelTopic_->setBackgroundRole(QPalette::Base);
    auto* topicRow = new QHBoxLayout(panelTopic_);
    topicRow->setContentsMargins(1, 1, 1, 1);
    topicRow->setSpacing(0);
    topic_ = new TIRCTopic(panelTopic_);
    topicRow->addWidget(topic_, 1);
    BuildModeButtons();
    topicRow->addWidget(panelModes_);
    layout->insertWidget(0, panelTopic_);

    panelRight_ = new QWidget(splitter_);
    auto* right = new QVBoxLayout(panelRight_);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    usersBox_ = new SteadyLabel(panelRight_);
    usersStats_ = usersBox_->Label();
    usersStats_->setAlignment(Qt::AlignCenter);
    right->addWidget(usersBox_);
    users_ = new TNickListView(panelRight_);
    right->addWidget(users_, 1);
    splitter_->addWidget(panelRight_);
    // Extra width goes to the message view; the nick list does not grow with the window.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // The nick list gives way first; a drag sets the width it wants.
    splitter_->installEventFilter(this);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { rightPanelWidth_ = panelRight_->width(); });

    panelBottom_ = new QFrame(this);
    static_cast<QFrame*>(panelBottom_)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panelBottom_->setAutoFillBackground(true);
    panelBottom_->setBackgroundRole(QPalette::Base);
    auto* bottom = new QHBoxLayout(panelBottom_);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    panelNick_ = new QWidget(panelBottom_);
    auto* nick = new QHBoxLayout(panelNick_);
    nick->setContentsMargins(2, 0, 3, 0);
    nick->setSpacing(2);
    statusLed_ = new QLabel(panelNick_);
    nickLabel_ = new QLabel(panelNick_);
    nick->addWidget(statusLed_, 0, Qt::AlignVCenter);
    nick->addWidget(nickLabel_, 0, Qt::AlignVCenter);
    bottom->addWidget(panelNick_);
    input_ = new TIRCEdit(panelBottom_);
    bottom->addWidget(input_, 1, Qt::AlignTop);
    layout->addWidget(panelBottom_);
}

ScriptWindow TChanWin::ScriptTarget() const
{
    return static_cast<ChannelTarget*>(model_);
}

ConversationTarget* TChanWin::Target()
{
    return model_;
}

void TChanWin::showEvent(QShowEvent* event)
{
    // Must precede FormShow, which lays out the mode buttons and updates the nick. On later shows
    // it returns at once, and shown_ keeps FormShow from repeating.
    BuildControls();
    TConversationWin::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TChanWin::FormShow()
{
    // The placement belongs to the MDI frame around this widget. A maximized frame is left as it
    // is; otherwise the saved geometry is applied and any maximized or minimized state that came
    // with it is removed.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !sub->isMaximized()) {
        FitIntoArea(*sub);
        RestoreFormPlacement(*sub, kFormName);
        sub->setWindowState(sub->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    }
    RestoreRightPanelWidth();
    LayoutModeButtons();
    UpdateNickLed();
    // Its mode letters are wanted now.
    model_->AskModesFirst();
    // The frame activated the window as it appeared.
    if (frame_.ActiveChild() == this)
        FormActivate();
}

void TChanWin::Open()
{
    // A second call would add another button and fire SE_OPEN again. The event comes last, when
    // the button already exists.
    if (opened_)
        return;
    opened_ = true;
    button_ = frame_.AddWindowButtonWithMenuSource(channel_, this, WindowBarKind::Channel,
                                                   [this] { return ChanPopup(); });
    // The frame activated the window as it appeared, before the button was there.
    if (frame_.ActiveChild() == this)
        FormActivate();
    FireScriptEvent(SE_OPEN, static_cast<ChannelTarget*>(model_));
}

void TChanWin::FormActivate()
{
    server_.SetCurrentWindow(this);
    frame_.SelectWindowButton(button_);
    // Activation can arrive before the first show has made the input line.
    if (input_)
        input_->setFocus();
}

void TChanWin::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TChanWin::FormClose()
{
    // The model hears of it first, while the window is still registered with the server window and
    // still has its button.
    model_->WindowClosing();
    // Another window may be current by now, and its entry must stay.
    if (server_.CurrentWindow() == this)
        server_.SetCurrentWindow(nullptr);
    frame_.RemoveWindowButton(button_);
    // A window that was never seen was never placed.
    if (!shown_)
        return;
    // Saved from the MDI frame, the same widget that FormShow restores.
    if (parentWidget())
        SaveFormPlacement(*parentWidget(), kFormName);
    SaveRightPanelWidth();
}

void TChanWin::CloseRequested()
{
    CloseChild(*this);
}

void TChanWin::ApplyFonts()
{
    view_->setFont(ToQFont(Preferences.GetChannelFont()));
    if (!input_)
        return;
    const QFont topicFont = ToQFont(Preferences.GetTopicFont());
    const QFont inputFont = ToQFont(Preferences.GetInputFont());
    topic_->setFont(topicFont);
    input_->setFont(inputFont);
    nickLabel_->setFont(inputFont);
    users_->setFont(ToQFont(Preferences.GetNicklistFont()));
    ApplyConversationColours(Preferences.GetColors(), *topic_, *users_);
    const int bottomHeight = QFontMetrics(inputFont).height() + 6;
    panelBottom_->setFixedHeight(bottomHeight);
    input_->setFixedHeight(bottomHeight - 2);
    panelTopic_->setFixedHeight(QFontMetrics(topicFont).height() + 7);
    panelModes_->SetButtonHeight(panelTopic_->height() - 2);
    users_->doItemsLayout();
    UpdateNickLed();
}

void TChanWin::ApplySettings()
{
    ApplyFonts();
    LayoutModeButtons();
    SortUsers();
    view_->ShowTimestamp(Preferences.GetShowTimestamp());
    view_->SetAdaptToNick(Preferences.GetAdaptiveNick());
    view_->update();
}

void TChanWin::SortUsers()
{
    model_->SortUsers();
}

void TChanWin::AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                          bool)
{
    AddMessage(nick, text, kind, noFilter);
}

void TChanWin::AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter)
{
    // button_ is null until Open, as it is for the constructor's own line. The active-form test
    // tells PrintLine whether this window is in front.
    PrintLine({frame_, *view_, log_, button_, frame_.ActiveForm() == this, true},
              {FilterWindowKind::Channel, caption_, this}, nick, text, kind, noFilter);
}

void TChanWin::AddMessageWithStripped(std::optional<std::string_view> nick, std::string_view text,
                                      std::string_view stripped, TIRCEvent kind, bool noFilter)
{
    // The same call as in AddMessage plus the caller's stripped text; a change to the arguments
    // belongs in both.
    PrintLine({frame_, *view_, log_, button_, frame_.ActiveForm() == this, true},
              {FilterWindowKind::Channel, caption_, this}, nick, text, kind, noFilter, stripped);
}

void TChanWin::InputDisabledChanged(bool disabled)
{
    // Nothing is lost by returning: BuildControls asks the model for InputDisabled() once the line
    // exists.
    if (!input_)
        return;
    // Starting from the saved palette each time makes enabling a plain restore. Only the
    // background changes; the line still accepts typing.
    QPalette palette = inputPalette_;
    if (disabled)
        palette.setColor(QPalette::Base, ToQColor(kDisabledInputColour));
    input_->setPalette(palette);
}

void TChanWin::OwnStatusChanged()
{
    UpdateNickLed();
}

void TChanWin::UpdateNickLed()
{
    if (!nickLabel_)
        return;
    nickLabel_->setText(DecodeForDisplay(server_.Connection().Session().Nick));
    const int icon = model_->OwnStatusIcon();
    const QColor background = panelBottom_->palette().color(QPalette::Base);
    // The nick text is set each time, but the picture is drawn again only for a new icon or
    // background. The background counts because the glyph is made for it, so a colour change needs
    // a new picture even with the same status.
    if (icon == statusLedIcon_ && background == statusLedBackground_)
        return;
    statusLedIcon_ = icon;
    statusLedBackground_ = background;
    statusLed_->setPixmap(StatusGlyphPicture(icon, background));
}

void TChanWin::TopicChanged(std::string_view topic)
{
    // A topic that comes too early is read again from the model by BuildControls.
    if (!topic_)
        return;
    topic_->SetTopic(topic);
    // The tooltip is plain text, so the formatting codes are taken out first.
    topic_->setToolTip(DecodeForDisplay(StripFormatting(topic)));
}

void TChanWin::StatsChanged(std::string_view label)
{
    // Stored before the test, because BuildControls takes the label from this copy and not from
    // the model.
    statsLabel_ = label;
    if (usersBox_)
        usersBox_->SetText(DecodeForDisplay(label));
}

void TChanWin::ClearView()
{
    view_->Clear();
    view_->update();
}

void TChanWin::ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind)
{
    frame_.ShowInActiveWindow(nick, text, kind, *this);
}

void TChanWin::FlashApp()
{
    frame_.FlashApp();
}
