/*
 * Compares the choices made for a channel's properties with its known state and returns the IRC
 * lines that turn one into the other. It sends nothing itself. Flag modes come first, then limit,
 * key, topic and the masks to remove; unchanged settings yield no line.
 */
#include "session/channel/ChannelProperties.h"

#include "session/IRCSession.h"

#include <cstddef>

namespace {

// Only these boxes depend on the server's channel modes.
bool Offered(char letter, std::string_view chanModes)
{
    const bool optional = letter == 'a' || letter == 'q' || letter == 'r';
    return !optional || chanModes.find(letter) != std::string_view::npos;
}

// Indexed like choice.removed, so the order here must match the order of its lists.
constexpr std::array<char, 3> kListLetters = {'b', 'e', 'I'};

}  // namespace

std::vector<std::string> ChannelPropertiesLines(std::string_view channel, const TIRCChanData& old,
                                                const ChannelPropertiesChoice& choice, const TIRCSession& session)
{
    const std::string prefix = "MODE " + std::string(channel) + " ";
    // Exclusive or leaves the bits that differ: old 0101 and chosen 0110 give 0011, one bit to set
    // and one to clear.
    const std::uint32_t changed = choice.modes ^ old.Modes.Value();
    std::vector<std::string> lines;

    std::string setLetters;
    std::string clearedLetters;
    for (const ChannelModeBox& box : kChannelModeBoxes) {
        if ((changed & box.bit) == 0 || !Offered(box.letter, session.ChanModes))
            continue;
        ((choice.modes & box.bit) != 0 ? setLetters : clearedLetters) += box.letter;
    }
    std::string signedLetters;
    for (const char letter : setLetters)
        signedLetters += std::string("+") + letter;
    for (const char letter : clearedLetters)
        signedLetters += std::string("-") + letter;
    // Each letter carries its own sign, so cutting at multiples of two never parts them: "+i+m-n"
    // at two per line gives "+i+m" and "-n". The batch size must be at least 1 for the loop to
    // advance.
    const std::size_t perLine = static_cast<std::size_t>(ModeBatchSize(session));
    for (std::size_t i = 0; i < signedLetters.size(); i += 2 * perLine)
        lines.push_back(prefix + signedLetters.substr(i, 2 * perLine));

    const bool limitTicked = (choice.modes & CMODE_LIMIT) != 0;
    // A new limit simply replaces the old one with another +l; a number altered while the box
    // stays unticked sends nothing.
    if ((changed & CMODE_LIMIT) != 0 || choice.limit != old.Limit) {
        if (limitTicked)
            lines.push_back(prefix + "+l " + std::to_string(choice.limit));
        else if (old.Modes.IsSet(CMODE_LIMIT))
            lines.push_back(prefix + "-l");
    }

    const bool keyTicked = (choice.modes & CMODE_KEY) != 0;
    if ((changed & CMODE_KEY) != 0 || choice.key != old.Key) {
        if (keyTicked) {
            // A key replaced while the box stays ticked is removed first: from "x" to "y" gives
            // "-k x", then "+k y".
            if ((changed & CMODE_KEY) == 0)
                lines.push_back(prefix + "-k " + old.Key);
            lines.push_back(prefix + "+k " + choice.key);
        } else if (old.Modes.IsSet(CMODE_KEY)) {
            lines.push_back(prefix + "-k " + old.Key);
        }
    }

    const std::string current = old.TopicHistory.empty() ? std::string() : old.TopicHistory.front();
    if (choice.topic != current)
        lines.push_back("TOPIC " + std::string(channel) + " :" + choice.topic);

    for (std::size_t list = 0; list < choice.removed.size(); ++list)
        for (const std::string& mask : choice.removed[list])
            lines.push_back(prefix + "-" + kListLetters[list] + " " + mask);
    return lines;
}
