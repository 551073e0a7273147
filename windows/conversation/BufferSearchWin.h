// The modal buffer search of a message view: a text or a regular
// expression; the rows found open in a results window owned by the frame.
#pragma once

#include "windows/view/IRCList.h"

#include <QDialog>

#include <string_view>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TMainWin;

class TBufferSearchWin : public QDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "BufferSearchWin";

    // A child of the view: it goes with the view's window.
    TBufferSearchWin(TMainWin& frame, TIRCList& view);

    // The time the results carry; an empty clock is the system clock.
    void SetClock(ViewClock clock) { clock_ = std::move(clock); }

    QLineEdit* TextToFind() const { return textToFind_; }
    QCheckBox* RegExp() const { return regExp_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void done(int code) override;

private:
    void OkClick();

    TMainWin& frame_;
    TIRCList& view_;
    ViewClock clock_;
    QLineEdit* textToFind_ = nullptr;
    QCheckBox* regExp_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Makes "Search..." in the conversation windows run the dialog.
void RegisterBufferSearch();
