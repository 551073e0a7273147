/*
 * Lets the user edit the server tree on copies and puts the result in force in one step. FormShow
 * copies the committed tree into tree items that each own one node, and a single set of page
 * controls shows the selected node. Changing the selection stores the page into the node being
 * left and fills it from the new one. Commit gathers the nodes back into a tree, propagates
 * inheritance, replaces committed_ and saves, while Cancel just closes and leaves committed_ as it
 * was. While quiet_ is set, selection and field handlers return at once, so changes made from code
 * do not count as user edits.
 */
#include "windows/servers/ServersWin.h"

#include "platform/DisplayText.h"
#include "platform/Text.h"
#include "session/ServerConnection.h"
#include "settings/Server.h"
#include "windows/conversation/ServerWin.h"
#include "windows/forms/FieldText.h"
#include "windows/frame/MainWin.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// A tree item owning its working node until a commit takes it.
class ServerItem : public QTreeWidgetItem {
public:
    explicit ServerItem(std::unique_ptr<TServer> node) : node_(std::move(node)) { ShowDescr(); }

    TServer* Node() const { return node_.get(); }
    // Leaves the item without a node; from then on Node() gives null and the item is only a label.
    std::unique_ptr<TServer> Release() { return std::move(node_); }
    void ShowDescr() { setText(0, node_ ? DecodeForDisplay(node_->Descr) : QString()); }

    // Used by the tree's sort calls. It orders by the node's description with
    // AlphabeticallyBefore, and falls back to Qt's comparison when either side has no node.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto* that = dynamic_cast<const ServerItem*>(&other);
        if (!that || !node_ || !that->node_)
            return QTreeWidgetItem::operator<(other);
        return AlphabeticallyBefore(node_->Descr, that->node_->Descr);
    }

private:
    std::unique_ptr<TServer> node_;
};

ServerItem* AsServerItem(QTreeWidgetItem* item)
{
    return dynamic_cast<ServerItem*>(item);
}

}  // namespace

// Only the data is loaded here. The controls are made on the first show, so tree_ stays null until
// then and the methods that can run earlier test it.
TServersWin::TServersWin(TMainWin& frame, QWidget* parent)
    : TModelessDialog(parent, QStringLiteral("Servers"), kFormName, false), frame_(frame)
{
    committed_ = std::make_unique<TServer>();
    committed_->ApplyRootDefaults();
    LoadServerTree(*committed_);
}

TServersWin::~TServersWin()
{
    // The items go before the committed tree; neither refers to the other.
    quiet_ = true;
    if (tree_)
        tree_->clear();
}

void TServersWin::setVisible(bool visible)
{
    // Built before the base class shows the window, because FormShow uses the tree and the
    // buttons.
    if (visible && !tree_)
        BuildControls();
    TModelessDialog::setVisible(visible);
}

void TServersWin::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);
    BuildTreePanel();
    BuildPages();
    auto* left = new QVBoxLayout;
    left->addWidget(tree_, 1);
    auto* treeButtons = new QHBoxLayout;
    treeButtons->addWidget(add_);
    treeButtons->addWidget(clone_);
    treeButtons->addWidget(delete_);
    left->addLayout(treeButtons);
    tree_->setMinimumWidth(160);
    tree_->setMaximumWidth(240);
    body->addLayout(left, 1);
    body->addWidget(pages_, 3);
    BuildButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {connect_, switch_, ok_, cancel_})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    KeepTabsInView();
    resize(760, 480);
    RestorePlacement();
}

void TServersWin::BuildTreePanel()
{
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(1);
    tree_->header()->hide();
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(tree_, &QTreeWidget::currentItemChanged, this, &TServersWin::ServerTreeChange);
    // Records the open state in the node, so it travels with the node into the committed tree. It
    // does not look at quiet_, as it touches no page controls.
    connect(tree_, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
        if (TServer* node = NodeOf(item))
            node->Flags.Set(SRV_EXPANDED);
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &TServersWin::ServerTreeDblClick);

    add_ = new QPushButton(QStringLiteral("&Add"), this);
    clone_ = new QPushButton(QStringLiteral("&Clone"), this);
    delete_ = new QPushButton(QStringLiteral("&Delete"), this);
    clone_->setEnabled(false);
    delete_->setEnabled(false);
    connect(add_, &QPushButton::clicked, this, &TServersWin::ServerAddClick);
    connect(clone_, &QPushButton::clicked, this, &TServersWin::ServerCloneClick);
    connect(delete_, &QPushButton::clicked, this, &TServersWin::ServerDeleteClick);
}

