// Message filters, in the order they are tried.
#pragma once

#include "lists/RecordList.h"

#include <string_view>

class TFilter {
public:
    static constexpr std::string_view kRecordWord = "Filter";

    // One record's values under its subkey.
    void Load(Registry& registry, std::string_view subkey);
    void Save(Registry& registry, std::string_view subkey) const;
};

class FilterMgr : public RecordList<TFilter> {};
