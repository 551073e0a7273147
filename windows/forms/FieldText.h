// Stored bytes in edit fields. A field shows its bytes by the display rule
// and gives the same bytes back unless the user edited it; an edited field
// gives its text as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

void ShowBytes(QLineEdit& edit, std::string_view bytes);
std::string FieldBytes(const QLineEdit& edit);

// A memo of one entry a line.
void ShowLines(QPlainTextEdit& memo, const std::vector<std::string>& lines);
// Its lines; a final line break adds no empty entry.
std::vector<std::string> MemoLines(const QPlainTextEdit& memo);
