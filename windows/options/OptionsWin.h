// "Options": the modeless dialog of the preferences. Each page shows the
// global preferences as they are when the dialog is shown; only the colour
// page works on a copy (with its preview). OK writes every page into the
// global preferences, saves them, reloads the scripts and applies the
// settings to the open windows; Cancel writes nothing.
#pragma once

#include "settings/Prefs.h"

#include "windows/forms/ModelessDialog.h"
#include <QPointer>

#include <memory>
#include <string_view>

class QListWidget;
class QPushButton;
class QStackedWidget;
class TAliasesPage;
class TAppearancePage;
class TColoursPage;
class TDCCChatPage;
class TDCCPage;
class TDCCSendPage;
class TDoubleClickPage;
class TFiltersPage;
class TFontsPage;
class TLoggingPage;
class TMainWin;
class TMiscPage;
class TScriptsPage;
class TSoundsPage;

class TOptionsWin : public TModelessDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "OptionsWin";
    static constexpr int kPageCount = 13;

    // frame: the windows OK applies the settings to; may be null.
    TOptionsWin(QWidget* owner, TMainWin* frame);
    ~TOptionsWin() override;

    void FormShow() override;
    void OkClick();
    void CancelClick();
    void ListClick();

    // The copy of the preferences that the colour page edits.
    TPrefs* WorkingCopy() const { return working_.get(); }

    QListWidget* List;
    QStackedWidget* Pages;
    QPushButton* Ok;
    QPushButton* Cancel;
    TAppearancePage* PageAppearance;
    TFontsPage* PageFonts;
    TColoursPage* PageColours;
    TSoundsPage* PageSounds;
    TFiltersPage* PageFilters;
    TLoggingPage* PageLogging;
    TDCCPage* PageDCC;
    TDCCSendPage* PageDCCSend;
    TDCCChatPage* PageDCCChat;
    TMiscPage* PageMisc;
    TDoubleClickPage* PageDoubleClick;
    TAliasesPage* PageAliases;
    TScriptsPage* PageScripts;

protected:
    // Clears the global pointer.
    void FormClose() override;

private:
    QPointer<TMainWin> frame_;
    std::unique_ptr<TPrefs> working_;
};

// The open options dialog, or null.
extern QPointer<TOptionsWin> OptionsWin;
