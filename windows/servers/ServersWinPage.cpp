// The settings page of the servers dialog: its controls, filling them from a
// node, storing them into one, and the inherit display rules.
#include "windows/servers/ServersWin.h"

#include "settings/Server.h"
#include "windows/forms/FieldText.h"
#include "windows/forms/FileEdit.h"
#include "windows/forms/FormStorage.h"
#include "windows/forms/ScrollablePage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

const QString kInheritHint
    = QStringLiteral("If set, these details will be taken from the parent server in the hierarchy");

// Indexed by ServerMessage, so the order must stay part, quit, finger, away. FillPage and Store
// use the message number directly: 2 (MsgFinger) picks SRV_FINGER_RANDOM. Another order would tie
// a radio choice to the wrong message.
constexpr std::array<std::uint32_t, 4> kRandomBits = {SRV_PART_RANDOM, SRV_QUIT_RANDOM, SRV_FINGER_RANDOM,
                                                      SRV_AWAY_RANDOM};

// The caller places the box in its layout and connects its click, since the group of controls it
// governs differs from page to page.
QCheckBox* InheritBox(QWidget* parent)
{
    auto* box = new QCheckBox(QStringLiteral("&Inherit from the parent server"), parent);
    box->setToolTip(kInheritHint);
    return box;
}

// The buddy link lets the "&" shortcut in the caption move the focus to the edit; without it the
// label's mnemonic would lead nowhere.
QLineEdit* LabelledEdit(QFormLayout* form, QWidget* parent, const QString& label, const QString& hint = {})
{
    auto* edit = new QLineEdit(parent);
    edit->setToolTip(hint);
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

// Writes the bit both ways, so an unchecked box clears a bit the node already had.
void SetBit(FlagSet& flags, std::uint32_t bit, const QAbstractButton* box)
{
    flags.SetTo(bit, box->isChecked());
}

// The fixed text and the file of a message, const or not with the node.
template <typename Node>
auto& MessageText(Node& node, int message)
{
    switch (message) {
    case MsgPart:
        return node.Part;
    case MsgQuit:
        return node.Quit;
    case MsgFinger:
        return node.Finger;
    // MsgAway lands here together with any number outside 0 to 2, so the function returns a member
    // on each path.
    default:
        return node.Away;
    }
}

// The return type is deduced, so the four members must share one type. FillPage passes a const
// node and gets a const reference to read; Store passes a mutable one and assigns through the
// result.
template <typename Node>
auto& MessageFile(Node& node, int message)
{
    switch (message) {
    case MsgPart:
        return node.PartFile;
    case MsgQuit:
        return node.QuitFile;
    case MsgFinger:
        return node.FingerFile;
    default:
        return node.AwayFile;
    }
}

// Room beside the last tab for the style's tab-bar inset.
constexpr int kTabBarSlack = 8;

}  // namespace

// Besides making its tab, each builder sets its own pointers in page_. All six must have run
// before FillPage, Store or an inherit handler, because those dereference the pointers without a
// null check.
void TServersWin::BuildPages()
{
    pages_ = new QTabWidget(this);
    pages_->addTab(ScrollablePage(BuildDetailsPage(), pages_), QStringLiteral("Server de&tails"));
    pages_->addTab(ScrollablePage(BuildUserPage(), pages_), QStringLiteral("User in&formation"));
    pages_->addTab(ScrollablePage(BuildConnectionPage(), pages_), QStringLiteral("C&onnection"));
    pages_->addTab(ScrollablePage(BuildOnConnectPage(), pages_), QStringLiteral("&On connect"));
    pages_->addTab(ScrollablePage(BuildMessagesPage(), pages_), QStringLiteral("&Messages"));
    pages_->addTab(ScrollablePage(BuildEventsPage(), pages_), QStringLiteral("&Events"));
}

