/*
 * Joins a format and its already converted pieces into one bounded line.
 */
#include "platform/socket/LineFormat.h"

std::string SubstitutePieces(std::string_view format, std::span<const std::string> pieces)
{
    std::string line;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            line += format[i];
            continue;
        }
        // The conversion letter no longer matters: %s and %d alike take the next piece.
        ++i;
        if (format[i] == '%')
            line += '%';
        else if (next < pieces.size())
            line += pieces[next++];
    }
    return Utf8SafeCut(line, kMaxFormattedLine);
}
