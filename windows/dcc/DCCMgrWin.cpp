/*
 * Shows the file transfers in a sortable list and turns menu commands into calls on the transfer
 * engine. The engine reports to model_, a proxy sorts it, and the tree view shows the proxy, so a
 * row on screen must be mapped back before it is used on the model. Commands note the selected
 * transfers by serial number and look each one up again just before acting, because the list can
 * change in between. The window is the engine's view from construction until it is closed or
 * destroyed. DCCMgr() may return null, and then requests do nothing.
 */
#include "windows/dcc/DCCMgrWin.h"

#include "dcc/TransferManager.h"
#include "platform/DisplayText.h"
#include "windows/forms/ColumnLayout.h"
#include "windows/forms/FormStorage.h"
#include "windows/frame/MainWin.h"
#include "windows/forms/ModelessDialog.h"
#include "windows/conversation/ServerWin.h"
#include "windows/dcc/DCCTransferModel.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window Instance() returns. The constructor sets it; closing and destruction both give it up
// through ForgetWindow.
QPointer<TDCCMgrWin> openWindow;

// In column order; the constructor applies only positive values, so -1 leaves that column at the
// view's default width.
constexpr int kColumnWidths[DCCTransferModel::kColumns] = {80, 60, 60, -1, 60, 60, 200};

// The width that shows the longest status and the widest speed whole.
int FittedWidth(const QTreeView& list, int column)
{
    const QFontMetrics metrics(list.font());
    int text = 0;
    if (column == DCCTransferModel::StatusColumn) {
        // Counts through the enum's values, so a state outside DCC_WAITING to DCC_ERROR would not
        // be measured.
        for (int state = DCC_WAITING; state <= DCC_ERROR; ++state) {
            const std::string_view status = TDCCTransfer::StatusTextOf(static_cast<DCCTransferState>(state));
            text = std::max(text, metrics.horizontalAdvance(QString::fromUtf8(status.data(), static_cast<qsizetype>(status.size()))));
        }
    } else if (column == DCCTransferModel::SpeedColumn) {
        text = metrics.horizontalAdvance(QStringLiteral("99999.99 KB/s"));
    }
    // The cell's margins on both sides.
    return text == 0 ? 0 : text + 2 * list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 12;
}

// Columns that would cut their text are widened to fit it.
void FitColumns(QTreeView& list)
{
    // Only ever widens: a 60-pixel column whose text needs 75 becomes 75, while one the user made
    // 200 stays 200.
    for (const int column : {int{DCCTransferModel::StatusColumn}, int{DCCTransferModel::SpeedColumn}})
        list.setColumnWidth(column, std::max(list.columnWidth(column), FittedWidth(list, column)));
}

}  // namespace

