/*
 * Drives the server dialog through its controls and compares the fields of the page, the node
 * behind a tree item and the tree saved on disk. An edit lives on the page first, moves into its
 * node when another item is selected or the node is cloned, and reaches the disk with OK or
 * Connect, while Cancel drops the working tree. The tests therefore show the dialog, select an
 * item, type, and then read either the node or the stored tree. The fixture saves a fresh tree
 * before it builds the dialog, so no test sees another's edits.
 */
#include "platform/Registry.h"
#include "settings/Server.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "tests/windows/Typing.h"
#include "windows/forms/FieldText.h"
#include "windows/forms/FileEdit.h"
#include "windows/servers/ServersWin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The parent owns the new node; the returned pointer is for filling it in or adding children below
// it, and holds as long as the parent keeps the child.
TServer* AddNode(TServer& parent, const std::string& descr, const std::string& host = {})
{
    auto node = std::make_unique<TServer>();
    node->Descr = descr;
    node->Host = host;
    node->Port = "6667";
    return parent.AddChild(std::move(node));
}

// Searches depth first: an item is compared before its children, and its children before its next
// sibling. With two items of the same text the first in that order wins. Without a start item the
// search begins at the top level; a start item is not compared itself. Gives null when nothing
// matches.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text, QTreeWidgetItem* under = nullptr)
{
    const int count = under ? under->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = under ? under->child(i) : tree->topLevelItem(i);
        if (item->text(0) == text)
            return item;
        if (QTreeWidgetItem* found = FindItem(tree, text, item))
            return found;
    }
    return nullptr;
}

QStringList ChildTexts(QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// Unlike FindItem this compares the starting node too. The result points into the given tree, so a
// tree returned by value must be kept in a variable if the pointer is used beyond the same
// expression.
const TServer* FindNode(const TServer& node, std::string_view descr)
{
    if (node.Descr == descr)
        return &node;
    for (std::size_t i = 0; i < node.ChildCount(); ++i)
        if (const TServer* found = FindNode(*node.ChildAt(i), descr))
            return found;
    return nullptr;
}

}  // namespace

// A stored tree: Default > Net (a group with two servers, one inheriting
// everything, one with its own settings) and Other.
class ServersFixture : public testing::Test {
protected:
    // Saves the tree before the dialog is made and handed to the frame. Net holds its own user
    // data and a random quit message, Inheriting takes its five groups from Net, and Own has
    // values that differ from Net's, so a test can tell an inherited value from an own one.
    ServersFixture() : frame(QuietSetup(&queries))
    {
        TServer root;
        root.ApplyRootDefaults();
        TServer* net = AddNode(root, "Net");
        net->Username = "netuser";
        net->Realname = "Net Real";
        net->SetNicks("one, two");
        net->Flags.Set(SRV_QUIT_RANDOM);
        net->QuitFile = "/tmp/quits.txt";
        TServer* inheriting = AddNode(*net, "Inheriting", "irc.inherit.example");
        inheriting->Flags.Set(SRV_INHERIT_USER | SRV_INHERIT_CONNECTION | SRV_INHERIT_ON_CONNECT | SRV_INHERIT_MESSAGES
                              | SRV_INHERIT_EVENTS);
        TServer* own = AddNode(*net, "Own", "irc.own.example");
        own->Username = "ownuser";
        own->SetNicks("mine");
        own->Quit = "bye";
        // The tests read this value back as the entry "Hide" in the seventh event box.
        own->EventDisplay[6] = 2;
        AddNode(root, "Other");
        SaveServerTree(root);
        dialog = std::make_unique<TServersWin>(frame);
        frame.SetForms(nullptr, nullptr, dialog.get());
    }

    // Runs before the members are destroyed, so the server windows a test opened go while the
    // frame and the dialog still exist.
    ~ServersFixture() override { frame.DestroyServerWindows(); }

    // Keeps the order of the connect command: the dialog is shown first and is then told the
    // active host.
    void Show()
    {
        dialog->show();
        dialog->SetActiveServer("");
    }

    QTreeWidgetItem* Item(const char* text) const { return FindItem(dialog->Tree(), QString::fromUtf8(text)); }
    void Select(const char* text) const { dialog->Tree()->setCurrentItem(Item(text)); }
    const ServerPageControls& Page() const { return dialog->Page(); }

    // Reads the tree from the settings again at each call, so it shows what was committed and not
    // what the dialog is still editing.
    static TServer StoredTree()
    {
        TServer root;
        LoadServerTree(root);
        return root;
    }

