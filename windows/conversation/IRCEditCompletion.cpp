// Nick completion with Tab: repeated presses cycle through the nicks that
// begin with the stem; a stem that is the channel's prefix gives the channel.
#include "windows/conversation/IRCEdit.h"

#include "platform/Text.h"

#include <QAbstractItemModel>

bool TIRCEdit::MatchesStem(int row) const
{
    const std::string nick = nicks_->data(nicks_->index(row, 0), Qt::DisplayRole).toString().toUtf8().toStdString();
    const std::string stem = stem_.toUtf8().toStdString();
    return nick.size() >= stem.size() && EqualsNoCase(std::string_view(nick).substr(0, stem.size()), stem);
}

void TIRCEdit::TabCompletion()
{
    const QString line = text();
    const int caret = cursorPosition();
    // Back from the character before the caret to a blank; the character at
    // the caret is not looked at.
    int p = caret - 1;
    while (p > 0 && line.at(p - 1) != QLatin1Char(' '))
        --p;
    QString word = line.left(caret);
    if (p > 0)
        word.remove(0, p);
    if (stem_.isEmpty())
        stem_ = word;

    const int count = nicks_ ? nicks_->rowCount() : 0;
    int found = -1;
    for (int pass = 0; pass < 3 && found < 0; ++pass) {
        while (completionIndex_ < count && found < 0) {
            if (MatchesStem(completionIndex_))
                found = completionIndex_;
            ++completionIndex_;
        }
        if (found < 0) {
            completionIndex_ = 0;
            if (pass == 1)
                stem_ = word;
        }
    }
    if (found >= 0) {
        Complete(nicks_->data(nicks_->index(found, 0), Qt::DisplayRole).toString(), p, caret);
        return;
    }
    completionIndex_ = 0;
    if (!channel_.isEmpty() && stem_ == channel_.left(1))
        Complete(channel_, p, caret);
}

void TIRCEdit::Complete(const QString& replacement, int p, int c)
{
    const int from = std::max(p, 0);
    QString line = text();
    line.remove(from, std::max(c - from, 0));
    line.insert(from, replacement);
    setText(line);
    setCursorPosition(from + static_cast<int>(replacement.size()));
}
