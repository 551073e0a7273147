/*
 * Each list holds rows that carry their own copies of the records, so adding, editing, checking
 * and removing touch only the rows until Store runs. Fill empties a list and copies every record
 * of the preferences into new rows; Store goes the other way, clearing the collection in the
 * preferences and refilling it with fresh copies in row order. The rows compare by their records,
 * and the pages sort again after each change that can affect the order. Buttons that need a
 * selection are switched by AliasesClick and ScriptsClick, which also run directly after a fill or
 * a removal.
 */
#include "windows/options/ListPages.h"

#include "platform/DisplayText.h"
#include "platform/Text.h"
#include "windows/FontScale.h"
#include "windows/forms/RecordItem.h"
#include "windows/forms/ReportList.h"
#include "windows/options/EditAliasWin.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Compares by the name in the record and not by the displayed text, so the order doesn't depend on
// how DecodeForDisplay renders the bytes.
class AliasRow : public RecordItem<TAlias> {
public:
    using RecordItem::RecordItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // A row for which Of gives no alias is compared by Qt's own rule, on the text of the sort
        // column.
        const TAlias* that = Of(&other);
        return that ? AlphabeticallyBefore(Record().Name, that->Name) : QTreeWidgetItem::operator<(other);
    }
};

// The same scheme as AliasRow, with the script's file as the key.
class ScriptRow : public RecordItem<TScript> {
public:
    using RecordItem::RecordItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const TScript* that = Of(&other);
        return that ? AlphabeticallyBefore(Record().File, that->File) : QTreeWidgetItem::operator<(other);
    }
};

// Used both for a new row and after an edit, so the two columns are derived from the record in one
// place.
void ShowAlias(QTreeWidgetItem* row, const TAlias& alias)
{
    row->setText(0, DecodeForDisplay(alias.Name));
    row->setText(1, DecodeForDisplay(alias.Command));
}

QTreeWidget* SortedList(QWidget* parent, const QStringList& columns, QAbstractItemView::SelectionMode selection)
{
    QTreeWidget* list = NewReportList(parent, columns, selection);
    // Clicks on the header do nothing, which keeps the user from asking for another sort column.
    list->header()->setSectionsClickable(false);
    return list;
}

void KeepSorted(QTreeWidget* list)
{
    // Sorting goes through the rows' operator<, so each row must already hold its final record
    // when this runs.
    list->sortItems(0, Qt::AscendingOrder);
}

}  // namespace

TAliasesPage::TAliasesPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Aliases"), this));
    auto* row = new QHBoxLayout;
    Aliases =
        SortedList(this, {QStringLiteral("Alias"), QStringLiteral("Command")}, QAbstractItemView::SingleSelection);
    Aliases->setColumnWidth(0, ScaledToFont(120, Aliases->fontMetrics()));
    Aliases->setColumnWidth(1, ScaledToFont(255, Aliases->fontMetrics()));
    row->addWidget(Aliases, 1);
    // The button column receives the addresses of the member pointers and sets them, so the lines
    // that disable and connect these buttons must come after it.
    row->addLayout(NewButtonColumn(this, {{&AliasesAdd, QStringLiteral("&Add...")},
                                          {&AliasesEdit, QStringLiteral("&Edit...")},
                                          {&AliasesRemove, QStringLiteral("&Remove")}}));
    // Nothing is selected in a new list; AliasesClick enables both buttons once a row is.
    AliasesEdit->setEnabled(false);
    AliasesRemove->setEnabled(false);
    layout->addLayout(row, 1);
    layout->addWidget(new QLabel(QStringLiteral("Placeholders"), this));
    layout->addWidget(AliasPlaceholderHelp(this));

    connect(Aliases, &QTreeWidget::itemSelectionChanged, this, &TAliasesPage::AliasesClick);
    // A double click takes the same path as the Edit button, and AliasesEditClick works on the
    // selection, not on the item clicked.
    connect(Aliases, &QTreeWidget::itemDoubleClicked, this, &TAliasesPage::AliasesEditClick);
    connect(AliasesAdd, &QPushButton::clicked, this, &TAliasesPage::AliasesAddClick);
    connect(AliasesEdit, &QPushButton::clicked, this, &TAliasesPage::AliasesEditClick);
    connect(AliasesRemove, &QPushButton::clicked, this, &TAliasesPage::AliasesRemoveClick);
}

