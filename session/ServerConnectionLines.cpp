/*
 * Takes a received line along one path: raw sink, script event, parser, then a numeric, a PING or
 * a named command. Named commands go through a table that also holds how many parameters each
 * handler needs, so the count is checked in one place before a handler runs. Lines that parse but
 * fall short are shown as they came. The short methods at the end hand printing, sounds and notify
 * events on to the sink or the scripts.
 */
#include "session/ServerConnection.h"

#include "platform/Text.h"
#include "session/ScriptEvents.h"
#include "platform/socket/SendFormatted.h"
#include "platform/socket/TcpSocket.h"

#include <array>

namespace {

struct CommandWord {
    std::string_view word;
    void (ServerConnection::*handler)(const IrcLine& line);
    int needs;  // the parameters the handler cannot do without
};

// The entries and the 13 must agree: a fourteenth entry does not compile, while a removed one
// leaves an empty word with a null handler.
constexpr std::array<CommandWord, 13> kCommandWords = {{
    {"PRIVMSG", &ServerConnection::HandlePrivmsg, 2},
    {"NOTICE", &ServerConnection::HandleNotice, 2},
    {"MODE", &ServerConnection::HandleMode, 2},
    {"JOIN", &ServerConnection::HandleJoin, 1},
    {"PART", &ServerConnection::HandlePart, 1},
    {"QUIT", &ServerConnection::HandleQuit, 0},
    {"TOPIC", &ServerConnection::HandleTopic, 2},
    {"ERROR", &ServerConnection::HandleError, 1},
    {"NICK", &ServerConnection::HandleNick, 1},
    {"KICK", &ServerConnection::HandleKick, 2},
    {"INVITE", &ServerConnection::HandleInvite, 2},
    {"PONG", &ServerConnection::HandlePong, 0},
    {"WALLOPS", &ServerConnection::HandleWallops, 1},
}};

}  // namespace

void ServerConnection::HandleLine(std::string_view line)
{
    sink_.RawLine(line);
    // The sink already has the line, so a script that gives 0 stops the handling but not the raw
    // display.
    if (FireScriptEvent(SE_RAW, this, line) == 0)
        return;
    if (!Parser.Parse(line))
        return;
    if (Parser.IsNumeric()) {
        if (!HandleNumeric(Parser))
            ShowMalformed(line);
        return;
    }
    const std::string& command = Parser.GetCommand();
    if (EqualsNoCase(command, "PING")) {
        if (Parser.ParamCount() < 1) {
            ShowMalformed(line);
            return;
        }
        const std::string token = Parser.GetParam(0);
        FireScriptEvent(SE_PING, this, token);
        // Read after the event, so a link that is down by then gets no PONG.
        if (linkUp_) {
            SendFormattedAsync(*Socket, "PONG %s\r\n", token);
            // The PONG adds to what waits unsent, so the limit is checked right after it.
            DropStalledLink();
        }
        return;
    }
    // A command missing from the table falls out of the loop and shows nothing here.
    for (const CommandWord& entry : kCommandWords) {
        if (EqualsNoCase(command, entry.word)) {
            if (Parser.ParamCount() < entry.needs)
                ShowMalformed(line);
            else
                (this->*entry.handler)(Parser);
            return;
        }
    }
}

void ServerConnection::ShowMalformed(std::string_view line)
{
    AddMessage(std::nullopt, line, EvNormal, true);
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
    // The result is not used, unlike that of SE_RAW: a script cannot stop anything here.
    FireScriptEvent(SE_NOTIFY, this, nick, state);
}
