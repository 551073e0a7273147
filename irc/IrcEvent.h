// The kind of a printed line. Its value is also the line's index in the
// colour set; 24 to 29 there are interface colours, not kinds.
#pragma once

#include <cstdint>

enum TIRCEvent : std::uint8_t {
    EvNormal = 0,
    EvMessage = 1,
    EvOwnMessage = 2,
    EvJoin = 3,
    EvPart = 4,
    EvQuit = 5,
    EvCTCP = 6,
    EvDCC = 7,
    EvDCCChat = 8,
    EvInfo = 9,
    EvError = 10,
    EvNickChange = 11,
    EvMOTD = 12,
    EvAction = 13,
    EvWallops = 14,
    EvTopic = 15,
    EvKick = 16,
    EvMode = 17,
    EvNotify = 18,
    EvNotice = 19,
    EvInvite = 20,
    EvWhois = 21,
    EvHighlight = 22,
    EvLocal = 23,
    EvScript = 30,
};
