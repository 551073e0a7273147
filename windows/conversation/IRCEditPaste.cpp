// Every way text is pasted into the input line ends here: one line is
// inserted, several are sent one by one as messages. Dropped files are not text.
#include "windows/conversation/IRCEdit.h"

#include "platform/Text.h"
#include "windows/conversation/FileDrop.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Lines broken at CR, LF or CR LF; a break at the end adds no empty line.
std::vector<std::string> SplitPastedLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(std::move(line));
        line.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

}  // namespace

void TIRCEdit::PasteFromClipboard(QClipboard::Mode mode)
{
    PasteText(QGuiApplication::clipboard()->text(mode));
}

void TIRCEdit::PasteText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string pasted = Utf8SafeCut(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), kPasteLimit);
    const std::vector<std::string> lines = SplitPastedLines(pasted);
    if (lines.empty())
        return;
    insert(QString::fromUtf8(lines.front().data(), static_cast<qsizetype>(lines.front().size())));
    if (lines.size() == 1)
        return;

    std::vector<std::string> messages = lines;
    messages.front() = this->text().toUtf8().toStdString();
    const QPointer<TIRCEdit> self(this);
    for (const std::string& message : messages) {
        AddToHistory(message);
        // A copy: the handler may delete this line.
        if (LineHandler handler = OnMessage) {
            handler(message);
            if (!self)
                return;
        }
    }
    setText(QString());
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