    // The order of these members matters. The temporary home comes first so that it outlives
    // whatever reads or writes settings, the queries come before the frame that is given their
    // address, and the dialog comes last because it is built on the frame and has to be destroyed
    // before it.
    TempHome home;
    SilentQueries queries;
    TMainWin frame;
    std::unique_ptr<TServersWin> dialog;
};

// Walks the buttons through their conditions: the root can be neither cloned, deleted nor
// connected, a group can be cloned, and a connection needs a host.
TEST_F(ServersFixture, ShowsTheStoredTreeSortedWithTheRootSelected)
{
    Show();
    QTreeWidget* tree = dialog->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Default"));
    EXPECT_EQ(tree->currentItem(), root);
    EXPECT_EQ(ChildTexts(root), (QStringList{"Net", "Other"}));
    EXPECT_EQ(ChildTexts(Item("Net")), (QStringList{"Inheriting", "Own"}));
    EXPECT_EQ(dialog->Pages()->currentIndex(), 0);
    EXPECT_EQ(Page().username->text(), QStringLiteral("VelkoUser")) << "the root's defaults";
    EXPECT_EQ(Page().realname->text(), QStringLiteral("I'm too lazy to setup my irc client properly"));
    EXPECT_EQ(Page().nicks->toolTip(), QStringLiteral("A comma-separated list of nicknames. They wil be tried in "
                                                      "order until an available one is found."));
    // On the root.
    for (QCheckBox* box : {Page().userInherit, Page().inheritConnection, Page().inheritOnConnect,
                           Page().inheritMessages, Page().inheritEvents})
        EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(dialog->CloneButton()->isEnabled());
    EXPECT_FALSE(dialog->DeleteButton()->isEnabled());
    EXPECT_FALSE(dialog->ConnectButton()->isEnabled());
    Select("Net");
    EXPECT_TRUE(Page().inheritEvents->isEnabled());
    EXPECT_TRUE(dialog->CloneButton()->isEnabled());
    EXPECT_FALSE(dialog->ConnectButton()->isEnabled()) << "a group has no host";
    Select("Own");
    EXPECT_TRUE(dialog->ConnectButton()->isEnabled());
    EXPECT_FALSE(dialog->SwitchButton()->isEnabled()) << "no active connection";
    // Own stays selected here: naming an active host has to update the Switch button without a new
    // selection.
    dialog->SetActiveServer("irc.active.example");
    EXPECT_TRUE(dialog->SwitchButton()->isEnabled());
    // Emptying the field must turn both buttons off at once, before the change is stored in the
    // node.
    Type(Page().host, QString());
    EXPECT_FALSE(dialog->ConnectButton()->isEnabled());
    EXPECT_FALSE(dialog->SwitchButton()->isEnabled());
}

TEST_F(ServersFixture, InheritBoxesDisableTheirGroups)
{
    Show();
    Select("Own");
    for (const ServerMessageControls& message : Page().messages)
        EXPECT_TRUE(message.fixed->isEnabled());
    Select("Inheriting");
    // Takes controls from each inherited group, including the first and the last event box, since
    // a group is disabled control by control.
    for (QWidget* control : std::initializer_list<QWidget*>{Page().username, Page().nicks, Page().showMotd,
                                                            Page().retryDelay, Page().doNothing, Page().channels,
                                                            Page().commands, Page().awayChangeNick, Page().awayNick,
                                                            Page().events[0], Page().events[7]})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    for (const ServerMessageControls& message : Page().messages)
        for (QWidget* control :
            std::initializer_list<QWidget*>{message.fixed, message.text, message.random, message.file})
            EXPECT_FALSE(control->isEnabled());
    EXPECT_TRUE(Page().autoConnect->isEnabled()) << "never inherited";

    // Back to a node with its own messages: each edit follows its choice.
    Select("Net");
    // Net has the random flag for its quit message alone, so the file edit is open there, while
    // the part message still uses its fixed text.
    const ServerMessageControls& quit = Page().messages[MsgQuit];
    EXPECT_TRUE(quit.random->isChecked());
    EXPECT_FALSE(quit.text->isEnabled());
    EXPECT_TRUE(quit.file->isEnabled());
    EXPECT_TRUE(Page().messages[MsgPart].text->isEnabled());
    EXPECT_FALSE(Page().awayNick->isEnabled());
    Page().awayChangeNick->click();
    EXPECT_TRUE(Page().awayNick->isEnabled());
    Select("Own");
    EXPECT_TRUE(Page().messages[MsgQuit].fixed->isChecked());
    EXPECT_TRUE(Page().messages[MsgQuit].text->isEnabled());
    EXPECT_EQ(Page().messages[MsgQuit].text->text(), QStringLiteral("bye"));
    EXPECT_EQ(Page().events[6]->currentText(), QStringLiteral("Hide"));
    EXPECT_EQ(Page().events[6]->itemText(0), QStringLiteral("Default behaviour"));

    // Clicking an inherit box applies its rule at once.
    Page().userInherit->click();
    EXPECT_FALSE(Page().realname->isEnabled());
    // Two clicks switch inheriting on and off again. Afterwards the choice between fixed and
    // random must decide once more: Own has a fixed quit message, so the text edit comes back and
    // the file edit stays disabled.
    Page().inheritMessages->click();
    EXPECT_FALSE(Page().messages[MsgQuit].text->isEnabled());
    Page().inheritMessages->click();
    EXPECT_TRUE(Page().messages[MsgQuit].text->isEnabled());
    EXPECT_FALSE(Page().messages[MsgQuit].file->isEnabled());
}

