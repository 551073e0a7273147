/*
 * Keeps a field's original bytes beside its decoded text, as a property of the widget, and chooses
 * between them on reading. The show functions set the text, clear the modified flag and store the
 * bytes; the read functions return those bytes while the flag is clear. Code that sets the text of
 * such a field itself must also set the flag, or the old bytes come back.
 */
#include "windows/forms/FieldText.h"

#include "platform/DisplayText.h"

#include <QByteArrayList>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextDocument>
#include <QVariant>

namespace {

constexpr const char* kBytesProperty = "velkoBytes";

QByteArray ToByteArray(std::string_view bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

void ShowBytes(QLineEdit& edit, std::string_view bytes)
{
    edit.setText(DecodeForDisplay(bytes));
    edit.setModified(false);
    edit.setProperty(kBytesProperty, ToByteArray(bytes));
}

std::string FieldBytes(const QLineEdit& edit)
{
    const QVariant original = edit.property(kBytesProperty);
    // The property is invalid on a field that ShowBytes never filled; its text is then used even
    // if unmodified.
    if (!edit.isModified() && original.isValid())
        return original.toByteArray().toStdString();
    return edit.text().toUtf8().toStdString();
}

void ShowLines(QPlainTextEdit& memo, const std::vector<std::string>& lines)
{
    QStringList shown;
    QByteArrayList original;
    for (const std::string& line : lines) {
        shown.append(DecodeForDisplay(line));
        original.append(ToByteArray(line));
    }
    memo.setPlainText(shown.join(QLatin1Char('\n')));
    memo.document()->setModified(false);
    memo.setProperty(kBytesProperty, QVariant::fromValue(original));
}

std::vector<std::string> MemoLines(const QPlainTextEdit& memo)
{
    std::vector<std::string> lines;
    const QVariant original = memo.property(kBytesProperty);
    if (!memo.document()->isModified() && original.isValid()) {
        for (const QByteArray& line : original.value<QByteArrayList>())
            lines.push_back(line.toStdString());
        return lines;
    }
    QStringList typed = memo.toPlainText().split(QLatin1Char('\n'));
    // Only one empty entry goes: "a\nb\n" splits into "a", "b" and "" and gives two lines, while
    // an empty memo splits into one empty string and gives none.
    if (!typed.isEmpty() && typed.back().isEmpty())
        typed.removeLast();
    for (const QString& line : typed)
        lines.push_back(line.toUtf8().toStdString());
    return lines;
}
