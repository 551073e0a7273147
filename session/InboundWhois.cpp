/*
 * Prints a WHOIS idle reply as one readable line in the current window, and sends mode list
 * replies to the channel's lists dialog when there is one, reading both by parameter position.
 */
#include "session/ServerConnection.h"

#include "session/SessionText.h"

#include <array>

void ServerConnection::HandleIdle(const IrcLine& line)
{
    std::string text = line.GetParam(1) + " has been idle " + FormatDuration(ToInteger(line.GetParam(2)));
    if (const std::int64_t signOn = ToInteger(line.GetParam(3)); signOn != 0)
        text += ", signed on " + LongDateTime(signOn);
    PrintToCurrent({}, text, EvWhois);
}

std::string ServerConnection::FormatDuration(std::int64_t seconds)
{
    if (seconds <= 0)
        return "0 secs";
    struct Part {
        std::int64_t size;
        std::string_view unit;
    };
    static constexpr std::array<Part, 4> kParts = {{{86400, " day"}, {3600, " hour"}, {60, " minute"}, {1, " sec"}}};
    std::string text;
    // Takes the largest unit first and leaves the remainder for the next, skipping zero counts:
    // 7265 gives "2 hours, 1 minute, 5 secs".
    for (const Part& part : kParts) {
        const std::int64_t count = seconds / part.size;
        seconds %= part.size;
        if (count == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += std::to_string(count) + std::string(part.unit) + (count > 1 ? "s" : "");
    }
    return text;
}

void ServerConnection::HandleModeListReply(const IrcLine& line, ModeListKind list, bool end)
{
    const std::string channel = line.GetParam(1);
    ChannelTarget* window = FindChanWin(channel);
    ModeListSink* dialog = window ? window->PropertiesLists() : nullptr;
    // With no window or dialog to fill, the entries and the closing reply are printed as text;
    // otherwise the closing reply adds nothing.
    if (!dialog) {
        PrintToCurrent({}, channel + ": " + line.GetParam(2), EvInfo);
        return;
    }
    if (end)
        return;
    const std::int64_t time = ToInteger(line.GetParam(4));
    dialog->AddListEntry(list, line.GetParam(2), line.GetParam(3), time != 0 ? ShortDateTime(time) : std::string());
}