TDCCMgrWin::TDCCMgrWin(TMainWin& frame) : frame_(frame)
{
    openWindow = this;
    setWindowTitle(QString::fromUtf8(kCaption.data(), static_cast<qsizetype>(kCaption.size())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    model_ = new DCCTransferModel(this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(DCCTransferModel::SortRole);
    list_ = new QTreeView(this);
    list_->setModel(sorted_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The manager's order until the user sorts by a column.
    list_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so the -1 above has to be set
    // first.
    list_->setSortingEnabled(true);
    list_->header()->setSortIndicatorShown(true);
    for (int column = 0; column < DCCTransferModel::kColumns; ++column)
        if (kColumnWidths[column] > 0)
            list_->setColumnWidth(column, kColumnWidths[column]);
    FitColumns(*list_);
    layout->addWidget(list_);

    // The menus come before the connections and the first UpdateMenus, which uses their actions.
    BuildMenus();
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Refreshed at each opening, since a transfer can change state while the selection stays
        // the same.
        UpdateMenus();
        listPopup_->popup(list_->viewport()->mapToGlobal(at));
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDCCMgrWin::UpdateMenus);
    connect(list_, &QAbstractItemView::doubleClicked, this, &TDCCMgrWin::OpenFileMenuClick);

    if (TDCCMgr* engine = DCCMgr())
        engine->SetView(model_);
    UpdateMenus();
}

TDCCMgrWin::~TDCCMgrWin()
{
    // Repeats part of closeEvent for a window that is destroyed without being closed.
    Unbind();
    ForgetWindow(openWindow, this);
}

TDCCMgrWin* TDCCMgrWin::Instance()
{
    return openWindow;
}

void TDCCMgrWin::BuildMenus()
{
    listPopup_ = new QMenu(this);
    cancelMenu_ = listPopup_->addAction(QStringLiteral("&Cancel transfer"), this, &TDCCMgrWin::CancelMenuClick);
    resendMenu_ = listPopup_->addAction(QStringLiteral("&Resend"), this, &TDCCMgrWin::ResendMenuClick);
    listPopup_->addSeparator();
    openFileMenu_ = listPopup_->addAction(QStringLiteral("&Open file..."), this, &TDCCMgrWin::OpenFileMenuClick);
    deleteFileMenu_ = listPopup_->addAction(QStringLiteral("&Delete file..."), this, &TDCCMgrWin::DeleteFileMenuClick);
    listPopup_->addSeparator();
    tidyUpMenu_ = listPopup_->addAction(QStringLiteral("&Tidy up"), this, &TDCCMgrWin::TidyUpMenuClick);

    taskbarPopup_ = new QMenu(this);
    taskbarPopup_->addAction(QStringLiteral("&Tidy up"), this, &TDCCMgrWin::TidyUpMenuClick);
    taskbarPopup_->addSeparator();
    taskbarPopup_->addAction(QStringLiteral("&Close window"), this, [this] {
        // Inside a parent such as an MDI subwindow, the parent is closed, so that no empty shell
        // stays behind.
        if (QWidget* sub = parentWidget())
            sub->close();
        else
            close();
    });
}

void TDCCMgrWin::SendFile(TServerWin& server, std::string_view nick, const std::string& path)
{
    // Like the other forwarding methods below, this passes the server window's connection, which
    // tells the engine whose transfer it is.
    if (TDCCMgr* engine = DCCMgr())
        engine->SendFile(server.Connection(), nick, path);
}

void TDCCMgrWin::ReceiveFile(TServerWin& server, std::string_view nick, bool resume, std::uint16_t port,
                             std::uint32_t address, std::uint64_t size, const std::string& path)
{
    if (TDCCMgr* engine = DCCMgr())
        engine->ReceiveFile(server.Connection(), nick, resume, port, address, size, path);
}

bool TDCCMgrWin::SetResumePosition(TServerWin& server, std::string_view nick, std::uint16_t port,
                                   std::uint64_t position)
{
    TDCCMgr* engine = DCCMgr();
    return engine && engine->SetResumePosition(server.Connection(), nick, port, position);
}

void TDCCMgrWin::ConnectByPort(TServerWin& server, std::string_view nick, std::uint16_t port)
{
    if (TDCCMgr* engine = DCCMgr())
        engine->ConnectByPort(server.Connection(), nick, port);
}

TDCCTransfer* TDCCMgrWin::FindByPort(std::uint16_t port) const
{
    TDCCMgr* engine = DCCMgr();
    return engine ? engine->FindByPort(port) : nullptr;
}

std::vector<std::uint64_t> TDCCMgrWin::SelectedSerials() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Sorting through reverse iterators gives descending order: rows 2, 7, 4 become 7, 4, 2, so
    // commands work from the bottom of the list up.
    std::sort(rows.rbegin(), rows.rend());
    std::vector<std::uint64_t> serials;
    // These are rows of the sorted proxy; mapToSource finds the model row that holds the serial.
    for (int row : rows)
        serials.push_back(model_->SerialAt(sorted_->mapToSource(sorted_->index(row, 0)).row()));
    return serials;
}

std::vector<TDCCTransfer*> TDCCMgrWin::SelectedTransfers() const
{
    std::vector<TDCCTransfer*> transfers;
    for (std::uint64_t serial : SelectedSerials())
        if (TDCCTransfer* transfer = StillThere(serial))
            transfers.push_back(transfer);
    return transfers;
}

// Turns a serial back into a transfer, or null. The model must still know the serial and the
// engine must still contain the transfer, so a non-null result also means that the engine exists.
TDCCTransfer* TDCCMgrWin::StillThere(std::uint64_t serial) const
{
    TDCCTransfer* transfer = model_->TransferBySerial(serial);
    TDCCMgr* engine = DCCMgr();
    return transfer && engine && engine->Contains(transfer) ? transfer : nullptr;
}

void TDCCMgrWin::UpdateMenus()
{
    const std::vector<TDCCTransfer*> selected = SelectedTransfers();
    // False for an empty selection, which disables the three commands that use it. One fitting
    // transfer among several is enough; RunOnSelected and the delete loop skip the others.
    const auto any = [&](const std::function<bool(const TDCCTransfer&)>& rule) {
        return std::any_of(selected.begin(), selected.end(), [&](const TDCCTransfer* t) { return rule(*t); });
    };
    cancelMenu_->setEnabled(any(&TDCCMgr::CanCancel));
    resendMenu_->setEnabled(any(&TDCCMgr::CanResend));
    // DCCMgr() isn't null here: the rule runs only for selected transfers, and StillThere returns
    // none without an engine.
    deleteFileMenu_->setEnabled(any([](const TDCCTransfer& t) { return DCCMgr()->CanDelete(t); }));
    openFileMenu_->setEnabled(!selected.empty());
    tidyUpMenu_->setEnabled(model_->rowCount() > 0);
}

void TDCCMgrWin::RunOnSelected(bool (*allowed)(const TDCCTransfer&), void (*command)(TDCCMgr&, TDCCTransfer&))
{
    // A command may destroy this window, so self is tested before each round touches a member.
    const QPointer<TDCCMgrWin> self(this);
    // The serials are collected once, before the first command; they stay valid as keys even when
    // rows move or vanish.
    for (std::uint64_t serial : SelectedSerials()) {
        if (!self)
            return;
        TDCCTransfer* transfer = StillThere(serial);
        if (transfer && allowed(*transfer))
            command(*DCCMgr(), *transfer);
    }
}

void TDCCMgrWin::CancelMenuClick()
{
    RunOnSelected(&TDCCMgr::CanCancel, [](TDCCMgr& engine, TDCCTransfer& transfer) { engine.Cancel(transfer); });
}

void TDCCMgrWin::ResendMenuClick()
{
    RunOnSelected(&TDCCMgr::CanResend, [](TDCCMgr& engine, TDCCTransfer& transfer) { engine.Resend(transfer); });
}

void TDCCMgrWin::OpenFileMenuClick()
{
    const QModelIndex current = list_->currentIndex();
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // Of several selected rows only one file is opened: the current row if it is selected,
    // otherwise the first in the selection. The current row can be unselected, for example after a
    // Ctrl+click that deselects it.
    const int row = current.isValid() && list_->selectionModel()->isRowSelected(current.row(), {}) ? current.row()
                                                                                                     : selected.first().row();
    TDCCTransfer* transfer = StillThere(model_->SerialAt(sorted_->mapToSource(sorted_->index(row, 0)).row()));
    if (!transfer)
        return;
    // The path is kept as bytes in the file system's encoding, so it is decoded as a file name and
    // not as display text.
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(transfer->GetFile().c_str()));
    if (urlOpener_)
        urlOpener_(url);
    else
        QDesktopServices::openUrl(url);
}

void TDCCMgrWin::TidyUpMenuClick()
{
    if (TDCCMgr* engine = DCCMgr())
        engine->TidyUp();
}

void TDCCMgrWin::DeleteFileMenuClick()
{
    const QPointer<TDCCMgrWin> self(this);
    // One asker serves the whole command, so its last answer carries over between files. It is
    // owned by this function and not by the window, so it outlives a window closed during the
    // question.
    const std::unique_ptr<DeleteAsker> asker = askerFactory_ ? askerFactory_() : std::make_unique<TAskRemoveWin>(&frame_);
    bool yesToAll = false;
    for (std::uint64_t serial : SelectedSerials()) {
        TDCCTransfer* transfer = StillThere(serial);
        if (!transfer || !DCCMgr()->CanDelete(*transfer))
            continue;
        // With three files answered Yes, then Yes to All, the first two are asked about and the
        // third is deleted without a question.
        if (!yesToAll) {
            const QString message = QStringLiteral("Do you really want to delete the file\n'%1'?")
                                        .arg(DecodeForDisplay(transfer->GetFile()));
            const int answer = asker->Ask(message);
            // The question's loop may have closed the window or changed the list.
            if (!self)
                return;
            // Cancel stops the rest; files confirmed before it have already been passed to
            // DeleteFile.
            if (answer == DeleteAsker::Cancel)
                break;
            if (answer == DeleteAsker::No)
                continue;
            yesToAll = answer == DeleteAsker::YesToAll;
            // Looked up again because the transfer may have been removed while the question was
            // open, leaving the old pointer dangling.
            transfer = StillThere(serial);
            if (!transfer)
                continue;
        }
        DCCMgr()->DeleteFile(*transfer);
    }
}

void TDCCMgrWin::showEvent(QShowEvent* event)
{
    TFrameChild::showEvent(event);
    // Show events come again, for instance after hiding; the placement and the window button are
    // set up only the first time.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

QSize TDCCMgrWin::sizeHint() const
{
    return {620, 260};
}

void TDCCMgrWin::FormShow()
{
    if (QWidget* sub = parentWidget())
        RestoreFormPlacement(*sub, kFormName);
    // The button must exist before FormActivate below, which selects it.
    button_ = frame_.AddWindowButton(kCaption, this, WindowBarKind::DCCTransfers, taskbarPopup_);
    RestoreColumnLayout(*list_->header(), kColumnsKey);
    // Repeated after the restore, because saved widths may be too narrow for the present font.
    FitColumns(*list_);
    if (frame_.ActiveChild() == this)
        FormActivate();
}

void TDCCMgrWin::FormActivate()
{
    frame_.SelectWindowButton(button_);
}

void TDCCMgrWin::closeEvent(QCloseEvent* event)
{
    // The layout and placement are saved first, while the window still has its final shape, and
    // only then is it detached from the engine and the frame.
    SaveColumnLayout(*list_->header(), kColumnsKey);
    if (QWidget* sub = parentWidget())
        SaveFormPlacement(*sub, kFormName);
    Unbind();
    ForgetWindow(openWindow, this);
    frame_.RemoveWindowButton(button_);
    event->accept();
}

void TDCCMgrWin::Unbind()
{
    // Clears the view only if it is still this window's model, so a view set by another window
    // stays. This also makes the second call, from the destructor after a close, do nothing.
    if (TDCCMgr* engine = DCCMgr(); engine && engine->GetView() == model_)
        engine->SetView(nullptr);
}
