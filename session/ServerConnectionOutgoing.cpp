#include "session/ServerConnection.h"

#include "platform/Text.h"

#include <algorithm>

void ServerConnection::SendPrivmsg(std::string_view target, std::string_view text)
{
    // Keeps the relayed line (":" + own mask + " PRIVMSG " + target + " :"
    // + piece + CR LF) within 512 bytes; a floor so that pieces always advance.
    const long room = 498 - static_cast<long>(target.size()) - static_cast<long>(session_.OwnMask.size());
    const std::size_t pieceLength = static_cast<std::size_t>(std::max<long>(room, kMinPrivmsgPiece));
    const std::string head = "PRIVMSG " + std::string(target) + " :";
    do {
        std::size_t cut = Utf8SafeCutLength(text, pieceLength);
        if (cut == 0)
            cut = std::min(pieceLength, text.size());
        QueueLine(head + std::string(text.substr(0, cut)));
        text.remove_prefix(cut);
    } while (!text.empty());
}
