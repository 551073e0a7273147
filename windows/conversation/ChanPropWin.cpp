/*
 * Builds the channel properties dialog, fills it from the channel's model and turns the edited
 * controls back into queued lines. The constructor only lays out the controls; the first show
 * copies the model's data into shown_, makes the dialog the model's sink for list replies and asks
 * for the lists, which then arrive through AddListEntry. OK hands that copy and Choice() to
 * ChannelPropertiesLines, provided the channel is still joined. The channel window can go while
 * exec() runs, so channel_ is tested before use and the sink is given up both in done() and in the
 * destructor.
 */
#include "windows/conversation/ChanPropWin.h"

#include "platform/DisplayText.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/ServerConnection.h"
#include "session/channel/ChannelModel.h"
#include "session/targets/ConnectionWindows.h"
#include "windows/conversation/ChanWin.h"
#include "windows/conversation/ChanWinDialogs.h"
#include "windows/conversation/ServerWin.h"
#include "windows/forms/DialogButtons.h"
#include "windows/forms/FormStorage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>

namespace {

// In the order of kChannelModeBoxes.
constexpr std::array<const char*, kChannelModeBoxes.size()> kModeCaptions = {
    "&No external messages", "&Moderated", "&Invite only", "&Secret", "&Private",
    "&Topic protection",     "&Anonymous ops", "&Quiet", "&Reop",
};

// Indexed like lists_, which AddListEntry indexes by ModeListKind: the order here has to follow
// that enum.
constexpr std::array<const char*, 3> kListPageCaptions = {"&Bans", "Ban E&xceptions", "In&vite list"};
constexpr std::array<int, 3> kListColumnWidths = {176, 80, 70};

// The bytes a control holds: the original ones while it still shows
// them unchanged (they need not be UTF-8), else the edited text.
std::string EditedBytes(const QString& shown, std::string_view original)
{
    // If a lone byte E9 is shown as é, toUtf8 would make it C3 A9, and a key nobody touched would
    // look edited.
    if (shown == DecodeForDisplay(original))
        return std::string(original);
    return shown.toUtf8().toStdString();
}

QString Shown(std::string_view bytes)
{
    return DecodeForDisplay(bytes);
}

}  // namespace

TChanPropWin::TChanPropWin(TChanWin& channel) : channel_(&channel)
{
    setWindowTitle(QStringLiteral("Channel properties"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->addTab(BuildModesPage(), QStringLiteral("Mo&des"));
    // List i lands on tab i + 1, behind the modes page: bans on tab 1, invites on tab 3.
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        lists_[i] = BuildList();
        pages_->addTab(lists_[i], QString::fromLatin1(kListPageCaptions[i]));
    }
    layout->addWidget(pages_);

    const DialogButtons buttons = AddOkCancel(*this, *layout);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    connect(ok_, &QPushButton::clicked, this, &TChanPropWin::OkClick);

    // A kick, a part echo or a lost connection may free the window while
    // the dialog runs.
    // The window is half gone by then: forget it before closing.
    connect(&channel, &QObject::destroyed, this, [this] {
        // reject() runs done(), which would reach for the model through channel_; once cleared,
        // DetachFromChannel leaves the dying window alone.
        channel_.clear();
        reject();
    });
    RestoreFormPlacement(*this, kFormName);
}

TChanPropWin::~TChanPropWin()
{
    // For a dialog destroyed without passing through done(); after done() the model no longer
    // points here and this does nothing.
    DetachFromChannel();
}

QWidget* TChanPropWin::BuildModesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Topic"), page), 0, 0);
    topic_ = new QComboBox(page);
    topic_->setEditable(true);
    // Enter in the edit field must not add an item: Choice relies on item i being TopicHistory[i].
    topic_->setInsertPolicy(QComboBox::NoInsert);
    topic_->setMinimumContentsLength(40);
    topic_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addWidget(topic_, 0, 1, 1, 3);

    auto* setter = new QHBoxLayout;
    topicSetBy_ = new QLabel(page);
    topicSetTime_ = new QLabel(page);
    setter->addWidget(new QLabel(QStringLiteral("Set by"), page));
    setter->addWidget(topicSetBy_);
    setter->addWidget(new QLabel(QStringLiteral("on"), page));
    setter->addWidget(topicSetTime_);
    setter->addStretch();
    layout->addLayout(setter, 1, 1, 1, 3);

    auto* modes = new QGroupBox(QStringLiteral("Modes"), page);
    auto* grid = new QGridLayout(modes);
    for (std::size_t i = 0; i < modeBoxes_.size(); ++i) {
        modeBoxes_[i] = new QCheckBox(QString::fromLatin1(kModeCaptions[i]), modes);
        // Five boxes to a column pair, filled downwards: box 7 (Quiet) goes to row 7 % 5 = 2,
        // column 7 / 5 * 2 = 2. The keyword and limit rows follow at 5 and 6.
        grid->addWidget(modeBoxes_[i], static_cast<int>(i % 5), static_cast<int>(i / 5) * 2, 1, 2);
    }
    useKeyword_ = new QCheckBox(QStringLiteral("&Keyword"), modes);
    keyword_ = new QLineEdit(modes);
    keyword_->setEnabled(false);
    limitUsers_ = new QCheckBox(QStringLiteral("&Limit users"), modes);
    userLimit_ = new QSpinBox(modes);
    userLimit_->setRange(0, INT_MAX);
    userLimit_->setEnabled(false);
    grid->addWidget(useKeyword_, 5, 0);
    grid->addWidget(keyword_, 5, 1, 1, 3);
    grid->addWidget(limitUsers_, 6, 0);
    grid->addWidget(userLimit_, 6, 1);
    layout->addWidget(modes, 2, 0, 1, 4);
    layout->setRowStretch(3, 1);

    connect(useKeyword_, &QCheckBox::toggled, keyword_, &QWidget::setEnabled);
    connect(limitUsers_, &QCheckBox::toggled, userLimit_, &QWidget::setEnabled);
    return page;
}

