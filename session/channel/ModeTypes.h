// How a channel mode letter takes its argument on the connection's server.
#pragma once

#include <cstdint>

struct TIRCSession;

enum class ModeType : std::uint8_t {
    Member,   // a member status: a nick with either sign
    List,     // a list entry (CHANMODES type A): either sign
    Always,   // type B: either sign
    WhenSet,  // type C: only when set
    Never,    // type D: a flag
    Unknown,  // not a mode the server announced: no argument
};

// A member status when PREFIX lists the letter (or, before any PREFIX, when
// the fixed set has it as one); else its CHANMODES group when the server
// announced them, Unknown outside them; else `fixed`, the letter's type in
// the fixed set.
ModeType ServerModeType(const TIRCSession& session, char letter, ModeType fixed);

bool TakesArgument(ModeType type, bool set);
