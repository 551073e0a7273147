/*
 * The dialog pairs a list of entries with a stack of pages, and the row number of an entry is the
 * index of its page. FormShow makes a new working copy for the colours and fills every page;
 * OkClick gathers the colours and the pages into the global preferences, saves, and only then
 * closes and tells the rest of the program. The steps after closing use nothing of the dialog,
 * because closing may end its life. Both FormClose and the destructor clear the global pointer.
 */
#include "windows/options/OptionsWin.h"

#include "windows/FontScale.h"
#include "windows/forms/DialogButtons.h"
#include "windows/forms/ScrollablePage.h"
#include "windows/view/IRCList.h"
#include "windows/frame/MainWin.h"
#include "windows/ScriptBridgeCalls.h"
#include "windows/options/AppearancePages.h"
#include "windows/options/ColoursPage.h"
#include "windows/options/DCCPages.h"
#include "windows/options/FiltersPage.h"
#include "windows/options/ListPages.h"
#include "windows/options/LoggingMiscPages.h"
#include "windows/options/SoundsPages.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

QPointer<TOptionsWin> OptionsWin;

namespace {

// Leading blanks indent the sub-entries.
const char* const kEntries[TOptionsWin::kPageCount] = {
    "Appearance", "    Fonts",         "    Colours", "Sounds",  "Filters", "Logging", "DCC",
    "    Send",   "    Chat",          "Miscellaneous", "    Double click", "Aliases", "Scripts",
};

// These sizes are base values; ScaledToFont adapts them to the font of the widget concerned.
constexpr int kListWidth = 130;
constexpr int kWidth = 640;
constexpr int kHeight = 520;

}  // namespace

TOptionsWin::TOptionsWin(QWidget* owner, TMainWin* frame)
    : TModelessDialog(owner, QStringLiteral("Options"), kFormName, true), frame_(frame)
{
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    List = new QListWidget(this);
    for (const char* entry : kEntries)
        List->addItem(QString::fromLatin1(entry));
    List->setFixedWidth(ScaledToFont(kListWidth, List->fontMetrics()));
    Pages = new QStackedWidget(this);
    PageAppearance = new TAppearancePage(Pages);
    PageFonts = new TFontsPage(Pages);
    PageColours = new TColoursPage(Pages);
    PageSounds = new TSoundsPage(Pages);
    PageFilters = new TFiltersPage(Pages);
    PageLogging = new TLoggingPage(Pages);
    PageDCC = new TDCCPage(Pages);
    PageDCCSend = new TDCCSendPage(Pages);
    PageDCCChat = new TDCCChatPage(Pages);
    PageMisc = new TMiscPage(Pages);
    PageDoubleClick = new TDoubleClickPage(Pages);
    PageAliases = new TAliasesPage(Pages);
    PageScripts = new TScriptsPage(Pages);
    // This order must match kEntries, since ListClick uses the row as the page index: row 4,
    // "Filters", shows the fifth page added, PageFilters. A new page needs an entry at the same
    // position and a higher kPageCount.
    for (QWidget* page :
        std::initializer_list<QWidget*>{PageAppearance, PageFonts, PageColours, PageSounds, PageFilters, PageLogging,
            PageDCC, PageDCCSend, PageDCCChat, PageMisc, PageDoubleClick, PageAliases, PageScripts})
        Pages->addWidget(page);
    body->addWidget(List);
    body->addWidget(ScrollablePages(Pages, this), 1);
    layout->addLayout(body, 1);

    const DialogButtons buttons = AddOkCancel(*this, *layout);
    Ok = buttons.ok;
    Cancel = buttons.cancel;
    // Sets the starting size before RestorePlacement, so whatever that call sets prevails.
    resize(ScaledToFont(kWidth, fontMetrics()), ScaledToFont(kHeight, fontMetrics()));

    connect(List, &QListWidget::currentRowChanged, this, &TOptionsWin::ListClick);
    connect(Ok, &QPushButton::clicked, this, &TOptionsWin::OkClick);
    RestorePlacement();
}

// working_ is destroyed after this body but before the base class deletes the child widgets, so
// anything left to that deletion outlives the working copy.
TOptionsWin::~TOptionsWin()
{
    ForgetWindow(OptionsWin, this);
    // The preview draws with the working copy's colours: it goes first.
    delete PageColours->Preview();
}

void TOptionsWin::FormShow()
{
    // Each showing starts from a new copy, which drops colour changes left from an earlier one.
    // The colour page has to be filled again right after, because the previous copy is gone.
    working_ = std::make_unique<TPrefs>();
    working_->Assign(Preferences);
    PageColours->Fill(working_->GetColors());
    PageFonts->Fill(Preferences);
    PageFilters->Fill(Preferences);
    PageDCCSend->Fill(Preferences);
    PageScripts->Fill(Preferences);
    PageAliases->Fill(Preferences);
    PageAppearance->Fill(Preferences);
    PageLogging->Fill(Preferences);
    PageDCC->Fill(Preferences);
    PageDCCChat->Fill(Preferences);
    PageMisc->Fill(Preferences);
    PageSounds->Fill(Preferences);
    PageDoubleClick->Fill(Preferences);
    List->setCurrentRow(0);
    // Set explicitly, since the list sends no signal if row 0 was already the current one.
    Pages->setCurrentIndex(0);
}

void TOptionsWin::ListClick()
{
    // The row is -1 when the list has no current entry. The list is then put back on the page
    // being shown, which calls this handler once more with a valid row.
    const int entry = List->currentRow();
    if (entry >= 0)
        Pages->setCurrentIndex(entry);
    else
        List->setCurrentRow(Pages->currentIndex());
}

void TOptionsWin::OkClick()
{
    // Before the first FormShow the pages hold no values, so there is nothing to store.
    if (!working_)
        return;
    // Views hold the global colour set: it is copied into, not replaced.
    Preferences.GetColors() = working_->GetColors();
    PageFonts->Store(Preferences);
    PageFilters->Store(Preferences);
    PageScripts->Store(Preferences);
    PageAliases->Store(Preferences);
    PageAppearance->Store(Preferences);
    PageLogging->Store(Preferences);
    PageDCCSend->Store(Preferences);
    PageMisc->Store(Preferences);
    PageDCC->Store(Preferences);
    PageDCCChat->Store(Preferences);
    PageSounds->Store(Preferences);
    PageDoubleClick->Store(Preferences);
    // Saving follows the last Store, so that the saved preferences include every page.
    Preferences.Save();

    // The pointer is copied to a local because close() may destroy the dialog and frame_ with it.
    // The guarded copy also becomes null if the main window goes away while the scripts reload.
    const QPointer<TMainWin> frame = frame_;
    close();
    RunScriptBridgeCall(InstalledScriptBridgeCalls().ReloadScripts);
    if (frame)
        frame->ApplySettings();
}

void TOptionsWin::CancelClick()
{
    // The edits in the controls and in the working copy are left unused; the next FormShow
    // overwrites them.
    close();
}

void TOptionsWin::FormClose()
{
    ForgetWindow(OptionsWin, this);
}