void TServersWin::BuildButtons()
{
    ok_ = new QPushButton(QStringLiteral("Close"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    connect_ = new QPushButton(QStringLiteral("Connect"), this);
    switch_ = new QPushButton(QStringLiteral("Switch server"), this);
    // A button with autoDefault takes over as the default when focused; switching that off here
    // leaves Enter to Connect.
    for (QPushButton* button : {ok_, cancel_, switch_})
        button->setAutoDefault(false);
    connect_->setDefault(true);
    connect_->setEnabled(false);
    switch_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, &TServersWin::OkClick);
    connect(cancel_, &QPushButton::clicked, this, &TServersWin::CancelClick);
    connect(connect_, &QPushButton::clicked, this, &TServersWin::ConnectClick);
    connect(switch_, &QPushButton::clicked, this, &TServersWin::SwitchClick);
}

// Null for no item, for an item of another class and for an item whose node was released, so
// callers need a single test.
TServer* TServersWin::NodeOf(QTreeWidgetItem* item)
{
    ServerItem* server = AsServerItem(item);
    return server ? server->Node() : nullptr;
}

// The new item takes the node. A null parent puts it at the top level, as happens for the root.
ServerTreeView::Item TServersWin::AddItem(Item parent, std::unique_ptr<TServer> node)
{
    auto* item = new ServerItem(std::move(node));
    if (parent)
        static_cast<QTreeWidgetItem*>(parent)->addChild(item);
    else
        tree_->addTopLevelItem(item);
    return item;
}

void TServersWin::Expand(Item item)
{
    static_cast<QTreeWidgetItem*>(item)->setExpanded(true);
}

void TServersWin::FormShow()
{
    // Again now that the window's frame is known.
    KeepTabsInView();
    quiet_ = true;
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    // Works on a deep enough copy for editing: the items receive their own nodes, and committed_
    // is not touched until a commit.
    TServer::AddToTree(std::make_unique<TServer>(*committed_), *this, nullptr);
    tree_->sortItems(0, Qt::AscendingOrder);
    tree_->setUpdatesEnabled(true);
    connect_->setEnabled(false);
    switch_->setEnabled(false);
    clone_->setEnabled(false);
    delete_->setEnabled(false);
    pages_->setCurrentIndex(0);
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    // Selected under quiet_ and then passed on by hand with no previous item, so leftovers on the
    // page from the last showing are not stored into a fresh node.
    tree_->setCurrentItem(root);
    quiet_ = false;
    tree_->setFocus();
    ServerTreeChange(root, nullptr);
}

void TServersWin::SetActiveServer(std::string_view host)
{
    activeHost_ = host;
    // Before the first show the host is just remembered; EvaluateConnect reads it once the page is
    // filled.
    if (!tree_)
        return;
    if (activeHost_.empty()) {
        switch_->setEnabled(false);
        return;
    }
    ServerTreeChange(tree_->currentItem(), nullptr);
}

void TServersWin::ServerTreeChange(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (quiet_)
        return;
    // The page must be stored before it is filled again, since both nodes share the same controls
    // and the edits would be overwritten.
    if (TServer* left = NodeOf(previous))
        Store(*left);
    if (TServer* node = NodeOf(current)) {
        FillPage(*node);
        ApplyInheritRules();
        EvaluateConnect(node->Host);
    }
    UpdateRootState(current);
}

// Connecting needs a host in the selected entry; switching also needs an active server to switch.
void TServersWin::EvaluateConnect(const std::string& host)
{
    connect_->setEnabled(!host.empty());
    switch_->setEnabled(!host.empty() && !activeHost_.empty());
}

void TServersWin::UpdateRootState(QTreeWidgetItem* item)
{
    // No selection counts as the root, which disables everything here. The root has no parent to
    // inherit from and can be neither cloned nor deleted.
    const bool root = !item || item == tree_->topLevelItem(0);
    for (QCheckBox* box : {page_.userInherit, page_.inheritConnection, page_.inheritOnConnect, page_.inheritMessages,
                           page_.inheritEvents})
        box->setEnabled(!root);
    clone_->setEnabled(!root);
    delete_->setEnabled(!root);
}

// Follows the typing: the node, the item's label and its place among its siblings change with the
// description.
void TServersWin::ServerDescrChange()
{
    if (quiet_)
        return;
    QTreeWidgetItem* item = tree_->currentItem();
    TServer* node = NodeOf(item);
    if (!node)
        return;
    node->Descr = FieldBytes(*page_.descr);
    AsServerItem(item)->ShowDescr();
    SortSiblings(item);
}

void TServersWin::ServerHostChange()
{
    if (quiet_)
        return;
    EvaluateConnect(FieldBytes(*page_.host));
}

void TServersWin::SortSiblings(QTreeWidgetItem* item)
{
    // The old value is put back rather than false, so a call made during a quiet stretch does not
    // end it early.
    const bool wasQuiet = std::exchange(quiet_, true);
    if (QTreeWidgetItem* parent = item->parent())
        parent->sortChildren(0, Qt::AscendingOrder);
    else
        tree_->sortItems(0, Qt::AscendingOrder);
    tree_->setCurrentItem(item);
    quiet_ = wasQuiet;
}

void TServersWin::SelectQuietly(QTreeWidgetItem* item)
{
    const bool wasQuiet = std::exchange(quiet_, true);
    tree_->setCurrentItem(item);
    quiet_ = wasQuiet;
}

void TServersWin::ServerAddClick()
{
    QTreeWidgetItem* selected = tree_->currentItem();
    TServer* parentNode = NodeOf(selected);
    // Takes over pending page edits first, so the new entry copies the current user data and not
    // the older values.
    if (parentNode)
        Store(*parentNode);
    auto node = std::make_unique<TServer>();
    node->Descr = "New server";
    node->Port = "6667";
    if (parentNode) {
        node->Username = parentNode->Username;
        node->Realname = parentNode->Realname;
        node->Nicks = parentNode->Nicks;
    }
    node->Flags.Set(SRV_INHERIT_USER);
    auto* item = static_cast<QTreeWidgetItem*>(AddItem(selected, std::move(node)));
    SortSiblings(item);
    if (selected)
        selected->setExpanded(true);
    SelectQuietly(item);
    // No previous item is passed because the parent was already stored above.
    ServerTreeChange(item, nullptr);
}

void TServersWin::ServerCloneClick()
{
    QTreeWidgetItem* selected = tree_->currentItem();
    TServer* original = NodeOf(selected);
    if (!original || selected == tree_->topLevelItem(0))
        return;
    Store(*original);
    // The node's own settings only: inside the dialog no node has children.
    auto copy = std::make_unique<TServer>();
    copy->AssignSettings(*original);
    copy->Descr = "Copy of " + original->Descr;
    auto* item = static_cast<QTreeWidgetItem*>(AddItem(selected->parent(), std::move(copy)));
    SortSiblings(item);
    // SortSiblings made the copy current. Going back quietly is enough, as the page still shows
    // the original.
    SelectQuietly(selected);
}

void TServersWin::ServerDeleteClick()
{
    QTreeWidgetItem* selected = tree_->currentItem();
    if (!selected || selected == tree_->topLevelItem(0))
        return;
    QTreeWidgetItem* parent = selected->parent();
    const int index = parent ? parent->indexOfChild(selected) : tree_->indexOfTopLevelItem(selected);
    const auto sibling = [&](int i) -> QTreeWidgetItem* {
        const int count = parent ? parent->childCount() : tree_->topLevelItemCount();
        if (i < 0 || i >= count)
            return nullptr;
        return parent ? parent->child(i) : tree_->topLevelItem(i);
    };
    // The neighbour is looked up before the deletion, while the index still holds. Among A, B and
    // C, deleting B selects C and deleting C selects B; an only child gives way to its parent.
    QTreeWidgetItem* next = sibling(index + 1);
    if (!next)
        next = sibling(index - 1);
    if (!next)
        next = parent;
    // Deleting the current item makes Qt move the selection, and the page must not be stored on
    // that account. The item's children and their nodes go with it.
    quiet_ = true;
    delete selected;
    tree_->setCurrentItem(next);
    quiet_ = false;
    ServerTreeChange(next, nullptr);
}

void TServersWin::ServerTreeDblClick()
{
    TServer* node = NodeOf(tree_->currentItem());
    if (node && node->HasHost())
        ConnectClick();
}

// Moves the nodes out of the items and joins them by the items' nesting, in their sorted order. An
// item without a node yields null and its children are not visited. The items are spent
// afterwards, so the tree has to be filled again by FormShow before further editing.
std::unique_ptr<TServer> TServersWin::Rebuild(QTreeWidgetItem* item)
{
    ServerItem* server = AsServerItem(item);
    std::unique_ptr<TServer> node = server ? server->Release() : nullptr;
    if (!node)
        return nullptr;
    for (int i = 0; i < item->childCount(); ++i)
        if (std::unique_ptr<TServer> child = Rebuild(item->child(i)))
            node->AddChild(std::move(child));
    return node;
}

// Returns false, with committed_ unchanged, when the controls were never built or the root item
// has no node.
bool TServersWin::Commit()
{
    if (!tree_)
        return false;
    // The selected node may still lack the latest edits, as the page is otherwise stored only when
    // the selection moves on.
    if (TServer* selected = NodeOf(tree_->currentItem()))
        Store(*selected);
    quiet_ = true;
    std::unique_ptr<TServer> root = Rebuild(tree_->topLevelItem(0));
    quiet_ = false;
    if (!root)
        return false;
    // Runs on the joined tree, because single items hold nodes without parent or children, and
    // before saving so that the saved values include it.
    root->PropagateInheritance();
    // The old tree goes only once the new one stands.
    committed_ = std::move(root);
    SaveServerTree(*committed_);
    close();
    return true;
}

void TServersWin::OkClick()
{
    Commit();
}

void TServersWin::CancelClick()
{
    close();
}

void TServersWin::ConnectClick()
{
    // The node stays where it is: the commit moves it into the new tree.
    TServer* node = NodeOf(tree_->currentItem());
    if (!node || !Commit())
        return;
    frame_.OpenServerWindow(*node);
}

void TServersWin::SwitchClick()
{
    const QPointer<TServerWin> server = frame_.FindServerWin(activeHost_);
    TServer* node = NodeOf(tree_->currentItem());
    // Without a server window there is nothing to switch, so the edits are not committed either
    // and the dialog stays open.
    if (!server || !node || !Commit())
        return;
    // Tested again because Commit saves and closes the dialog in between; the QPointer turns null
    // if the window went away meanwhile.
    if (server)
        server->Link().SetServer(*node);
}
