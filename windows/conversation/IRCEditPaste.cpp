// Every way text is pasted into the input line ends here: one line is
// inserted, several are sent one by one as messages, each line whole.
// Dropped files are not text.
#include "windows/conversation/IRCEdit.h"

#include "windows/conversation/FileDrop.h"
#include "windows/view/IRCList.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// What a paste hands on: its lines, whole, up to the one at which the
// paste's characters pass the bound; that one stays in the input line.
struct TakenPaste {
    std::vector<QString> lines;
    bool lastPassesBound = false;
    std::size_t leftOut = 0;  // the lines after it
};

std::size_t CharacterCount(QStringView text)
{
    std::size_t count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text[i].isLowSurrogate() || i == 0 || !text[i - 1].isHighSurrogate())
            ++count;
    return count;
}

// Lines broken at CR, LF or CR LF; a break at the end adds no empty line.
TakenPaste TakePaste(const QString& text, std::size_t bound)
{
    TakenPaste paste;
    std::size_t characters = 0;
    const auto take = [&](QStringView line) {
        if (paste.lastPassesBound) {
            ++paste.leftOut;
            return;
        }
        characters += CharacterCount(line);
        paste.lines.push_back(line.toString());
        paste.lastPassesBound = characters > bound;
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        take(QStringView(text).sliced(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        take(QStringView(text).sliced(start));
    return paste;
}

// The line's text with the piece in place of the selection, or at the caret.
QString WithPieceAtCaret(const QLineEdit& edit, const QString& piece)
{
    QString text = edit.text();
    qsizetype at = edit.cursorPosition();
    if (edit.hasSelectedText()) {
        at = edit.selectionStart();
        text.remove(at, edit.selectionLength());
    }
    return text.insert(at, piece);
}

// A pasted line is never cut at the line's length limit.
void MakeRoom(QLineEdit& edit, qsizetype length)
{
    if (length > edit.maxLength())
        edit.setMaxLength(static_cast<int>(length));
}

}  // namespace

void TIRCEdit::PasteFromClipboard(QClipboard::Mode mode)
{
    PasteText(QGuiApplication::clipboard()->text(mode));
}

void TIRCEdit::PasteText(const QString& text)
{
    TakenPaste paste = TakePaste(text, kPasteLimit);
    if (paste.lines.empty())
        return;
    const std::size_t leftOut = paste.leftOut;
    if (paste.lines.size() == 1) {
        MakeRoom(*this, this->text().size() + paste.lines.front().size());
        insert(paste.lines.front());
        TellLeftOut(leftOut);
        return;
    }

    paste.lines.front() = WithPieceAtCaret(*this, paste.lines.front());
    QString kept;
    if (paste.lastPassesBound) {
        kept = std::move(paste.lines.back());
        paste.lines.pop_back();
    }
    const QPointer<TIRCEdit> self(this);
    for (const QString& line : paste.lines) {
        const std::string message = line.toUtf8().toStdString();
        AddToHistory(message);
        // A copy: the handler may delete this line.
        if (LineHandler handler = OnMessage) {
            handler(message);
            if (!self)
                return;
        }
    }
    MakeRoom(*this, kept.size());
    setText(kept);
    TellLeftOut(leftOut);
}

void TIRCEdit::TellLeftOut(std::size_t lines)
{
    if (lines == 0 || !wheelTarget_)
        return;
    const std::string count = lines == 1 ? std::string("1 line was") : std::to_string(lines) + " lines were";
    wheelTarget_->AddRow(std::nullopt,
                         count + " not pasted: a paste takes at most " + std::to_string(kPasteLimit) + " characters",
                         EvError);
}

void TIRCEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        // The standard menu names its paste action this way, shortcut after a tab.
        if (action->text().section(QLatin1Char('\t'), 0, 0) != QLineEdit::tr("&Paste"))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] { PasteFromClipboard(); });
    }
    menu->popup(event->globalPos());
}

void TIRCEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
        deselect();
        PasteFromClipboard(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TIRCEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedFiles(*event->mimeData()).isEmpty()) {
        QLineEdit::dragEnterEvent(event);
    } else if (OnFilesDropped) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TIRCEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (DroppedFiles(*event->mimeData()).isEmpty()) {
        QLineEdit::dragMoveEvent(event);
    } else if (OnFilesDropped) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TIRCEdit::dropEvent(QDropEvent* event)
{
    if (const QStringList files = DroppedFiles(*event->mimeData()); !files.isEmpty()) {
        if (!OnFilesDropped) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // A copy: the handler may delete this line.
        const auto handler = OnFilesDropped;
        handler(files);
        return;
    }
    if (!event->mimeData()->hasText() || isReadOnly()) {
        QLineEdit::dropEvent(event);
        return;
    }
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    deselect();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    PasteText(event->mimeData()->text());
}