QTreeWidget* TChanPropWin::BuildList()
{
    auto* list = new QTreeWidget(this);
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("Mask"), QStringLiteral("Set by"), QStringLiteral("Set time")});
    for (int column = 0; column < 3; ++column)
        list->setColumnWidth(column, kListColumnWidths[static_cast<std::size_t>(column)]);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setToolTip(QStringLiteral("Remove the check to remove the item from the list"));
    return list;
}

QCheckBox* TChanPropWin::ModeBox(char letter) const
{
    // A letter outside the table gives null.
    for (std::size_t i = 0; i < kChannelModeBoxes.size(); ++i)
        if (kChannelModeBoxes[i].letter == letter)
            return modeBoxes_[i];
    return nullptr;
}

void TChanPropWin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event at each show; filling the controls again would discard the user's
    // edits and request the lists a second time.
    if (!formShown_) {
        formShown_ = true;
        FormShow();
    }
}

void TChanPropWin::FormShow()
{
    if (!channel_)
        return;
    ChannelModel& model = channel_->Model();
    ConnectionContext& connection = channel_->ServerWindow()->Connection();
    const std::string& chanModes = connection.Session().ChanModes;
    // A copy, not a reference: the model may change while the dialog runs, and OK needs the state
    // that the user started from.
    shown_ = model.Data;

    pages_->setCurrentIndex(0);
    for (std::size_t i = 0; i < kChannelModeBoxes.size(); ++i) {
        const ChannelModeBox& box = kChannelModeBoxes[i];
        modeBoxes_[i]->setChecked(shown_.Modes.IsSet(box.bit));
        // These three can be changed only if the server's ChanModes names them: with "biklmnopstv"
        // all three are greyed. A greyed box keeps its check, so Choice still reports a mode that
        // is set.
        if (box.letter == 'a' || box.letter == 'q' || box.letter == 'r')
            modeBoxes_[i]->setEnabled(chanModes.find(box.letter) != std::string::npos);
    }
    limitUsers_->setChecked(shown_.Modes.IsSet(CMODE_LIMIT));
    useKeyword_->setChecked(shown_.Modes.IsSet(CMODE_KEY));
    userLimit_->setValue(shown_.Limit);
    keyword_->setText(Shown(shown_.Key));
    topicSetBy_->setText(Shown(shown_.TopicSetBy));
    topicSetTime_->setText(Shown(shown_.TopicSetTime));
    // toggled fires only when a check changes, so the fields are also set here for boxes that
    // stayed as they were.
    keyword_->setEnabled(useKeyword_->isChecked());
    userLimit_->setEnabled(limitUsers_->isChecked());
    topic_->clear();
    for (const std::string& topic : shown_.TopicHistory)
        topic_->addItem(Shown(topic));
    if (topic_->count() > 0)
        topic_->setCurrentIndex(0);

    // The replies come while the dialog runs: it takes them from now on.
    model.SetPropertiesLists(this);
    const std::string request = "MODE " + channel_->Channel() + " +";
    connection.SendLineNow(request + "b");
    if (chanModes.find('e') != std::string::npos)
        connection.SendLineNow(request + "e");
    if (chanModes.find('I') != std::string::npos)
        connection.SendLineNow(request + "I");
}

