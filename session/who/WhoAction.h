// One pending WHO request and what its replies are for.
#pragma once

#include <cstdint>
#include <string>

enum WhoActionKind : int {
    WHO_DNS = 0,
    WHO_IGNORE = 1,
    WHO_OWN_MASK = 2,
    WHO_SILENT_CHANNEL = 3,
    WHO_WHOIS = 4,
    WHO_SILENT_QUERY = 5,
};

struct TWHOAction {
    WhoActionKind Kind = WHO_DNS;
    int Arg = 0;          // WHO_IGNORE: the /IGNORE flags
    std::string Text{};   // WHO_WHOIS and WHO_SILENT_QUERY: the nick
    std::string Target{};  // what the WHO asks about
    bool Answered = false;  // a nick's reply came: later ones for it are not applied again
    std::uint64_t Id = 0;   // 0 for an action whose WHO the caller sent
    bool Sent = false;      // its WHO left the send queue
};
