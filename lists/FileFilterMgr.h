// DCC file filters: by a received file's extension, where to save it or
// whether to refuse it. File names given here are already the safe base
// names of the received-file gate.
#pragma once

#include "lists/RecordList.h"
#include "platform/FlagSet.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint32_t kFileFilterEnabled = 0x01;

enum FileFilterAction : std::uint8_t { FileFilterSave = 0, FileFilterIgnore = 1 };

class TFileFilter {
public:
    static constexpr std::string_view kRecordWord = "Filter";

    // The file's extension (after its last "."), ASCII-lowered, occurs
    // somewhere in Extensions; the list is not split at ";", so "jp" matches
    // "jpg;gif". No dot or an empty extension never matches.
    bool Matches(std::string_view fileName) const;

    void Load(Registry& registry, std::string_view subkey);
    void Save(Registry& registry, std::string_view subkey) const;

    std::string Name;
    std::string Extensions;  // "jpg;gif"
    std::string Directory;
    std::uint8_t Action = FileFilterIgnore;
    FlagSet Flags{kFileFilterEnabled};
};

class FileFilterMgr : public RecordList<TFileFilter> {
public:
    // The first enabled filter that matches, or null.
    const TFileFilter* FindFor(std::string_view fileName) const;
    // False exactly when the filter FindFor gives ignores such files.
    bool Accepts(std::string_view fileName) const;
};
