// Protocol lines from a literal format checked at compile time. Conversions:
// %s (a text: const char*, std::string, std::string_view), %d and %i (a
// signed integer), %u (an unsigned integer) and %% (a percent sign). Every
// text argument is cut at its first CR, LF or NUL, so outside text cannot
// add a line; the result holds at most kMaxFormattedLine bytes.
#pragma once

#include "platform/Text.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

inline constexpr std::size_t kMaxFormattedLine = 4095;

enum class FormatArgKind { Text, Signed, Unsigned };

template <typename T>
constexpr FormatArgKind FormatArgKindOf()
{
    using Plain = std::remove_cvref_t<T>;
    static_assert(!std::is_same_v<Plain, bool> && !std::is_same_v<Plain, char>,
                  "pass a bool or char as a number or a text");
    static_assert(std::is_convertible_v<const T&, std::string_view> || std::is_integral_v<Plain>,
                  "a format argument is a text or an integer");
    if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return FormatArgKind::Text;
    else if constexpr (std::is_signed_v<Plain>)
        return FormatArgKind::Signed;
    else
        return FormatArgKind::Unsigned;
}

// True when the conversions of the format take arguments of these kinds, in
// order, none left over.
constexpr bool FormatFits(std::string_view format, std::span<const FormatArgKind> kinds)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (++i == format.size())
            return false;
        FormatArgKind wanted;
        switch (format[i]) {
        case '%':
            continue;
        case 's':
            wanted = FormatArgKind::Text;
            break;
        case 'd':
        case 'i':
            wanted = FormatArgKind::Signed;
            break;
        case 'u':
            wanted = FormatArgKind::Unsigned;
            break;
        default:
            return false;
        }
        if (next == kinds.size() || kinds[next] != wanted)
            return false;
        ++next;
    }
    return next == kinds.size();
}

// Not constexpr: reaching it while checking a format makes the call fail to compile.
void FormatDoesNotFitArguments();

template <typename... Args>
class LineFormat {
public:
    template <std::size_t N>
    consteval LineFormat(const char (&format)[N]) : text_(format, N - 1)
    {
        constexpr std::array<FormatArgKind, sizeof...(Args)> kinds{FormatArgKindOf<Args>()...};
        if (!FormatFits(text_, kinds))
            FormatDoesNotFitArguments();
    }

    std::string_view Text() const { return text_; }

private:
    std::string_view text_;
};

// The format with each conversion replaced by the next piece, cut to kMaxFormattedLine.
std::string SubstitutePieces(std::string_view format, std::span<const std::string> pieces);

template <typename T>
std::string FormatPiece(const T& arg)
{
    if constexpr (FormatArgKindOf<T>() == FormatArgKind::Text) {
        if constexpr (std::is_pointer_v<T>) {
            if (!arg)
                return {};
        }
        return CutAtLineEnd(arg);
    } else {
        return std::to_string(arg);
    }
}

template <typename... Args>
std::string FormatLine(std::type_identity_t<LineFormat<Args...>> format, const Args&... args)
{
    const std::array<std::string, sizeof...(Args)> pieces{FormatPiece(args)...};
    return SubstitutePieces(format.Text(), pieces);
}
