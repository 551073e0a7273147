// The nicks watched for coming online.
#pragma once

#include "lists/RecordList.h"

#include <string_view>

class TNotify {
public:
    static constexpr std::string_view kRecordWord = "Notify";

    // One record's values under its subkey.
    void Load(Registry& registry, std::string_view subkey);
    void Save(Registry& registry, std::string_view subkey) const;
};

class NotifyMgr : public RecordList<TNotify> {};
