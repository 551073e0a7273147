// Command aliases.
#pragma once

#include "lists/RecordList.h"

#include <string_view>

class TAlias {
public:
    static constexpr std::string_view kRecordWord = "Record";

    // One record's values under its subkey.
    void Load(Registry& registry, std::string_view subkey);
    void Save(Registry& registry, std::string_view subkey) const;
};

class AliasesMgr : public RecordList<TAlias> {};
