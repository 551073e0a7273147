/*
 * Builds a log's file name by expanding the percent codes of LogNameFormat with the server, the
 * target and the date. The two names are cleaned before they go in, while the pattern's own text
 * is copied as it stands. With %t-%y%m%d.log, target #c and 5 March 2024 the result is
 * #c-20240305.log.
 */
#include "settings/Prefs.h"

#include <QDateTime>

#include <cstdio>

namespace {

bool IsUnsafeInFileName(char c)
{
    switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        // The cast keeps UTF-8 bytes from 0x80 up out of the control range where char is signed.
        return static_cast<unsigned char>(c) < 0x20;
    }
}

// A name from the network as one harmless path component: unsafe bytes
// become underscores, and so does a name made only of dots.
std::string SafeFileNamePart(std::string_view name)
{
    std::string safe(name);
    // Stays true for an empty name, which then remains empty; .. becomes __, but ../x becomes
    // .._x.
    bool onlyDots = true;
    for (char& c : safe) {
        if (IsUnsafeInFileName(c))
            c = '_';
        if (c != '.')
            onlyDots = false;
    }
    if (onlyDots)
        safe.assign(safe.size(), '_');
    return safe;
}

std::string Digits(int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

}  // namespace

std::string TPrefs::LogFileName(std::string_view serverName, std::string_view target) const
{
    return LogFileName(serverName, target, QDateTime::currentDateTime());
}

std::string TPrefs::LogFileName(std::string_view serverName, std::string_view target, const QDateTime& now) const
{
    const QDate date = now.date();
    std::string result;
    std::string_view pattern = LogNameFormat;
    for (std::size_t percent = pattern.find('%'); percent != std::string_view::npos; percent = pattern.find('%')) {
        result += pattern.substr(0, percent);
        // A lone percent at the end is dropped.
        if (percent + 1 == pattern.size()) {
            pattern = {};
            break;
        }
        switch (pattern[percent + 1]) {
        case 's': result += SafeFileNamePart(serverName); break;
        case 't': result += SafeFileNamePart(target); break;
        case 'd': result += Digits(date.day(), 2); break;
        case 'm': result += Digits(date.month(), 2); break;
        case 'y': result += Digits(date.year(), 4); break;
        case '%': result += '%'; break;
        default: break;
        }
        // Expanded text is not scanned again, so %%d gives a literal %d; an unknown letter
        // vanishes with its percent.
        pattern.remove_prefix(percent + 2);
    }
    result += pattern;
    return result;
}