// Works in two passes: first the tab widget claims the width of all its tabs, then the dialog's
// resulting minimum is compared with the screen and the surplus is taken back. The tabs and the
// dialog's layout must exist by then.
void TServersWin::KeepTabsInView()
{
    // Every tab in view, none behind scroll arrows, as far as the screen is
    // wide enough for it.
    const int frame = pages_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pages_);
    const int allTabs = pages_->tabBar()->sizeHint().width() + 2 * frame + kTabBarSlack;
    pages_->setMinimumWidth(allTabs);
    // Makes the layout take in the new minimum width at once; otherwise the size hint read next
    // could still be the one from before the change.
    layout()->activate();
    // Measures the whole dialog, so whatever stands beside the tabs counts too. If the dialog
    // needs 1100 pixels and 1000 are free, the excess is 100, and a tab width of 640 drops to 540.
    // The floor of 0 keeps the minimum from going negative when the excess is larger than the
    // tabs.
    const int excess = minimumSizeHint().width() - ScreenRoom(*this).width();
    if (excess > 0)
        pages_->setMinimumWidth(std::max(0, allTabs - excess));
}

// There is no inherit box on this page, so ApplyInheritRules leaves these four fields alone.
QWidget* TServersWin::BuildDetailsPage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    page_.descr
        = LabelledEdit(form, page, QStringLiteral("D&escription"), QStringLiteral("A description for this server."));
    page_.host = LabelledEdit(form, page, QStringLiteral("&Server"), QStringLiteral("The address of the server."));
    page_.port = LabelledEdit(form, page, QStringLiteral("&Port"));
    page_.password = LabelledEdit(form, page, QStringLiteral("Pass&word"),
                                  QStringLiteral("The password required to connect to the server."));
    // Masks the display only; the field's text is still what was typed.
    page_.password->setEchoMode(QLineEdit::Password);
    // textEdited comes from the user's typing and not from text set by the program. Loading
    // another node into the page is therefore not taken for an edit of its description or host.
    connect(page_.descr, &QLineEdit::textEdited, this, &TServersWin::ServerDescrChange);
    connect(page_.host, &QLineEdit::textEdited, this, &TServersWin::ServerHostChange);
    return page;
}

QWidget* TServersWin::BuildUserPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    page_.userInherit = InheritBox(page);
    layout->addWidget(page_.userInherit);
    auto* form = new QFormLayout;
    page_.username = LabelledEdit(form, page, QStringLiteral("&Username"), QStringLiteral("Your username."));
    page_.realname
        = LabelledEdit(form, page, QStringLiteral("&Real name"), QStringLiteral("This will be shown in your /whois."));
    page_.nicks = LabelledEdit(form, page, QStringLiteral("&Nick(s)"),
        QStringLiteral("A comma-separated list of nicknames. They wil be tried in order until an "
                       "available one is found."));
    layout->addLayout(form);
    layout->addStretch(1);
    // clicked is emitted when the user presses the box, not by setChecked. FillPage can thus set
    // the box without running the handler, and the enabled state has to be brought up to date
    // through ApplyInheritRules afterwards. The other inherit boxes are connected the same way.
    connect(page_.userInherit, &QCheckBox::clicked, this, &TServersWin::ServerUserInheritClick);
    return page;
}

QWidget* TServersWin::BuildConnectionPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    page_.inheritConnection = InheritBox(page);
    page_.autoConnect = new QCheckBox(QStringLiteral("Connect on &startup"), page);
    page_.showMotd = new QCheckBox(QStringLiteral("Show the Message Of The &Day"), page);
    page_.invisible = new QCheckBox(QStringLiteral("Be in&visible"), page);
    page_.wallops = new QCheckBox(QStringLiteral("Receive &wall ops"), page);
    for (QCheckBox* box : {page_.inheritConnection, page_.autoConnect, page_.showMotd, page_.invisible, page_.wallops})
        layout->addWidget(box);

    auto* failure = new QGroupBox(QStringLiteral("On connection failure"), page);
    auto* failureLayout = new QGridLayout(failure);
    // The three radio buttons share the group box as parent, which makes them one exclusive choice
    // in Qt without a QButtonGroup. FillPage has to work around this exclusiveness to show no
    // choice at all.
    page_.connectRetry = new QRadioButton(QStringLiteral("&Try again with a delay of "), failure);
    page_.retryDelay = new QSpinBox(failure);
    // A spin box stops at 99 by default: a stored delay of 300 would be shown as 99, and Store
    // would write 99 back. The upper end matches the clamp in FillPage.
    page_.retryDelay->setRange(0, std::numeric_limits<int>::max());
    page_.connectNext = new QRadioButton(QStringLiteral("Connect to the ne&xt server"), failure);
    page_.doNothing = new QRadioButton(QStringLiteral("Do &nothing"), failure);
    failureLayout->addWidget(page_.connectRetry, 0, 0);
    failureLayout->addWidget(page_.retryDelay, 0, 1);
    failureLayout->addWidget(new QLabel(QStringLiteral("seconds"), failure), 0, 2);
    failureLayout->addWidget(page_.connectNext, 1, 0, 1, 3);
    failureLayout->addWidget(page_.doNothing, 2, 0, 1, 3);
    layout->addWidget(failure);
    layout->addStretch(1);
    connect(page_.inheritConnection, &QCheckBox::clicked, this, &TServersWin::InheritConnectionClick);
    return page;
}

