// "Edit filter": the modal dialog of one message filter.
#pragma once

#include "lists/FilterMgr.h"

#include "windows/forms/EditDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TColourPanel;
class TFileEdit;

// Controls hold the pending edit and the filter holds the stored state; the two meet only in
// FormShow and OkClick.
class TFilterWin : public TEditDialog {
    Q_OBJECT

public:
    TFilterWin(QWidget* owner, TFilter& filter);

    // Edits the filter modally; true after OK, which wrote the dialog into it.
    static bool Edit(QWidget* owner, TFilter& filter);

    // Must run before OkClick, which stores every control: without it, the empty defaults would
    // overwrite the filter.
    void FormShow() override;
    void OkClick() override;
    void FilterAllWindowsClick();
    void ActionNopClick();
    void ActionPlaySoundClick();
    void PlaySoundFileClick();
    void ActionChangeColorClick();
    void PlaySoundTestClick();

    QTabWidget* Pages;
    QLineEdit* FilterName;
    QLineEdit* FilterWhat;
    QRadioButton* FilterAllWindows;
    QRadioButton* FilterChanWindows;
    QRadioButton* FilterQueryWindows;
    QRadioButton* FilterAllMatching;
    // Stored on OK even when its radio button is not the chosen one; the same goes for
    // AllExcludingText.
    QLineEdit* AllMatchingText;
    QRadioButton* FilterAllExcluding;
    QLineEdit* AllExcludingText;
    // While ticked, OkClick ignores the marks on the other action boxes and clears the action bits
    // instead.
    QCheckBox* ActionNop;
    QCheckBox* ActionHide;
    QCheckBox* ActionHighlight;
    QCheckBox* ActionChangeColor;
    TColourPanel* ActionColor;
    QCheckBox* ActionPrintActive;
    QCheckBox* ActionPlaySound;
    QRadioButton* PlaySoundBeep;
    QRadioButton* PlaySoundFile;
    TFileEdit* PlaySoundFileName;
    QPushButton* PlaySoundTest;
    QCheckBox* ActionFlashStatusBar;
    QCheckBox* ActionStop;

private:
    QWidget* BuildFilterPage();
    QWidget* BuildActionsPage();

    // Not owned, and modified in place by OkClick.
    TFilter& filter_;
};
