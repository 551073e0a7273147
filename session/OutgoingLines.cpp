#include "session/OutgoingLines.h"

#include "platform/Text.h"

#include <algorithm>
#include <optional>

namespace {

// A PRIVMSG or NOTICE in its parts: head + lead + text + tail.
struct Message {
    std::string_view head;  // "PRIVMSG target :"
    std::string_view lead;  // a CTCP's 0x01 and, when arguments follow, its word and blank
    std::string_view text;  // what may be cut
    std::string_view tail;  // a CTCP's closing 0x01
};

std::optional<Message> SplitMessage(std::string_view line)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    const std::string_view command = line.substr(0, blank);
    if (!EqualsNoCase(command, "PRIVMSG") && !EqualsNoCase(command, "NOTICE"))
        return std::nullopt;
    const std::size_t colon = line.find(" :", blank);
    if (colon == std::string_view::npos)
        return std::nullopt;
    Message message;
    message.head = line.substr(0, colon + 2);
    std::string_view text = line.substr(colon + 2);
    if (text.empty() || text.front() != '\x01') {
        message.text = text;
        return message;
    }
    text.remove_prefix(1);
    if (!text.empty() && text.back() == '\x01')
        text.remove_suffix(1);
    const std::size_t wordEnd = text.find(' ');
    const std::size_t leadLength = wordEnd == std::string_view::npos ? 0 : wordEnd + 1;
    message.lead = line.substr(colon + 2, 1 + leadLength);
    message.text = text.substr(leadLength);
    message.tail = "\x01";
    return message;
}

// How much of the text fits `room` bytes: a valid UTF-8 text is cut only
// between characters.
std::size_t FittingLength(std::string_view text, std::size_t room, bool valid)
{
    std::size_t cut = std::min(room, text.size());
    if (valid && cut < text.size())
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    return cut;
}

// Pieces of at most `room` bytes (at least 4, so that a character fits).
// Servers drop blanks at a line's end, so a piece cut after blanks leaves
// them to the next one.
std::vector<std::string_view> Pieces(std::string_view text, std::size_t room)
{
    const bool valid = IsValidUtf8(text);
    std::vector<std::string_view> pieces;
    do {
        std::size_t cut = FittingLength(text, room, valid);
        if (cut < text.size()) {
            const std::size_t kept = text.find_last_not_of(' ', cut - 1);
            if (kept != std::string_view::npos)
                cut = kept + 1;
        }
        pieces.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    } while (!text.empty());
    return pieces;
}

std::vector<std::string> MessageLines(std::string_view line, const Message& message, std::size_t maskLength)
{
    const std::size_t fixed = message.head.size() + message.lead.size() + message.tail.size();
    if (fixed + kMinMessagePiece > kMaxOutgoingLine) {
        if (line.size() <= kMaxOutgoingLine)
            return {std::string(line)};
        return {};
    }
    const std::size_t sentRoom = kMaxOutgoingLine - fixed;
    // The server puts ":" + mask + " " before the line it relays.
    const std::size_t relayedRoom = sentRoom > maskLength + 2 ? sentRoom - maskLength - 2 : 0;
    const std::size_t room = std::min(sentRoom, std::max(relayedRoom, kMinMessagePiece));
    if (message.text.size() <= room)
        return {std::string(line)};
    std::vector<std::string> lines;
    for (const std::string_view piece : Pieces(message.text, room)) {
        std::string each;
        each.reserve(fixed + piece.size());
        each.append(message.head).append(message.lead).append(piece).append(message.tail);
        lines.push_back(std::move(each));
    }
    return lines;
}

}  // namespace

std::vector<std::string> OutgoingLines(std::string_view line, std::size_t maskLength)
{
    if (const std::optional<Message> message = SplitMessage(line))
        return MessageLines(line, *message, maskLength);
    if (line.size() <= kMaxOutgoingLine)
        return {std::string(line)};
    // The trailing text is cut; a line too long before it is refused.
    const std::size_t colon = line.find(" :");
    if (colon == std::string_view::npos || colon + 2 + 4 > kMaxOutgoingLine)
        return {};
    const std::string_view text = line.substr(colon + 2);
    const std::size_t kept = FittingLength(text, kMaxOutgoingLine - colon - 2, IsValidUtf8(text));
    return {std::string(line.substr(0, colon + 2 + kept))};
}

std::string RefusedLineText(std::string_view line)
{
    const std::string_view command = line.substr(0, line.find(' '));
    return "Not sent: the " + std::string(command) + " line is " + std::to_string(line.size() + 2)
           + " bytes long with its line end, more than the 512 a server takes";
}