QWidget* TServersWin::BuildOnConnectPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    page_.inheritOnConnect = InheritBox(page);
    layout->addWidget(page_.inheritOnConnect);
    page_.channels = new QPlainTextEdit(page);
    page_.channels->setToolTip(QStringLiteral(
        "Insert here the channels you want to join after connecting to this server, one per line"));
    page_.commands = new QPlainTextEdit(page);
    for (auto [caption, memo] : {std::pair(QStringLiteral("Automatically &join channels"), page_.channels),
                                 std::pair(QStringLiteral("&Execute these commands"), page_.commands)}) {
        // A line stands for one channel or one command, so long ones scroll sideways; wrapped, one
        // entry would look like two.
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        auto* label = new QLabel(caption, page);
        label->setBuddy(memo);
        layout->addWidget(label);
        // Both memos get the same stretch and share the spare height evenly, so this page has no
        // stretch at its end.
        layout->addWidget(memo, 1);
    }
    connect(page_.inheritOnConnect, &QCheckBox::clicked, this, &TServersWin::InheritOnConnectClick);
    return page;
}

QWidget* TServersWin::BuildMessagesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    page_.inheritMessages = InheritBox(page);
    layout->addWidget(page_.inheritMessages);
    // In ServerMessage order, since the loop counter below serves as heading index, as index into
    // page_.messages and as the message number given to the handler.
    const std::array<QString, 4> headings = {QStringLiteral("Part reason"), QStringLiteral("Quit reason"),
                                             QStringLiteral("Finger message"), QStringLiteral("Away reason")};
    for (int message = 0; message < 4; ++message) {
        auto* group = new QGroupBox(headings[static_cast<std::size_t>(message)], page);
        auto* grid = new QGridLayout(group);
        ServerMessageControls& controls = page_.messages[static_cast<std::size_t>(message)];
        controls.fixed = new QRadioButton(QStringLiteral("Fixed"), group);
        controls.text = new QLineEdit(group);
        controls.random = new QRadioButton(QStringLiteral("Random line from"), group);
        controls.file = new TFileEdit(group, TFileEdit::Mode::OpenFile);
        // Each pair is a choice of its own.
        auto* choice = new QButtonGroup(group);
        choice->addButton(controls.fixed);
        choice->addButton(controls.random);
        grid->addWidget(controls.fixed, 0, 0);
        grid->addWidget(controls.text, 0, 1);
        grid->addWidget(controls.random, 1, 0);
        grid->addWidget(controls.file, 1, 1);
        // The nick row belongs to the away message alone, so awayChangeNick and awayNick are set
        // in the last round of the loop.
        if (message == MsgAway) {
            page_.awayChangeNick = new QCheckBox(QStringLiteral("Change nick to"), group);
            page_.awayNick = new QLineEdit(group);
            grid->addWidget(page_.awayChangeNick, 2, 0);
            grid->addWidget(page_.awayNick, 2, 1);
            connect(page_.awayChangeNick, &QCheckBox::clicked, this, &TServersWin::MsgsAwayChangeNickClick);
        }
        layout->addWidget(group);
        // Both buttons are connected because the one that the group switches off emits no click.
        // The message number is captured by value, as the loop variable is gone by the time a
        // handler runs.
        for (QRadioButton* button : {controls.fixed, controls.random})
            connect(button, &QRadioButton::clicked, this, [this, message] { MessageChoiceClick(message); });
    }
    layout->addStretch(1);
    connect(page_.inheritMessages, &QCheckBox::clicked, this, &TServersWin::InheritMessagesClick);
    return page;
}