// The new node goes under the selected group and shows that group's user data, although its fields
// are disabled by the inherit box. It is also sorted in at once, between Inheriting and Own.
TEST_F(ServersFixture, AddMakesAServerThatInheritsTheUser)
{
    Show();
    Select("Net");
    dialog->ServerAddClick();
    QTreeWidgetItem* added = dialog->Tree()->currentItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), Item("Net"));
    EXPECT_EQ(added->text(0), QStringLiteral("New server"));
    EXPECT_EQ(Page().descr->text(), QStringLiteral("New server"));
    EXPECT_EQ(Page().port->text(), QStringLiteral("6667"));
    EXPECT_EQ(Page().username->text(), QStringLiteral("netuser"));
    EXPECT_EQ(Page().realname->text(), QStringLiteral("Net Real"));
    EXPECT_EQ(Page().nicks->text(), QStringLiteral("one, two"));
    EXPECT_TRUE(Page().userInherit->isChecked());
    EXPECT_FALSE(Page().username->isEnabled());
    EXPECT_EQ(ChildTexts(Item("Net")), (QStringList{"Inheriting", "New server", "Own"}));
}

TEST_F(ServersFixture, CloneCopiesTheGroupWithoutChildren)
{
    Show();
    Select("Net");
    // This text is still on the page when the clone is made. The copy can have it only if the page
    // is stored into the node first.
    Type(Page().realname, QStringLiteral("typed before cloning"));
    dialog->ServerCloneClick();
    EXPECT_EQ(dialog->Tree()->currentItem(), Item("Net")) << "the copy is not selected";
    QTreeWidgetItem* copy = Item("Copy of Net");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), dialog->Tree()->topLevelItem(0));
    EXPECT_EQ(copy->childCount(), 0);
    // Looks at the node and not at the page, because the selection is still on the original.
    const TServer* node = TServersWin::NodeOf(copy);
    EXPECT_EQ(node->Realname, "typed before cloning");
    EXPECT_EQ(node->Nicks, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(node->Flags.IsSet(SRV_QUIT_RANDOM));
    EXPECT_EQ(node->ChildCount(), 0u);
}

// Deleting a child frees its node while the parent is still being edited;
// cloning the parent must not reach the freed child (AddressSanitizer).
TEST_F(ServersFixture, CloneAfterDeletingAChildReadsNothingFreed)
{
    Show();
    Select("Own");
    // Own is the last child, so this covers the step back to the previous sibling; the next test
    // covers the other two steps.
    dialog->ServerDeleteClick();
    EXPECT_EQ(dialog->Tree()->currentItem(), Item("Inheriting")) << "no next sibling: the previous one";
    Select("Net");
    dialog->ServerCloneClick();
    dialog->OkClick();
    const TServer stored = StoredTree();
    ASSERT_NE(FindNode(stored, "Copy of Net"), nullptr);
    EXPECT_EQ(FindNode(stored, "Copy of Net")->ChildCount(), 0u);
    EXPECT_EQ(FindNode(stored, "Own"), nullptr);
    // Inheriting is the one child left. The commit must drop the deleted node from its parent and
    // still keep the group itself.
    EXPECT_EQ(FindNode(stored, "Net")->ChildCount(), 1u);
}

