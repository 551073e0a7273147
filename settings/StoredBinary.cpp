/*
 * Reads and writes single binary values below kVelkoRootKey, skipping a write that would store the
 * same bytes again.
 */
#include "settings/StoredBinary.h"

#include "platform/Registry.h"
#include "settings/Prefs.h"

namespace {

std::string FullKey(std::string_view key)
{
    return std::string(kVelkoRootKey) + "\\" + std::string(key);
}

}  // namespace

std::optional<std::string> ReadStoredBinary(std::string_view key, std::string_view value)
{
    Registry registry;
    if (!registry.OpenKey(FullKey(key), false))
        return std::nullopt;
    return registry.ReadBinary(value);
}

void WriteStoredBinary(std::string_view key, std::string_view value, const std::string& bytes)
{
    Registry registry;
    // A missing value compares unequal even to empty bytes, so it is still written; equal bytes
    // return before a commit is asked for.
    if (registry.OpenKey(FullKey(key), false) && registry.ReadBinary(value) == bytes)
        return;
    if (registry.OpenKey(FullKey(key), true))
        registry.WriteBinary(value, bytes);
    // Closing many windows at once makes one commit.
    registry.CommitLater();
}