QWidget* TServersWin::BuildEventsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    page_.inheritEvents = InheritBox(page);
    layout->addWidget(page_.inheritEvents);
    auto* form = new QFormLayout;
    // The position of an item is the value stored in EventDisplay: 0, 1 or 2. All three lists keep
    // three items, which the "value < 3" test in FillPage relies on; reordering a list would
    // change the meaning of stored settings.
    const QStringList onChannel = {QStringLiteral("Show on channel"), QStringLiteral("Show on status"),
                                   QStringLiteral("Hide")};
    const QStringList onActive = {QStringLiteral("Show on active window"), QStringLiteral("Show on status"),
                                  QStringLiteral("Hide")};
    const QStringList notices = {QStringLiteral("Default behaviour"), QStringLiteral("Show on status"),
                                 QStringLiteral("Hide")};
    // In the order shown; each with its EventDisplay index.
    const struct {
        const char* label;
        std::size_t index;
        // Refers to the lists above, which outlive the table; the combo box takes its own copy of
        // the strings.
        const QStringList& items;
    } rows[] = {
        {"&Joins", 0, onChannel},      {"&Parts", 1, onChannel},       {"&Quits", 2, onChannel},
        {"&Kicks", 3, onChannel},      {"&Nick changes", 4, onChannel}, {"In&vites", 5, onActive},
        {"Noti&fications", 7, onActive}, {"No&tices", 6, notices},
    };
    for (const auto& row : rows) {
        auto* combo = new QComboBox(page);
        combo->addItems(row.items);
        auto* label = new QLabel(QString::fromLatin1(row.label), page);
        label->setBuddy(combo);
        form->addRow(label, combo);
        // Filed under the event's index, not the row's position: "Notifications" is shown seventh
        // but goes to slot 7, and "Notices" comes last but goes to slot 6. FillPage and Store can
        // then use one index for both arrays.
        page_.events[row.index] = combo;
    }
    layout->addLayout(form);
    layout->addStretch(1);
    connect(page_.inheritEvents, &QCheckBox::clicked, this, &TServersWin::InheritEventsClick);
    return page;
}

