// Turning IRC bytes into text for the screen.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeForDisplay(std::string_view bytes);

// The text as shown, case-folded by Unicode's rules, as UTF-8: for finding
// and sorting shown text without regard to case ("über" finds "Über").
std::string FoldedForDisplay(std::string_view bytes);