// Net starts with Inheriting and Own. Deleting the first selects Own; deleting Own leaves no
// sibling, so Net is selected. The page is checked each time because it has to show the node that
// later edits will go to.
TEST_F(ServersFixture, DeletingSelectsTheNextSiblingThenThePreviousThenTheParent)
{
    Show();
    Select("Inheriting");
    dialog->ServerDeleteClick();
    EXPECT_EQ(dialog->Tree()->currentItem(), Item("Own"));
    EXPECT_EQ(Page().descr->text(), QStringLiteral("Own"));
    dialog->ServerDeleteClick();
    EXPECT_EQ(dialog->Tree()->currentItem(), Item("Net"));
    EXPECT_EQ(Page().descr->text(), QStringLiteral("Net"));
}

// Makes the same deletion twice, ended once by Cancel and once by OK. After Cancel the next
// showing builds the tree from the committed state, with the rename gone as well and the root
// selected.
TEST_F(ServersFixture, CancelRestoresTheTreeAtTheNextShowing)
{
    Show();
    Select("Net");
    dialog->ServerDeleteClick();
    Select("Other");
    Type(Page().descr, QStringLiteral("Renamed"));
    dialog->CancelClick();
    EXPECT_FALSE(dialog->isVisible());
    Show();
    EXPECT_NE(Item("Net"), nullptr);
    EXPECT_NE(Item("Own"), nullptr);
    EXPECT_NE(Item("Other"), nullptr);
    EXPECT_EQ(dialog->Tree()->currentItem(), dialog->Tree()->topLevelItem(0));

    // With OK the deletion is final, and Own goes from the stored tree together with its group.
    Select("Net");
    dialog->ServerDeleteClick();
    dialog->OkClick();
    EXPECT_FALSE(dialog->isVisible());
    const TServer stored = StoredTree();
    EXPECT_EQ(FindNode(stored, "Net"), nullptr);
    EXPECT_EQ(FindNode(stored, "Own"), nullptr);
    EXPECT_NE(FindNode(stored, "Other"), nullptr);
}

// Restoring shows the window again, but this must not count as a new showing: reloading the tree
// here would bring Other back and lose the edits made so far.
TEST_F(ServersFixture, MinimisingAndRestoringKeepsTheWorkingTree)
{
    Show();
    Select("Other");
    dialog->ServerDeleteClick();
    dialog->showMinimized();
    dialog->showNormal();
    EXPECT_EQ(Item("Other"), nullptr);
}

