// Favourite channels.
#pragma once

#include "lists/RecordList.h"

#include <string_view>

class TFavourite {
public:
    static constexpr std::string_view kRecordWord = "Favourite";

    // One record's values under its subkey.
    void Load(Registry& registry, std::string_view subkey);
    void Save(Registry& registry, std::string_view subkey) const;
};

class FavouritesMgr : public RecordList<TFavourite> {};
