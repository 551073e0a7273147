/*
 * Lists the message filters with a check box each, shows the selected one's description below, and
 * lets the user add, edit, delete and reorder them. Fill gives each row its own copy of a filter,
 * the buttons work on those copies, and Store replaces the preferences' filters with copies of the
 * rows. Until Store runs, the preferences stay as they were. FiltersClick brings buttons and
 * description in line with the selection, so the handlers that change a row's content call it
 * afterwards.
 */
#include "windows/options/FiltersPage.h"

#include "platform/DisplayText.h"
#include "windows/FontScale.h"
#include "windows/forms/RecordItem.h"
#include "windows/forms/ReportList.h"
#include "windows/options/FilterDescriptionView.h"
#include "windows/options/FilterWin.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using FilterRow = RecordItem<TFilter>;

void ShowRow(QTreeWidgetItem* row, const TFilter& filter)
{
    row->setText(0, DecodeForDisplay(filter.Name));
}

}  // namespace

TFiltersPage::TFiltersPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    Filters = NewReportList(this, {QStringLiteral("Filter")}, QAbstractItemView::SingleSelection);
    Filters->setColumnWidth(0, ScaledToFont(230, Filters->fontMetrics()));
    Filters->header()->hide();
    FiltersShow = new QTextEdit(this);
    FiltersShow->setReadOnly(true);
    left->addWidget(Filters, 1);
    left->addWidget(FiltersShow, 1);
    layout->addLayout(left, 1);

    layout->addLayout(NewButtonColumn(this, {{&FiltersAdd, QStringLiteral("&Add...")},
                                             {&FiltersMod, QStringLiteral("&Modify...")},
                                             {&FiltersDel, QStringLiteral("&Delete")},
                                             {&FiltersUp, QStringLiteral("Move &up")},
                                             {&FiltersDown, QStringLiteral("&Move do&wn")}}));
    // Nothing is selected yet; FiltersClick enables these once a row is.
    for (QPushButton* button : {FiltersMod, FiltersDel, FiltersUp, FiltersDown})
        button->setEnabled(false);

    connect(Filters, &QTreeWidget::itemSelectionChanged, this, &TFiltersPage::FiltersClick);
    // The signal carries the item and column, which the slot drops: it edits the selected row
    // instead.
    connect(Filters, &QTreeWidget::itemDoubleClicked, this, &TFiltersPage::FiltersModClick);
    connect(FiltersAdd, &QPushButton::clicked, this, &TFiltersPage::FiltersAddClick);
    connect(FiltersMod, &QPushButton::clicked, this, &TFiltersPage::FiltersModClick);
    connect(FiltersDel, &QPushButton::clicked, this, &TFiltersPage::FiltersDelClick);
    connect(FiltersUp, &QPushButton::clicked, this, &TFiltersPage::FiltersUpClick);
    connect(FiltersDown, &QPushButton::clicked, this, &TFiltersPage::FiltersDownClick);
}

TFilter* TFiltersPage::FilterOf(QTreeWidgetItem* row)
{
    return FilterRow::Of(row);
}

QTreeWidgetItem* TFiltersPage::AddRow(std::unique_ptr<TFilter> filter)
{
    // Read before the move, which leaves the pointer empty.
    const bool enabled = filter->IsEnabled();
    auto* row = new FilterRow(std::move(filter));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    // From here on the check box holds the enabled state. Ticking it does not touch the record;
    // Store copies it into the FilterEnabled bit.
    row->setCheckState(0, enabled ? Qt::Checked : Qt::Unchecked);
    ShowRow(row, row->Record());
    Filters->addTopLevelItem(row);
    return row;
}

void TFiltersPage::Fill(const TPrefs& prefs)
{
    Filters->clear();
    const FilterMgr& filters = prefs.GetFilters();
    for (std::size_t i = 0; i < filters.Count(); ++i)
        AddRow(std::make_unique<TFilter>(*filters.Get(i)));
    // Called directly so that buttons and description are right for the new rows even if no
    // selection signal came.
    FiltersClick();
}

// Rebuilds the list from scratch, so deleted rows vanish and the filters take the order of the
// rows.
void TFiltersPage::Store(TPrefs& prefs) const
{
    FilterMgr& filters = prefs.GetFilters();
    filters.Clear();
    for (QTreeWidgetItem* row : TopLevelRows(*Filters)) {
        TFilter* filter = FilterOf(row);
        filter->Actions.SetTo(FilterEnabled, row->checkState(0) == Qt::Checked);
        // Stores a copy because the row keeps its own record; the page stays usable and can be
        // stored again.
        filters.Add(std::make_unique<TFilter>(*filter));
    }
}

void TFiltersPage::FiltersClick()
{
    QTreeWidgetItem* selected = Filters->selectedItems().isEmpty() ? nullptr : Filters->selectedItems().front();
    for (QPushButton* button : {FiltersMod, FiltersDel, FiltersUp, FiltersDown})
        button->setEnabled(selected != nullptr);
    ShowFilterDescription(*FiltersShow, FilterOf(selected));
}

void TFiltersPage::FiltersAddClick()
{
    // The modal dialog runs its own event loop, in which this page can be destroyed. The guard
    // turns null then, and it is tested before any member is used.
    const QPointer<TFiltersPage> self(this);
    auto filter = std::make_unique<TFilter>();
    // On Cancel the new filter is freed with the local pointer and no row appears.
    if (!TFilterWin::Edit(this, *filter) || !self)
        return;
    QTreeWidgetItem* row = AddRow(std::move(filter));
    Filters->clearSelection();
    Filters->setCurrentItem(row);
    row->setSelected(true);
    FiltersClick();
}

void TFiltersPage::FiltersModClick()
{
    const QPointer<TFiltersPage> self(this);
    const QList<QTreeWidgetItem*> selected = Filters->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.front();
    // The dialog edits the row's own record, so after OK only the shown name and the description
    // need refreshing.
    if (!TFilterWin::Edit(this, *FilterOf(row)) || !self)
        return;
    ShowRow(row, *FilterOf(row));
    FiltersClick();
}

void TFiltersPage::FiltersDelClick()
{
    const QList<QTreeWidgetItem*> selected = Filters->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting a tree item also takes it out of its tree. The selection may now be empty or on
    // another row, so the state is worked out again.
    delete selected.front();
    FiltersClick();
}

void TFiltersPage::FiltersUpClick()
{
    const QList<QTreeWidgetItem*> selected = Filters->selectedItems();
    // The position counts, since Store writes the filters in row order.
    if (!selected.isEmpty())
        MoveRow(*Filters, selected.front(), -1);
}

void TFiltersPage::FiltersDownClick()
{
    const QList<QTreeWidgetItem*> selected = Filters->selectedItems();
    if (!selected.isEmpty())
        MoveRow(*Filters, selected.front(), +1);
}
