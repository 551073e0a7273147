// The "Delete file?" question of the transfers window's Delete command. One
// object asks about every file of one command; closing it by its border
// keeps the previous answer (Cancel for the first).
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// What Delete asks with; tests put in their own.
class DeleteAsker {
public:
    enum Answer { YesToAll = 0, Yes = 1, Cancel = 2, No = 3 };

    virtual ~DeleteAsker() = default;
    // Runs a nested loop: the caller checks afterwards what it refers to.
    virtual int Ask(const QString& message) = 0;
};

class TAskRemoveWin : public QDialog, public DeleteAsker {
    Q_OBJECT

public:
    // No owner; centred on frame when it is shown.
    explicit TAskRemoveWin(QWidget* frame);

    int Ask(const QString& message) override;
    int Answer() const { return answer_; }

    QLabel* Msg() const { return msg_; }
    QPushButton* YesAllButton() const { return yesAll_; }
    QPushButton* NoButton() const { return no_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose(int answer);

    QPointer<QWidget> frame_;
    QLabel* msg_;
    QPushButton* yes_;
    QPushButton* yesAll_;
    QPushButton* no_;
    QPushButton* cancel_;
    int answer_ = Cancel;
};
