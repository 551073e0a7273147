/*
 * Shows received lines in a read-only text box and keeps their bytes beside it. AddLine feeds both
 * stores, which drop their oldest line at the same limit, and clearing empties both. Saving writes
 * from the kept bytes, so decoding for the display never alters the file.
 */
#include "windows/RawWin.h"

#include "platform/DisplayText.h"
#include "windows/FormStorage.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fstream>

TRawWin::TRawWin(QWidget* parent) : QWidget(parent, Qt::Window), display_(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Raw server messages"));
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panelTop = new QWidget(this);
    auto* buttons = new QHBoxLayout(panelTop);
    buttons->setContentsMargins(4, 4, 4, 4);
    auto* clear = new QPushButton(QStringLiteral("Clear"), panelTop);
    auto* save = new QPushButton(QStringLiteral("Save..."), panelTop);
    buttons->addWidget(clear);
    buttons->addWidget(save);
    buttons->addStretch(1);
    layout->addWidget(panelTop);
    layout->addWidget(display_, 1);

    display_->setReadOnly(true);
    display_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The same limit as lines_, one block per line, so the box and the kept lines drop their
    // oldest together.
    display_->setMaximumBlockCount(static_cast<int>(kMaxLines));
    display_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    display_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(clear, &QPushButton::clicked, this, &TRawWin::Button1Click);
    connect(save, &QPushButton::clicked, this, &TRawWin::Button2Click);
    // Comes after resize, so that a stored placement can replace the default size.
    RestoreFormPlacement(*this, kFormName);
}

void TRawWin::AddLine(std::string_view line)
{
    lines_.emplace_back(line);
    // Each call adds one line, so removing one is enough to hold the limit.
    if (lines_.size() > kMaxLines)
        lines_.pop_front();
    // A lone CR would start a second block of the display.
    QString shown = DecodeForDisplay(line);
    // U+240D is the visible symbol for a carriage return. Only the shown text changes; lines_
    // keeps the CR.
    shown.replace(QLatin1Char('\r'), QChar(0x240D));
    display_->appendPlainText(shown);
    // Jumps to the newest line on each arrival, even when the user has scrolled up.
    display_->verticalScrollBar()->setValue(display_->verticalScrollBar()->maximum());
}

void TRawWin::Button1Click()
{
    lines_.clear();
    display_->clear();
}

void TRawWin::Button2Click()
{
    const QPointer<TRawWin> self(this);
    QFileDialog dialog(this, QStringLiteral("Save row log..."), QString(), QStringLiteral("Text files (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(QStringLiteral("rawlog.txt"));
    // The dialog runs its own event loop, so lines can still arrive while it is open; the file
    // gets those kept when it is accepted.
    if (dialog.exec() != QDialog::Accepted || !self || dialog.selectedFiles().isEmpty())
        return;
    SaveLines(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
}

bool TRawWin::SaveLines(const std::filesystem::path& file) const
{
    // Binary mode stops a platform with text translation from turning CR LF into CR CR LF. An
    // existing file is replaced. If opening fails, the writes do nothing and the result is false.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines_)
        out << line << "\r\n";
    return static_cast<bool>(out);
}

void TRawWin::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stored at each hide, under the name the constructor restores from.
    SaveFormPlacement(*this, kFormName);
}