// Copies the node's values into the controls but leaves their enabled state alone, so
// ApplyInheritRules is needed after it for the page to match the inherit boxes.
void TServersWin::FillPage(const TServer& node)
{
    // Keeps the earlier value and puts it back at the end, so a fill made inside a longer quiet
    // stretch does not end that stretch too soon.
    const bool wasQuiet = std::exchange(quiet_, true);
    ShowBytes(*page_.descr, node.Descr);
    ShowBytes(*page_.host, node.Host);
    ShowBytes(*page_.port, node.Port);
    ShowBytes(*page_.password, node.Password);
    page_.userInherit->setChecked(node.Flags.IsSet(SRV_INHERIT_USER));
    ShowBytes(*page_.username, node.Username);
    ShowBytes(*page_.realname, node.Realname);
    ShowBytes(*page_.nicks, node.NicksText());
    page_.inheritConnection->setChecked(node.Flags.IsSet(SRV_INHERIT_CONNECTION));
    page_.autoConnect->setChecked(node.Flags.IsSet(SRV_AUTO_CONNECT));
    page_.showMotd->setChecked(node.Flags.IsSet(SRV_SHOW_MOTD));
    page_.invisible->setChecked(node.Flags.IsSet(SRV_INVISIBLE));
    page_.wallops->setChecked(node.Flags.IsSet(SRV_WALLOPS));
    // The node's delay is unsigned 32-bit, the spin box takes an int. 3000000000 is cut to
    // 2147483647; cast directly it would turn negative and be shown as 0.
    page_.retryDelay->setValue(static_cast<int>(std::min<std::uint32_t>(node.ReconnectDelay,
                                                                         std::numeric_limits<int>::max())));
    // A value without a button checks none of the three.
    for (QRadioButton* button : {page_.connectRetry, page_.connectNext, page_.doNothing}) {
        // Qt ignores setChecked(false) on the checked button of an exclusive group, so the rule is
        // lifted for the moment. Otherwise the choice of the node shown before would remain when
        // this node's action matches no button.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    if (node.FailureAction == FailureRetry)
        page_.connectRetry->setChecked(true);
    else if (node.FailureAction == FailureNextServer)
        page_.connectNext->setChecked(true);
    else if (node.FailureAction == FailureNothing)
        page_.doNothing->setChecked(true);
    page_.inheritOnConnect->setChecked(node.Flags.IsSet(SRV_INHERIT_ON_CONNECT));
    ShowLines(*page_.channels, node.Channels);
    ShowLines(*page_.commands, node.Commands);
    page_.inheritMessages->setChecked(node.Flags.IsSet(SRV_INHERIT_MESSAGES));
    for (int message = 0; message < 4; ++message) {
        ServerMessageControls& controls = page_.messages[static_cast<std::size_t>(message)];
        // Checking one button is enough, as the pair's button group unchecks the other. Text and
        // file are both filled below, whichever is chosen.
        const bool random = node.Flags.IsSet(kRandomBits[static_cast<std::size_t>(message)]);
        (random ? controls.random : controls.fixed)->setChecked(true);
        ShowBytes(*controls.text, MessageText(node, message));
        controls.file->ShowBytes(MessageFile(node, message));
    }
    page_.awayChangeNick->setChecked(node.Flags.IsSet(SRV_AWAY_CHANGE_NICK));
    ShowBytes(*page_.awayNick, node.AwayNick);
    page_.inheritEvents->setChecked(node.Flags.IsSet(SRV_INHERIT_EVENTS));
    for (std::size_t i = 0; i < kEventDisplayCount; ++i) {
        const std::uint32_t value = node.EventDisplay[i];
        // A value of 3 or more has no item and shows as an empty combo box. Store skips such a
        // box, so a node holding 7 still holds 7 afterwards unless the user picks an item.
        page_.events[i]->setCurrentIndex(value < 3 ? static_cast<int>(value) : -1);
    }
    quiet_ = wasQuiet;
}

// The counterpart of FillPage. The page must still show this node's values when it runs, so it has
// to come before the page is filled from another node. Disabled controls are stored as well: a
// node that inherits a group keeps its own values beside the inherit bit.
void TServersWin::Store(TServer& node) const
{
    node.Descr = FieldBytes(*page_.descr);
    node.Host = FieldBytes(*page_.host);
    node.Port = FieldBytes(*page_.port);
    node.Password = FieldBytes(*page_.password);
    SetBit(node.Flags, SRV_INHERIT_USER, page_.userInherit);
    node.Username = FieldBytes(*page_.username);
    node.Realname = FieldBytes(*page_.realname);
    node.SetNicks(FieldBytes(*page_.nicks));
    SetBit(node.Flags, SRV_INHERIT_CONNECTION, page_.inheritConnection);
    SetBit(node.Flags, SRV_AUTO_CONNECT, page_.autoConnect);
    SetBit(node.Flags, SRV_SHOW_MOTD, page_.showMotd);
    SetBit(node.Flags, SRV_INVISIBLE, page_.invisible);
    SetBit(node.Flags, SRV_WALLOPS, page_.wallops);
    // With no button checked, as after filling from an action without a button, the result is
    // FailureNothing.
    node.FailureAction = page_.connectRetry->isChecked()  ? FailureRetry
                         : page_.connectNext->isChecked() ? FailureNextServer
                                                          : FailureNothing;
    // The spin box range starts at 0, so the cast never meets a negative number.
    node.ReconnectDelay = static_cast<std::uint32_t>(page_.retryDelay->value());
    SetBit(node.Flags, SRV_INHERIT_ON_CONNECT, page_.inheritOnConnect);
    node.SetChannels(MemoLines(*page_.channels));
    node.SetCommands(MemoLines(*page_.commands));
    SetBit(node.Flags, SRV_INHERIT_MESSAGES, page_.inheritMessages);
    // The text and the file are both stored whatever the radio choice, so switching from a random
    // line back to the fixed text finds the old wording in place.
    for (int message = 0; message < 4; ++message) {
        const ServerMessageControls& controls = page_.messages[static_cast<std::size_t>(message)];
        SetBit(node.Flags, kRandomBits[static_cast<std::size_t>(message)], controls.random);
        MessageText(node, message) = FieldBytes(*controls.text);
        MessageFile(node, message) = controls.file->Bytes();
    }
    SetBit(node.Flags, SRV_AWAY_CHANGE_NICK, page_.awayChangeNick);
    node.AwayNick = FieldBytes(*page_.awayNick);
    SetBit(node.Flags, SRV_INHERIT_EVENTS, page_.inheritEvents);
    for (std::size_t i = 0; i < kEventDisplayCount; ++i)
        if (const int value = page_.events[i]->currentIndex(); value >= 0)
            node.EventDisplay[i] = static_cast<std::uint32_t>(value);
}

// Runs the click handlers by hand, because setting the boxes from code emits no click. They read
// nothing but the controls' present state, so repeating them does no harm and their order does not
// matter.
void TServersWin::ApplyInheritRules()
{
    ServerUserInheritClick();
    InheritConnectionClick();
    InheritOnConnectClick();
    InheritMessagesClick();
    InheritEventsClick();
}

// Changes the enabled state and not the texts, so clearing the box again brings back the node's
// own names as they were.
void TServersWin::ServerUserInheritClick()
{
    const bool own = !page_.userInherit->isChecked();
    for (QWidget* control : {page_.username, page_.realname, page_.nicks})
        control->setEnabled(own);
}

// "Connect on startup" is left out on purpose of the list: it stays editable while the rest of the
// page is inherited.
void TServersWin::InheritConnectionClick()
{
    const bool own = !page_.inheritConnection->isChecked();
    // The list type is spelled out because check boxes, radio buttons and a spin box have no
    // common type that a plain braced list could deduce.
    for (QWidget* control : std::initializer_list<QWidget*>{page_.showMotd, page_.invisible, page_.wallops,
                                                            page_.connectRetry, page_.retryDelay, page_.connectNext,
                                                            page_.doNothing})
        control->setEnabled(own);
}

void TServersWin::InheritOnConnectClick()
{
    const bool own = !page_.inheritOnConnect->isChecked();
    page_.commands->setEnabled(own);
    page_.channels->setEnabled(own);
}

// Inheriting switches the whole page off. Otherwise the radio buttons and the nick box come on
// first, and the fields beside them then follow their own button or box.
void TServersWin::InheritMessagesClick()
{
    const bool own = !page_.inheritMessages->isChecked();
    for (const ServerMessageControls& controls : page_.messages) {
        controls.fixed->setEnabled(own);
        controls.random->setEnabled(own);
        // Fields are only switched off in this loop; which of the two comes on depends on the
        // radio choice, settled further down.
        if (!own) {
            controls.text->setEnabled(false);
            controls.file->setEnabled(false);
        }
    }
    page_.awayChangeNick->setEnabled(own);
    if (!own) {
        page_.awayNick->setEnabled(false);
        // The handlers below do not look at the inherit box. Without this return they would enable
        // fields again on an inherited page.
        return;
    }
    for (int message = 0; message < 4; ++message)
        MessageChoiceClick(message);
    MsgsAwayChangeNickClick();
}

// Enables exactly one of the two fields: with "Random line from" checked for message 1, the quit
// text goes grey and the quit file opens. It ignores the inherit box, which suits a click because
// the radio buttons are disabled while messages are inherited.
void TServersWin::MessageChoiceClick(int message)
{
    const ServerMessageControls& controls = page_.messages[static_cast<std::size_t>(message)];
    const bool fixed = controls.fixed->isChecked();
    controls.text->setEnabled(fixed);
    controls.file->setEnabled(!fixed);
}

// Likewise blind to the inherit box; InheritMessagesClick calls it only when the node has messages
// of its own.
void TServersWin::MsgsAwayChangeNickClick()
{
    page_.awayNick->setEnabled(page_.awayChangeNick->isChecked());
}

void TServersWin::InheritEventsClick()
{
    const bool own = !page_.inheritEvents->isChecked();
    // Visits every slot, so each index below kEventDisplayCount needs a row in BuildEventsPage; a
    // slot left out would be a null pointer here.
    for (QComboBox* combo : page_.events)
        combo->setEnabled(own);
}
