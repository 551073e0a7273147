/*
 * Tells whether a mode letter consumes an argument: the letter is classed from what the server
 * announced or from the caller's fallback, and the class and sign then give the answer.
 */
#include "session/channel/ModeTypes.h"

#include "session/IRCSession.h"

#include <array>

ModeType ServerModeType(const TIRCSession& session, char letter, ModeType fixed)
{
    const std::string& members = session.PrefixModes;
    if (members.find(letter) != std::string::npos || (members.empty() && fixed == ModeType::Member))
        return ModeType::Member;
    if (!session.ChanModeGroups)
        return fixed;
    // The order matches the group indexes: a letter found in group 2 is WhenSet and takes an
    // argument only when set.
    constexpr std::array<ModeType, 4> kGroupTypes = {ModeType::List, ModeType::Always, ModeType::WhenSet,
                                                     ModeType::Never};
    for (std::size_t i = 0; i < kGroupTypes.size(); ++i)
        if ((*session.ChanModeGroups)[i].find(letter) != std::string::npos)
            return kGroupTypes[i];
    return ModeType::Unknown;
}

bool TakesArgument(ModeType type, bool set)
{
    switch (type) {
    case ModeType::Member:
    case ModeType::List:
    case ModeType::Always:
        return true;
    case ModeType::WhenSet:
        return set;
    case ModeType::Never:
    case ModeType::Unknown:
        return false;
    }
    return false;
}
