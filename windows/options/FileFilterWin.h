// "Edit file filter": the modal dialog of one DCC file filter.
#pragma once

#include "lists/FileFilterMgr.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class TFileEdit;

class TFileFilterWin : public QDialog {
    Q_OBJECT

public:
    TFileFilterWin(QWidget* owner, TFileFilter& filter);

    // Edits the file filter modally; true after OK.
    static bool Edit(QWidget* owner, TFileFilter& filter);

    void FormShow();
    // The extensions go back lower-cased; the enabled bit stays.
    void OkClick();
    void SaveClick();

    QLineEdit* Name;
    QLineEdit* Extensions;
    TFileEdit* Directory;
    QRadioButton* Ignore;
    QRadioButton* Save;
    QPushButton* Ok;
    QPushButton* Cancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFileFilter& filter_;
    bool shown_ = false;
};
