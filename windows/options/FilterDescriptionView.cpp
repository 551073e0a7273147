/*
 * Turns a filter's description into coloured text and bullet lists: ShowFilterDescription hands
 * Describe a sink whose calls insert at one text cursor. The sink lives for a single description
 * and only refers to the edit.
 */
#include "windows/options/FilterDescriptionView.h"

#include "platform/DisplayText.h"
#include "windows/QtColors.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTextList>

TextEditDescriptionSink::TextEditDescriptionSink(QTextEdit& edit) : edit_(edit), cursor_(edit.document()) {}

void TextEditDescriptionSink::Clear()
{
    edit_.clear();
    cursor_ = QTextCursor(edit_.document());
    cursor_.movePosition(QTextCursor::End);
}

void TextEditDescriptionSink::Write(std::uint32_t colour, std::string_view text)
{
    QTextCharFormat format;
    format.setForeground(ToQColor(colour));
    cursor_.insertText(DecodeForDisplay(text), format);
}

void TextEditDescriptionSink::LineBreak()
{
    // The new block inherits the current block's format, so inside a list it gets a bullet of its
    // own.
    cursor_.insertBlock();
}

void TextEditDescriptionSink::Bullets(bool on)
{
    if (on) {
        cursor_.createList(QTextListFormat::ListDisc);
        return;
    }
    if (QTextList* list = cursor_.currentList()) {
        // A block taken out of a list keeps an indent, so its format is reset as well.
        list->remove(cursor_.block());
        cursor_.setBlockFormat(QTextBlockFormat());
    }
}

void ShowFilterDescription(QTextEdit& edit, const TFilter* filter)
{
    if (!filter) {
        edit.clear();
        return;
    }
    TextEditDescriptionSink sink(edit);
    filter->Describe(sink);
}
