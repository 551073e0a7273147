// The user's script files, in load order.
#pragma once

#include "lists/RecordList.h"

#include <functional>
#include <string>
#include <string_view>

class TScript {
public:
    static constexpr std::string_view kRecordWord = "Record";

    // "File" and "Enabled"; a missing or unreadable "Enabled" keeps true.
    void Load(Registry& registry, std::string_view subkey);
    // The first failed write ends the record.
    void Save(Registry& registry, std::string_view subkey) const;

    std::string File;  // the full path of a ".vphp" file
    bool Enabled = true;
};

// Load appends behind the entries already there.
class ScriptsMgr : public RecordList<TScript> {
public:
    // Hands the file of every enabled entry, in list order, to load.
    void LoadScripts(const std::function<void(const std::string& file)>& load) const;
};