// Values changed on a group reach the children that inherit them when the dialog commits.
// Inheriting therefore ends up with Net's nicks and invisible flag, while Own keeps its single
// nick and no flag.
TEST_F(ServersFixture, CommitPropagatesInheritedGroups)
{
    Show();
    Select("Net");
    // The blank before the comma must not become part of a nick: the list is stored as "alpha" and
    // "beta".
    Type(Page().nicks, QStringLiteral("alpha ,beta"));
    Page().invisible->click();
    dialog->OkClick();
    const TServer stored = StoredTree();
    EXPECT_EQ(FindNode(stored, "Inheriting")->Nicks, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(FindNode(stored, "Inheriting")->Flags.IsSet(SRV_INVISIBLE));
    EXPECT_EQ(FindNode(stored, "Own")->Nicks, std::vector<std::string>{"mine"});
    EXPECT_FALSE(FindNode(stored, "Own")->Flags.IsSet(SRV_INVISIBLE));
    // The tree the dialog keeps in memory has to agree with the saved one, inherited values
    // included.
    EXPECT_EQ(FindNode(dialog->CommittedTree(), "Inheriting")->Nicks, (std::vector<std::string>{"alpha", "beta"}));
}

// Blanks separate nicks just as commas do, so "newbie newbie_" becomes two entries. When the page
// is filled again they are joined with a comma and a blank.
TEST_F(ServersFixture, NicksTypedWithBlanksAreStoredAsTheirNicks)
{
    Show();
    Select("Own");
    Type(Page().nicks, QStringLiteral("newbie newbie_"));
    dialog->OkClick();
    EXPECT_EQ(FindNode(StoredTree(), "Own")->Nicks, (std::vector<std::string>{"newbie", "newbie_"}));
    Show();
    Select("Own");
    EXPECT_EQ(Page().nicks->text(), QStringLiteral("newbie, newbie_"));
}

TEST_F(ServersFixture, StoreTakesDisabledControlsToo)
{
    Show();
    Select("Inheriting");
    ASSERT_FALSE(Page().username->isEnabled());
    // Disabled: set as a script of the form would.
    Page().username->setText(QStringLiteral("hidden"));
    // QLineEdit::setText() clears the modified mark, so it is set by hand to make the text look
    // typed.
    Page().username->setModified(true);
    Page().retryDelay->setValue(42);
    Page().connectRetry->setChecked(true);
    // Selecting another item is what stores the page into the node that was selected before.
    Select("Own");
    const TServer* node = TServersWin::NodeOf(Item("Inheriting"));
    EXPECT_EQ(node->Username, "hidden");
    EXPECT_EQ(node->ReconnectDelay, 42u);
    EXPECT_EQ(node->FailureAction, FailureRetry);
}

// The item moves among its siblings with the text but must stay the current one; otherwise the
// rest of the typing would go to another node.
TEST_F(ServersFixture, RenamingResortsWhileTyping)
{
    Show();
    Select("Own");
    Type(Page().descr, QStringLiteral("Alpha"));
    EXPECT_EQ(ChildTexts(Item("Net")), (QStringList{"Alpha", "Inheriting"}));
    EXPECT_EQ(dialog->Tree()->currentItem(), Item("Alpha"));
    Type(Page().descr, QStringLiteral("zeta"));
    EXPECT_EQ(ChildTexts(Item("Net")), (QStringList{"Inheriting", "zeta"}));
}

TEST_F(ServersFixture, ExpandedGroupsReopenExpanded)
{
    Show();
    EXPECT_FALSE(Item("Net")->isExpanded());
    // The expansion is a state of the tree widget until OK turns it into a flag of the stored
    // node, from which the next showing opens the group again.
    Item("Net")->setExpanded(true);
    dialog->OkClick();
    EXPECT_TRUE(FindNode(StoredTree(), "Net")->Flags.IsSet(SRV_EXPANDED));
    Show();
    EXPECT_TRUE(Item("Net")->isExpanded());
    Item("Net")->setExpanded(false);
    EXPECT_TRUE(TServersWin::NodeOf(Item("Net"))->Flags.IsSet(SRV_EXPANDED)) << "collapsing does not clear it";
}

// Triggering the command while the dialog is already open fills the page again from the node. Text
// stored by selecting another item survives, while text still on the page is lost, so the field of
// Own goes back to empty.
TEST_F(ServersFixture, TheConnectCommandRefillsThePage)
{
    Show();
    Select("Other");
    Type(Page().realname, QStringLiteral("stored by moving away"));
    Select("Own");
    Type(Page().realname, QStringLiteral("typed and dropped"));
    // The menu: shows the dialog, then tells it the active host.
    frame.Actions().connect->trigger();
    dialog->SetActiveServer("irc.active.example");
    EXPECT_EQ(Page().realname->text(), QString());
    Select("Other");
    EXPECT_EQ(Page().realname->text(), QStringLiteral("stored by moving away"));
}

TEST_F(ServersFixture, ConnectOpensAServerWindowOnTheNode)
{
    Show();
    Select("Net");
    dialog->ServerTreeDblClick(); // a group: nothing
    EXPECT_TRUE(dialog->isVisible());
    Select("Own");
    // The port is typed and never stored by a change of selection. Connecting has to take it from
    // the page, for the connection as well as for the saved tree.
    Type(Page().port, QStringLiteral("6690"));
    dialog->ConnectClick();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_NE(frame.FindServerWin("irc.own.example"), nullptr);
    TServerWin* server = frame.FindServerWin("irc.own.example");
    EXPECT_EQ(server->Connection().Server().Port, "6690");
    EXPECT_EQ(server->Connection().Server().Nicks, std::vector<std::string>{"mine"});
    EXPECT_EQ(FindNode(StoredTree(), "Own")->Port, "6690") << "connecting commits";
}

// The button goes by the host name the dialog was told, not by whether a window for it exists. The
// window is missed at the click, and then the dialog has to stay open.
TEST_F(ServersFixture, SwitchWithoutTheActiveWindowDoesNothing)
{
    Show();
    dialog->SetActiveServer("irc.gone.example");
    Select("Own");
    ASSERT_TRUE(dialog->SwitchButton()->isEnabled());
    dialog->SwitchClick();
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ServersFixture, EveryTabIsInViewAtTheDefaultFont)
{
    Show();
    QTabBar* tabs = dialog->Pages()->tabBar();
    ASSERT_EQ(tabs->count(), 6);
    // The right edge of a tab has to lie inside the bar, which rules out tabs that can be reached
    // by scrolling alone.
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_LE(tabs->tabRect(i).right(), tabs->width()) << tabs->tabText(i).toStdString();
    // Made again smaller than it may be, as a stored placement might ask.
    dialog->resize(400, 300);
    // Qt holds a resize to the minimum size of the window, so this shows whether that minimum is
    // wide enough for the last tab.
    EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width());
    EXPECT_EQ(tabs->tabAt(tabs->tabRect(0).center()), 0) << "the first tab is not scrolled away";
}
