// Favourite channels.
#pragma once

#include "lists/RecordList.h"

#include <string>
#include <string_view>

class TFavourite {
public:
    static constexpr std::string_view kRecordWord = "Favourite";

    // "Channel", "Description", "Network" and "Password". The key is stored
    // sealed, as binary; a string value is the key itself (from older
    // stores) and is sealed at the next save.
    void Load(Registry& registry, std::string_view subkey);
    // One guarded block; a key that cannot be sealed counts as a failed
    // write, so it is never stored plain.
    void Save(Registry& registry, std::string_view subkey) const;

    std::string Channel;
    std::string Description;
    std::string Network;  // only shown
    std::string Password;  // the channel key; empty when there is none
};

class FavouritesMgr : public RecordList<TFavourite> {};
