// Copying the selection to the clipboard and saving the buffer as a log.
#include "windows/view/IRCList.h"

#include "irc/FormattingCodes.h"
#include "platform/DisplayText.h"
#include "platform/Paths.h"
#include "settings/Logger.h"
#include "settings/Prefs.h"
#include "windows/view/RowBytes.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>

#include <algorithm>

// Walks the wrapped lines from the first to the last selected one and gathers their stripped text.
// Lines of one row are joined without a break, and rows are parted by CRLF; timestamp and nick go
// in once for a row, at its first copied line.
void TIRCList::CopyToClipboard()
{
    const SelectionBounds bounds = GetSelectionBoundaries();
    const bool fromTimestamp = options_.IsSet(kSelectFromTimestamp);
    const bool withNick = options_.IsSet(kSelectFromTimestamp | kSelectFromNick) && options_.IsSet(kShowNick);
    QString text;
    const IRCListRow* previous = nullptr;
    // IsEntry lays out waiting rows before entries_ is read, and ends the walk at the last line.
    for (int line = std::max(bounds.first.line, 0); line <= bounds.last.line && IsEntry(line); ++line) {
        const RowPtr entry = entries_[static_cast<std::size_t>(line)];
        if (entry.row != previous) {
            if (previous)
                text += QStringLiteral("\r\n");
            if (fromTimestamp)
                text += DecodeForDisplay(entry.row->Timestamp()) + QLatin1Char(' ');
            if (withNick)
                text += DecodeForDisplay(entry.row->Nick()) + QLatin1Char(' ');
            previous = entry.row;
        }
        // The single entry of a row without lines has no text to cut, so such a row adds at most
        // its timestamp and nick.
        if (static_cast<std::size_t>(entry.line) >= entry.row->LineCount())
            continue;
        const LineSelection selection = SelectionInBounds(line, bounds);
        const std::string stripped = StripFormatting(entry.row->Line(static_cast<std::size_t>(entry.line)));
        // Columns count from 1 and the end is exclusive: start 3 and end 6 take offsets 2 to 4.
        // Bounds outside the line are cut to it.
        const long from = std::max(selection.start, 1) - 1;
        const long to = std::min<long>(selection.end - 1, static_cast<long>(stripped.size()));
        if (to > from)
            text += DecodeRowPiece(std::string_view(stripped).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)),
                                   entry.row->IsUtf8());
    }
    // With nothing gathered, the clipboard keeps what it had.
    if (text.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

void TIRCList::SaveBuffer()
{
    // The dialog runs its own event loop, in which the view can be destroyed; self is then null
    // and no member may be touched.
    const QPointer<TIRCList> self(this);
    const QString folder = QString::fromStdString(ResolveDataPath(Preferences.GetLogsDir()).string());
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Save buffer as..."), folder,
                                                          QStringLiteral("Text files (*.txt)"), nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
    if (!self || fileName.isEmpty())
        return;
    SaveBuffer(QFile::encodeName(fileName).toStdString());
}

// Appends to the file; each nick is written as shown, already decorated.
void TIRCList::SaveBuffer(const std::string& fileName)
{
    Logger logger(Preferences, clock_);
    logger.OpenPath(fileName);
    // Goes over the rows, not the wrapped lines, so rows still waiting for layout are written too.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        logger.WriteDecoratedLine(rows_[i].Nick(), rows_[i].Text());
    logger.Close();
}