void TChanPropWin::AddListEntry(ModeListKind list, std::string_view mask, std::string_view setBy,
                                std::string_view setTime)
{
    // The kind is used as an index, so an entry for a list without a page is dropped.
    if (list >= lists_.size())
        return;
    auto* item = new QTreeWidgetItem(lists_[list], {Shown(mask), Shown(setBy), Shown(setTime)});
    // The column holds decoded text; the mask's own bytes are kept beside it, since Choice must
    // name the entry exactly as the server did.
    item->setData(0, Qt::UserRole, QByteArray(mask.data(), static_cast<qsizetype>(mask.size())));
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(0, Qt::Checked);
}

ChannelPropertiesChoice TChanPropWin::Choice() const
{
    ChannelPropertiesChoice choice;
    for (std::size_t i = 0; i < kChannelModeBoxes.size(); ++i)
        if (modeBoxes_[i]->isChecked())
            choice.modes |= kChannelModeBoxes[i].bit;
    if (limitUsers_->isChecked())
        choice.modes |= CMODE_LIMIT;
    if (useKeyword_->isChecked())
        choice.modes |= CMODE_KEY;
    // Limit and key are filled in even when their boxes are clear; the bits in modes tell whether
    // they count.
    choice.limit = userLimit_->value();
    choice.key = EditedBytes(keyword_->text(), shown_.Key);
    const int index = topic_->currentIndex();
    // Typing in an editable combo box leaves currentIndex where it was, so the index alone proves
    // nothing. With item 0 "Hello" edited to "Hello all", the texts differ and the typed text is
    // taken; an unedited item gives the history's original bytes.
    const bool historyEntry = index >= 0 && static_cast<std::size_t>(index) < shown_.TopicHistory.size()
        && topic_->currentText() == topic_->itemText(index);
    choice.topic = historyEntry ? shown_.TopicHistory[static_cast<std::size_t>(index)]
                                : topic_->currentText().toUtf8().toStdString();
    for (std::size_t list = 0; list < lists_.size(); ++list)
        for (int row = 0; row < lists_[list]->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = lists_[list]->topLevelItem(row);
            if (item->checkState(0) != Qt::Checked)
                choice.removed[list].push_back(item->data(0, Qt::UserRole).toByteArray().toStdString());
        }
    return choice;
}

void TChanPropWin::OkClick()
{
    // Tested first because the lines below dereference channel_; a channel that is gone queues
    // nothing.
    if (!ChannelStillJoined()) {
        reject();
        return;
    }
    ConnectionContext& connection = channel_->ServerWindow()->Connection();
    for (const std::string& line : ChannelPropertiesLines(channel_->Channel(), shown_, Choice(), connection.Session()))
        connection.Queue().QueueLine(line);
    accept();
}

bool TChanPropWin::ChannelStillJoined() const
{
    // A kick, a part or a lost link may have come while the dialog ran;
    // a window on its way out has left the connection's list.
    if (!channel_ || channel_->Model().InputDisabled())
        return false;
    const ChannelModel& model = channel_->Model();
    // The name alone is not enough: after a part and a new join another model may bear it, and the
    // changes were not made for that one.
    return channel_->ServerWindow()->Connection().Windows().FindChanWin(channel_->Channel()) == &model;
}

void TChanPropWin::DetachFromChannel()
{
    // Another sink set in the meantime is left in place.
    if (channel_ && channel_->Model().PropertiesLists() == this)
        channel_->Model().SetPropertiesLists(nullptr);
}

void TChanPropWin::done(int code)
{
    // accept(), reject() and the close button all end up here, so the sink is released and the
    // placement saved whichever way the dialog closes.
    DetachFromChannel();
    SaveFormPlacement(*this, kFormName);
    QDialog::done(code);
}

void RegisterChannelProperties()
{
    // exec() runs a nested event loop in which the channel window may be destroyed, so nothing may
    // use channel after it returns.
    RegisteredChannelDialogs().channelProperties = [](TChanWin& channel) {
        TChanPropWin dialog(channel);
        dialog.exec();
    };
}
