// The OK and Cancel buttons of a dialog, at the right end of a row below
// its controls: OK is the default button, Cancel rejects the dialog.
#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;

struct DialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// The caller connects OK.
DialogButtons AddOkCancel(QDialog& dialog, QBoxLayout& layout);
