/*
 * Shows raw server lines in a window that can stay hidden while they gather. AddLine stores the
 * bytes in lines_ and counts in unshown_ how many the display lacks; SyncDisplay later decodes and
 * adds just those. It runs from the pacer while the window is visible, from showEvent, and from
 * Display. The scheme depends on one stored line being exactly one text block, as both sides drop
 * their oldest entries at the same limit.
 */
#include "windows/frame/RawWin.h"

#include "platform/DisplayText.h"
#include "windows/forms/FormStorage.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>

TRawWin::TRawWin(QWidget* parent)
    : QWidget(parent, Qt::Window), display_(new QPlainTextEdit(this)), pacer_([this] { SyncDisplay(); })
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
    // The same limit as lines_, so the display sheds its oldest blocks in step with the store.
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
    if (lines_.size() > kMaxLines)
        lines_.pop_front();
    // Capped because dropped lines can no longer be shown: after 700 lines while hidden, 500 are
    // kept and unshown_ is 500.
    unshown_ = std::min(unshown_ + 1, kMaxLines);
    // A hidden window does no text work; showEvent catches up.
    if (isVisible())
        pacer_.Request();
}

QString TRawWin::ShownText(std::string_view line)
{
    QString shown = DecodeForDisplay(line);
    // Each replacement is one character for one, made after decoding, so the stored bytes stay as
    // received.
    for (QChar& c : shown) {
        switch (c.unicode()) {
        case u'\r':
            c = QChar(0x240D);
            break;
        case u'\n':
            c = QChar(0x240A);
            break;
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
            c = QChar(0x2424);
            break;
        case 0xFDD0:  // the document's frame marks
        case 0xFDD1:
            c = QChar(QChar::ReplacementCharacter);
            break;
        default:
            break;
        }
    }
    return shown;
}

// Appends the lines the display lacks, or builds it anew when it lacks them all.
void TRawWin::SyncDisplay() const
{
    if (unshown_ == 0)
        return;
    // With 500 lines kept and 3 unshown, first is 497 and three blocks are appended. With 500
    // unshown, first is 0 and the old text is replaced outright.
    const std::size_t first = lines_.size() - std::min(unshown_, lines_.size());
    QString text;
    for (std::size_t i = first; i < lines_.size(); ++i) {
        // Line breaks go only between lines, as appendPlainText starts a new block by itself.
        if (i > first)
            text += QLatin1Char('\n');
        text += ShownText(lines_[i]);
    }
    if (first == 0)
        display_->setPlainText(text);
    else
        display_->appendPlainText(text);
    unshown_ = 0;
    // Each update that adds lines scrolls to the newest one.
    display_->verticalScrollBar()->setValue(display_->verticalScrollBar()->maximum());
}

QPlainTextEdit* TRawWin::Display() const
{
    SyncDisplay();
    return display_;
}

void TRawWin::SetPaceTimer(std::unique_ptr<PaceTimer> timer)
{
    pacer_.SetTimer(std::move(timer));
}

void TRawWin::Button1Click()
{
    lines_.clear();
    // Must be reset along with lines_; an update still pending in the pacer then finds nothing to
    // do.
    unshown_ = 0;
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
    if (dialog.exec() != QDialog::Accepted || !self || dialog.selectedFiles().isEmpty())
        return;
    // The dialog runs its own event loop, so lines that arrive while it is open are saved too.
    SaveLines(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
}

bool TRawWin::SaveLines(const std::filesystem::path& file) const
{
    // Binary mode keeps the bytes and the CR LF ends from being translated by the platform.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines_)
        out << line << "\r\n";
    return static_cast<bool>(out);
}

void TRawWin::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    SyncDisplay();
}

void TRawWin::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Saved at each hide, which includes closing the window.
    SaveFormPlacement(*this, kFormName);
}
