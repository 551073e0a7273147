// The checks every DCC offer passes before anything acts on it: the file
// name a peer gives is reduced to a safe base name and joined inside the
// download folder, and the address and port it names must be reachable
// peers, not this host's "any" address, a group or a broadcast address.
// No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The name without control bytes, without any folder part (up to the last
// "/" or "\"), without leading dots. Empty when nothing is left: such a
// name is refused.
std::string SafeBaseName(std::string_view received);

// The name cut to at most limit bytes, never inside a UTF-8 sequence. Its
// extension (a last dot and at most 16 bytes after it, taking at most half
// the limit) is kept and the part before it is shortened. A name within the
// limit is returned as it is.
std::string FitFileName(std::string_view name, std::size_t limit);

// The name with " (number)" before its extension (the one FitFileName
// keeps), the part before it shortened so that the whole fits the limit.
std::string NumberedFileName(std::string_view name, int number, std::size_t limit);

// How far UntakenFileName counts.
inline constexpr int kMostNumberedNames = 1000;
// The first of the name, NumberedFileName(name, 2), (3) and on that taken
// does not refuse; none when up to kMostNumberedNames every one is taken.
std::optional<std::string> UntakenFileName(std::string_view name, std::size_t limit,
                                           const std::function<bool(const std::string& name)>& taken);

// The longest file name the file system of the folder takes (pathconf of
// the folder, or of the nearest folder above it that exists); NAME_MAX when
// it does not tell.
std::size_t FileNameLimit(const std::filesystem::path& folder);

// folder / name, when the name is a safe base name and the joined path
// stays directly inside the folder; none otherwise.
std::optional<std::filesystem::path> JoinInsideFolder(const std::filesystem::path& folder, std::string_view name);

// An unsigned decimal word, every byte a digit; none when it is empty,
// holds anything else or does not fit the type.
std::optional<std::uint32_t> ParseDecimal32(std::string_view word);
std::optional<std::uint64_t> ParseDecimal64(std::string_view word);

// An offer's address (host order) and port: refused are 0.0.0.0,
// 224.0.0.0/4, 255.255.255.255 and ports below 1024. Loopback is allowed.
bool IsAcceptableDccPeer(std::uint32_t hostOrderAddress, std::uint32_t port);
