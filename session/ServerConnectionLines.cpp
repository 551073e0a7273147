#include "session/ServerConnection.h"

#include "platform/Text.h"
#include "session/ScriptEvents.h"
#include "session/socket/SendFormatted.h"
#include "session/socket/TcpSocket.h"

#include <array>

namespace {

struct CommandWord {
    std::string_view word;
    void (ServerConnection::*handler)(const IrcLine& line);
};

constexpr std::array<CommandWord, 13> kCommandWords = {{
    {"PRIVMSG", &ServerConnection::HandlePrivmsg},
    {"NOTICE", &ServerConnection::HandleNotice},
    {"MODE", &ServerConnection::HandleMode},
    {"JOIN", &ServerConnection::HandleJoin},
    {"PART", &ServerConnection::HandlePart},
    {"QUIT", &ServerConnection::HandleQuit},
    {"TOPIC", &ServerConnection::HandleTopic},
    {"ERROR", &ServerConnection::HandleError},
    {"NICK", &ServerConnection::HandleNick},
    {"KICK", &ServerConnection::HandleKick},
    {"INVITE", &ServerConnection::HandleInvite},
    {"PONG", &ServerConnection::HandlePong},
    {"WALLOPS", &ServerConnection::HandleWallops},
}};

}  // namespace

void ServerConnection::HandleLine(std::string_view line)
{
    sink_.RawLine(line);
    if (FireScriptEvent(SE_RAW, this, line) == 0)
        return;
    if (!Parser.Parse(line))
        return;
    if (Parser.IsNumeric()) {
        HandleNumeric(Parser);
        return;
    }
    const std::string& command = Parser.GetCommand();
    if (EqualsNoCase(command, "PING")) {
        if (Parser.ParamCount() < 1)
            return;
        const std::string token = Parser.GetParam(0);
        FireScriptEvent(SE_PING, this, token);
        if (linkUp_) {
            SendFormattedAsync(*Socket, "PONG %s\r\n", token);
            DropStalledLink();
        }
        return;
    }
    for (const CommandWord& entry : kCommandWords) {
        if (EqualsNoCase(command, entry.word)) {
            (this->*entry.handler)(Parser);
            return;
        }
    }
}

void ServerConnection::PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind)
{
    sink_.PrintToCurrent(label, text, kind);
}

void ServerConnection::AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                                  bool noFilter)
{
    sink_.AddMessage(nick, text, kind, noFilter);
}

std::uint32_t ServerConnection::NotifyDisplay() const
{
    return server_.GetEventDisplay(7);
}

void ServerConnection::PlaySound(SoundEvent slot)
{
    sink_.PlaySound(slot);
}

void ServerConnection::FireNotifyEvent(std::string_view nick, std::string_view state)
{
    FireScriptEvent(SE_NOTIFY, this, nick, state);
}
