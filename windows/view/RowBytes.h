// Pieces of a row's bytes as the screen shows them. A row is decoded as a
// whole: UTF-8 when its bytes are valid UTF-8, else Windows-1252, so each
// piece is decoded the way its row is.
#pragma once

#include "windows/view/TextMeasurer.h"

#include <QString>

#include <cstddef>
#include <string_view>

// True when the row's text is shown as UTF-8.
bool RowIsUtf8(std::string_view rowText);

QString DecodeRowPiece(std::string_view piece, bool utf8);

// Whether a character starts at i (the end counts as a start).
bool IsCharStart(std::string_view text, std::size_t i, bool utf8);

// The start of the character after the one that covers position i.
std::size_t NextCharStart(std::string_view text, std::size_t i, bool utf8);

// The code point at i and the position after it. A byte that does not
// start a valid sequence of a UTF-8 row counts as U+FFFD.
char32_t CharAt(std::string_view text, std::size_t& i, bool utf8);

// The piece's width as the sum of its characters' advances.
int PieceWidth(std::string_view piece, bool utf8, TextStyle style, const TextMeasurer& measurer);
