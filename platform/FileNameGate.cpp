/*
 * Turns a received file name into one that can stand directly inside a folder, and checks the
 * numbers and address of an offer. The name functions build on each other: SafeBaseName strips,
 * FitFileName and NumberedFileName shorten through the same CutStem, UntakenFileName tries the
 * numbered names in turn, and JoinInsideFolder refuses a name that SafeBaseName would still
 * change. Nothing is kept between calls.
 */
#include "platform/FileNameGate.h"

#include "platform/Text.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <limits>
#include <unistd.h>

namespace {

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

template <typename T>
std::optional<T> ParseDecimal(std::string_view word)
{
    if (word.empty())
        return std::nullopt;
    for (const char c : word)
        if (c < '0' || c > '9')
            return std::nullopt;
    T value = 0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    // Digits alone can still overflow: "4294967296" read as 32 bits gives an error here and so no
    // value.
    if (result.ec != std::errc() || result.ptr != word.data() + word.size())
        return std::nullopt;
    return value;
}

constexpr std::uint32_t kMulticastMask = 0xF0000000;
constexpr std::uint32_t kMulticastNet = 0xE0000000;
constexpr std::uint32_t kBroadcast = 0xFFFFFFFF;
constexpr std::uint32_t kFirstUnprivilegedPort = 1024;
constexpr std::uint32_t kLastPort = 65535;
constexpr std::size_t kLongestExtension = 16;  // after the dot

}  // namespace

std::string SafeBaseName(std::string_view received)
{
    std::string name;
    // Control bytes go first. Were the dots stripped before them, "\x01.rc" would keep its dot and
    // end up as ".rc".
    for (const char c : received)
        if (!IsControl(c))
            name += c;
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos)
        name.erase(0, separator + 1);
    const std::size_t first = name.find_first_not_of('.');
    name.erase(0, first == std::string::npos ? name.size() : first);
    return name;
}

namespace {

// A last dot and at most 16 bytes after it, taking at most half the limit.
std::string_view ExtensionOf(std::string_view name, std::size_t limit)
{
    // The dot counts toward the half: ".jpeg" is 5 bytes and needs a limit of at least 10. A dot
    // at position 0 starts no extension.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && name.size() - dot - 1 <= kLongestExtension
        && (name.size() - dot) * 2 <= limit)
        return name.substr(dot);
    return {};
}

// The stem cut to room bytes, then what follows it. A valid name has a
// valid stem: the dot is no part of a sequence.
std::string CutStem(std::string_view name, std::string_view extension, std::string_view insert, std::size_t limit)
{
    const std::string_view stem = name.substr(0, name.size() - extension.size());
    const std::size_t kept = extension.size() + insert.size();
    return Utf8SafeCut(stem, limit > kept ? limit - kept : 0) + std::string(insert) + std::string(extension);
}

}  // namespace

std::string FitFileName(std::string_view name, std::size_t limit)
{
    if (name.size() <= limit)
        return std::string(name);
    return CutStem(name, ExtensionOf(name, limit), {}, limit);
}

std::string NumberedFileName(std::string_view name, int number, std::size_t limit)
{
    // With limit 12, "photo.jpeg" and 2 give "pho (2).jpeg": " (2)" and ".jpeg" take 9 bytes,
    // which leaves 3 for the stem.
    return CutStem(name, ExtensionOf(name, limit), " (" + std::to_string(number) + ")", limit);
}

std::optional<std::string> UntakenFileName(std::string_view name, std::size_t limit,
                                           const std::function<bool(const std::string& name)>& taken)
{
    // The plain name is returned uncut, so it has to fit the limit already.
    if (!taken(std::string(name)))
        return std::string(name);
    // Each number goes onto the original name, so suffixes never pile up.
    for (int number = 2; number <= kMostNumberedNames; ++number)
        if (std::string numbered = NumberedFileName(name, number, limit); !taken(numbered))
            return numbered;
    return std::nullopt;
}

std::size_t FileNameLimit(const std::filesystem::path& folder)
{
    for (std::filesystem::path at = folder; !at.empty();) {
        // pathconf also returns -1 when there is no fixed limit and then leaves errno alone;
        // zeroing it first tells that case from a missing folder. Only ENOENT moves the search one
        // folder up, and the root ends it.
        errno = 0;
        const long limit = pathconf(at.c_str(), _PC_NAME_MAX);
        if (limit > 0)
            return static_cast<std::size_t>(limit);
        if (errno != ENOENT || !at.has_relative_path())
            break;
        at = at.parent_path();
    }
    return NAME_MAX;
}

std::optional<std::filesystem::path> JoinInsideFolder(const std::filesystem::path& folder, std::string_view name)
{
    if (name.empty() || SafeBaseName(name) != name)
        return std::nullopt;
    const std::filesystem::path base = folder.lexically_normal();
    const std::filesystem::path joined = (base / std::filesystem::path(std::string(name))).lexically_normal();
    // A folder given as "/a/b/" has an empty last part after normalising, while the joined path's
    // parent is "/a/b"; dropping that part lets the two compare equal.
    const std::filesystem::path inside = base.has_filename() ? base : base.parent_path();
    if (joined.parent_path() != inside || joined.filename() != std::filesystem::path(std::string(name)))
        return std::nullopt;
    return joined;
}

std::optional<std::uint32_t> ParseDecimal32(std::string_view word)
{
    return ParseDecimal<std::uint32_t>(word);
}

std::optional<std::uint64_t> ParseDecimal64(std::string_view word)
{
    return ParseDecimal<std::uint64_t>(word);
}

bool IsAcceptableDccPeer(std::uint32_t hostOrderAddress, std::uint32_t port)
{
    if (hostOrderAddress == 0 || hostOrderAddress == kBroadcast)
        return false;
    if ((hostOrderAddress & kMulticastMask) == kMulticastNet)
        return false;
    return port >= kFirstUnprivilegedPort && port <= kLastPort;
}