TAlias* TAliasesPage::AliasOf(QTreeWidgetItem* row)
{
    return RecordItem<TAlias>::Of(row);
}

// Takes over the alias and returns its row. Sorting moves rows without recreating them, so the
// returned pointer stays good until the row is deleted.
QTreeWidgetItem* TAliasesPage::AddRow(std::unique_ptr<TAlias> alias)
{
    auto* row = new AliasRow(std::move(alias));
    // The text comes from the row's record because the parameter was moved from on the line
    // before.
    ShowAlias(row, row->Record());
    Aliases->addTopLevelItem(row);
    KeepSorted(Aliases);
    return row;
}

void TAliasesPage::Fill(const TPrefs& prefs)
{
    // Clearing deletes the rows, so pointers from an earlier AddRow or AliasOf must not be used
    // after a Fill.
    Aliases->clear();
    const AliasesMgr& aliases = prefs.GetAliases();
    for (std::size_t i = 0; i < aliases.Count(); ++i)
        AddRow(std::make_unique<TAlias>(*aliases.Get(i)));
    // Sets the buttons for the refilled list directly, without relying on a selection signal.
    AliasesClick();
}

void TAliasesPage::Store(TPrefs& prefs) const
{
    AliasesMgr& aliases = prefs.GetAliases();
    aliases.Clear();
    // Copies are added so that the rows keep their records; the page can be stored again without
    // another Fill. The preferences end up in alphabetical order, whatever their order was before.
    for (QTreeWidgetItem* row : TopLevelRows(*Aliases))
        aliases.Add(std::make_unique<TAlias>(*AliasOf(row)));
    // Runs once, after the last Add, so that the index covers the complete new set.
    aliases.RebuildIndex();
}

void TAliasesPage::AliasesClick()
{
    const bool selected = !Aliases->selectedItems().isEmpty();
    AliasesRemove->setEnabled(selected);
    AliasesEdit->setEnabled(AliasesRemove->isEnabled());
}

void TAliasesPage::AliasesAddClick()
{
    // exec() runs a nested event loop in which this page, and with it its child dialog, can be
    // destroyed. Both guarded pointers are checked before any member is touched.
    const QPointer<TAliasesPage> self(this);
    const QPointer<TEditAliasWin> dialog = new TEditAliasWin(this, nullptr);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog)
        return;
    // The alias is taken out before the dialog is deleted. If the dialog was cancelled, an alias
    // taken here is simply destroyed when the function ends.
    std::unique_ptr<TAlias> made = dialog->TakeMade();
    delete dialog.data();
    if (accepted && made)
        AddRow(std::move(made));
}

void TAliasesPage::AliasesEditClick()
{
    const QList<QTreeWidgetItem*> selected = Aliases->selectedItems();
    if (selected.isEmpty())
        return;
    const QPointer<TAliasesPage> self(this);
    QTreeWidgetItem* row = selected.front();
    // The dialog gets the row's own record rather than a copy, which is why nothing is copied back
    // after it is accepted.
    const QPointer<TEditAliasWin> dialog = new TEditAliasWin(this, AliasOf(row));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog)
        return;
    delete dialog.data();
    if (!accepted)
        return;
    // The record may have a new name or command, so the text is rebuilt first and the row then
    // moved to its new place.
    ShowAlias(row, *AliasOf(row));
    KeepSorted(Aliases);
}

void TAliasesPage::AliasesRemoveClick()
{
    const QList<QTreeWidgetItem*> selected = Aliases->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting a tree item also takes it out of the list. The list allows one selected row, so the
    // first is the only one.
    delete selected.front();
    AliasesClick();
}

