/*
 * Fills a separate window with the rows of a finished buffer search and keeps its placement
 * between uses.
 */
#include "windows/conversation/SearchResultsWin.h"

#include "settings/Prefs.h"
#include "windows/forms/FormStorage.h"
#include "windows/view/IRCList.h"
#include "windows/QtColors.h"

#include <QCloseEvent>
#include <QMenu>
#include <QVBoxLayout>

TSearchResultsWin::TSearchResultsWin(QWidget* owner, const std::vector<FoundRow>& rows, const QDateTime& searchTime)
    : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Null stands where a server window passes itself, as these rows belong to no connection.
    view_ = new TIRCList(this, nullptr, &Preferences.GetColors());
    view_->ShowTimestamp(true);
    view_->ShowNick(true);
    view_->setFont(ToQFont(Preferences.GetChannelFont()));
    layout->addWidget(view_);

    popupMenu_ = new QMenu(this);
    connect(popupMenu_->addAction(QStringLiteral("Save buffer...")), &QAction::triggered, this,
            [this] { view_->SaveBuffer(); });
    view_->SetPopupMenu(popupMenu_);

    // Each row gets the same time, that of the search, not the time it was first printed.
    for (const FoundRow& row : rows)
        view_->AddDecoratedRow(row.nick, row.text, row.kind, searchTime);
    // The default size comes first, so that a stored placement can replace it.
    resize(600, 300);
    RestoreFormPlacement(*this, kFormName);
}

void TSearchResultsWin::closeEvent(QCloseEvent* event)
{
    SaveFormPlacement(*this, kFormName);
    QWidget::closeEvent(event);
}
