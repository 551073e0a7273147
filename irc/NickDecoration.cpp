/*
 * Chooses the nick column text from two inputs, the optional nick and the event kind. Without a
 * nick the kind is mapped to a label; with one, the kind picks the marks put around it. No state
 * is kept between calls, so the result depends on the arguments alone.
 */
#include "irc/NickDecoration.h"

#include "platform/Text.h"

namespace {

std::string Enclose(std::string_view open, std::string_view nick, std::string_view close)
{
    std::string out;
    out.reserve(open.size() + nick.size() + close.size());
    out += open;
    out += nick;
    out += close;
    return out;
}

// A highlighted nick that already carries a decoration or a label stays as it is.
bool LooksDecorated(std::string_view nick)
{
    // Compared as a whole prefix, since a mark such as « takes two bytes in UTF-8 and the one-byte
    // test below could not match it.
    if (nick.starts_with(kLabelOpen))
        return true;
    // The emptiness test must come first: front() on an empty view is undefined. An empty
    // highlighted nick therefore becomes "<>".
    return !nick.empty() && std::string_view("*-<[").find(nick.front()) != std::string_view::npos;
}

// Empty for a kind without a label.
std::string_view EventLabel(TIRCEvent kind)
{
    switch (kind) {
    case EvJoin: return "JOIN";
    case EvPart: return "PART";
    case EvQuit: return "QUIT";
    case EvCTCP: return "CTCP";
    case EvDCC: return "DCC";
    case EvError: return "ERROR";
    case EvNickChange: return "NICK";
    case EvMOTD: return "MOTD";
    case EvWallops: return "WALLOP";
    case EvTopic: return "TOPIC";
    case EvKick: return "KICK";
    case EvMode: return "MODE";
    case EvNotify: return "NOTIFY";
    case EvInvite: return "INVITE";
    case EvWhois: return "WHOIS";
    case EvLocal: return "LOCAL";
    case EvScript: return "SCRIPT";
    default: return {};
    }
}

}  // namespace

std::string DecorateNick(std::optional<std::string_view> nick, TIRCEvent kind)
{
    if (!nick) {
        const std::string_view label = EventLabel(kind);
        return label.empty() ? std::string("*") : Label(label);
    }
    switch (kind) {
    case EvNormal:
    case EvMessage:
    case EvOwnMessage:
        return Enclose("<", *nick, ">");
    case EvCTCP: return Enclose(">", *nick, "<");
    case EvDCCChat: return Enclose("[", *nick, "]");
    case EvNotice: return Enclose("-", *nick, "-");
    // "bob" becomes "<bob>", while "*bob" is returned unchanged.
    case EvHighlight: return LooksDecorated(*nick) ? std::string(*nick) : Enclose("<", *nick, ">");
    default: return std::string(*nick);
    }
}