TScriptsPage::TScriptsPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    // Several scripts can be selected here and removed together, unlike on the alias page.
    Scripts = SortedList(this, {QStringLiteral("File")}, QAbstractItemView::ExtendedSelection);
    Scripts->setColumnWidth(0, ScaledToFont(370, Scripts->fontMetrics()));
    layout->addWidget(Scripts, 1);
    layout->addLayout(NewButtonColumn(this, {{&ScriptsAdd, QStringLiteral("&Add...")},
                                             {&ScriptsRemove, QStringLiteral("&Remove")}}));
    ScriptsRemove->setEnabled(false);
    connect(Scripts, &QTreeWidget::itemSelectionChanged, this, &TScriptsPage::ScriptsClick);
    connect(ScriptsAdd, &QPushButton::clicked, this, &TScriptsPage::ScriptsAddClick);
    connect(ScriptsRemove, &QPushButton::clicked, this, &TScriptsPage::ScriptsRemoveClick);
}

TScript* TScriptsPage::ScriptOf(QTreeWidgetItem* row)
{
    return RecordItem<TScript>::Of(row);
}

void TScriptsPage::Fill(const TPrefs& prefs)
{
    Scripts->clear();
    const ScriptsMgr& scripts = prefs.GetScripts();
    for (std::size_t i = 0; i < scripts.Count(); ++i) {
        auto* row = new ScriptRow(std::make_unique<TScript>(*scripts.Get(i)));
        // The check mark holds the enabled state while the page is open; a click on it doesn't
        // change the record, which catches up in Store.
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setText(0, DecodeForDisplay(row->Record().File));
        row->setCheckState(0, row->Record().Enabled ? Qt::Checked : Qt::Unchecked);
        Scripts->addTopLevelItem(row);
    }
    // One sort after the loop is enough, since nothing reads the order while the rows are being
    // added.
    KeepSorted(Scripts);
    ScriptsClick();
}

void TScriptsPage::Store(TPrefs& prefs) const
{
    ScriptsMgr& scripts = prefs.GetScripts();
    scripts.Clear();
    for (QTreeWidgetItem* row : TopLevelRows(*Scripts)) {
        TScript* script = ScriptOf(row);
        // The check mark is written into the row's record first, so that the copy made on the next
        // line carries it.
        script->Enabled = row->checkState(0) == Qt::Checked;
        scripts.Add(std::make_unique<TScript>(*script));
    }
}

void TScriptsPage::ScriptsClick()
{
    ScriptsRemove->setEnabled(!Scripts->selectedItems().isEmpty());
}

void TScriptsPage::ScriptsAddClick()
{
    const QPointer<TScriptsPage> self(this);
    const QPointer<QFileDialog> dialog = new QFileDialog(
        this, QStringLiteral("Select a script..."), QString(), QStringLiteral("Velko scripts (*.vphp)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // A name typed without an extension gets this one: "greet" becomes "greet.vphp".
    dialog->setDefaultSuffix(QStringLiteral("vphp"));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog)
        return;
    // The selection is read while the dialog still exists; the list of names outlives it.
    const QStringList files = dialog->selectedFiles();
    delete dialog.data();
    // The record keeps the file name as bytes in the encoding Qt uses for file names, and
    // DecodeForDisplay turns them back into text for the row.
    if (accepted && !files.isEmpty())
        AddScript(QFile::encodeName(files.front()).toStdString());
}

// Builds the row as Fill does, but from a bare file name and always checked, then sorts at once
// because only one row is added.
void TScriptsPage::AddScript(const std::string& file)
{
    auto script = std::make_unique<TScript>();
    script->File = file;
    script->Enabled = true;
    auto* row = new ScriptRow(std::move(script));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setText(0, DecodeForDisplay(file));
    row->setCheckState(0, Qt::Checked);
    Scripts->addTopLevelItem(row);
    KeepSorted(Scripts);
}

void TScriptsPage::ScriptsRemoveClick()
{
    // Painting is held back while the rows go, so removing many of them doesn't redraw the list
    // for each one.
    Scripts->setUpdatesEnabled(false);
    DeleteSelectedRows(*Scripts);
    Scripts->setUpdatesEnabled(true);
    ScriptsClick();
}
