// Turning IRC bytes into text for the screen.
#pragma once

#include <QString>
#include <string_view>

// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeForDisplay(std::string_view bytes);
