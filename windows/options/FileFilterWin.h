// "Edit file filter": the modal dialog of one DCC file filter.
#pragma once

#include "lists/FileFilterMgr.h"

#include "windows/forms/EditDialog.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class TFileEdit;

class TFileFilterWin : public TEditDialog {
    Q_OBJECT

public:
    TFileFilterWin(QWidget* owner, TFileFilter& filter);

    // Edits the file filter modally; true after OK.
    static bool Edit(QWidget* owner, TFileFilter& filter);

    void FormShow() override;
    // The extensions go back lower-cased; the enabled bit stays.
    void OkClick() override;
    void SaveClick();

    QLineEdit* Name;
    QLineEdit* Extensions;
    TFileEdit* Directory;
    QRadioButton* Ignore;
    QRadioButton* Save;

private:
    TFileFilter& filter_;
};
