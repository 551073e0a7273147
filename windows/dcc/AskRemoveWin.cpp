/*
 * Asks whether to delete a file and reports which button was pressed. Each button goes through
 * Choose, which stores the answer and ends the loop that Ask runs in exec(). Ask returns the
 * stored answer and ignores the dialog's result code, so the object can be asked again and again.
 */
#include "windows/dcc/AskRemoveWin.h"

#include "windows/dcc/CentreOnFrame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAskRemoveWin::TAskRemoveWin(QWidget* frame) : QDialog(nullptr), frame_(frame)
{
    setWindowTitle(QStringLiteral("Delete file?"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    msg_ = new QLabel(this);
    msg_->setAlignment(Qt::AlignCenter);
    msg_->setWordWrap(true);
    // Plain text, so a file name that looks like markup is shown as it is.
    msg_->setTextFormat(Qt::PlainText);
    layout->addWidget(msg_, 1);
    auto* buttons = new QHBoxLayout;
    yes_ = new QPushButton(QStringLiteral("Yes"), this);
    yesAll_ = new QPushButton(QStringLiteral("Yes to All"), this);
    no_ = new QPushButton(QStringLiteral("No"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    yes_->setDefault(true);
    for (QPushButton* button : {yes_, yesAll_, no_, cancel_})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(yes_, &QPushButton::clicked, this, [this] { Choose(Yes); });
    connect(yesAll_, &QPushButton::clicked, this, [this] { Choose(YesToAll); });
    connect(no_, &QPushButton::clicked, this, [this] { Choose(No); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Choose(Cancel); });
}

int TAskRemoveWin::Ask(const QString& message)
{
    msg_->setText(message);
    exec();
    return answer_;
}

void TAskRemoveWin::Choose(int answer)
{
    answer_ = answer;
    // Used for No and Cancel too: it only has to end exec(), since the answer is already stored.
    accept();
}

void TAskRemoveWin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the base handler, which may position the dialog itself.
    CentreOnFrame(*this, frame_);
}

void TAskRemoveWin::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Cancel button; only the border's close keeps the answer.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog's own Escape handling would reject the dialog without going through Choose,
        // leaving the previous answer in place.
        cancel_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
