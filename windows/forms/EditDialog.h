// The frame of a modal edit dialog of one record: its fields above, "OK"
// (the default button) and "Cancel" below, a fixed size. It fills itself
// from the record at its first showing; OK writes into the record.
#pragma once

#include <QDialog>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TEditDialog : public QDialog {
    Q_OBJECT

public:
    QPushButton* Ok;
    QPushButton* Cancel;

protected:
    TEditDialog(QWidget* owner, const QString& caption);

    // Where the fields go, above the buttons.
    QVBoxLayout* Body() const { return body_; }
    // A labelled edit on a form row; the label's mnemonic goes to the edit.
    QLineEdit* AddField(QFormLayout* form, const QString& label);

    virtual void FormShow() = 0;
    // Writes the fields into the record and accepts.
    virtual void OkClick() = 0;

    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* body_;
    bool shown_ = false;
};
