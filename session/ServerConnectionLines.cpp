#include "session/ServerConnection.h"

#include "platform/Text.h"
#include "scripting/ScriptEvents.h"
#include "session/socket/SendFormatted.h"
#include "session/socket/TcpSocket.h"

#include <algorithm>
#include <vector>

void ServerConnection::HandleLine(std::string_view line)
{
    sink_.RawLine(line);
    if (FireScriptEvent(SE_RAW, this, line) == 0)
        return;
    if (!Parser.Parse(line))
        return;
    if (Parser.IsNumeric()) {
        HandleNumeric();
        return;
    }
    const std::string& command = Parser.GetCommand();
    if (EqualsNoCase(command, "PING")) {
        if (Parser.ParamCount() < 1)
            return;
        FireScriptEvent(SE_PING, this, Parser.GetParam(0));
        if (linkUp_)
            SendFormattedAsync(*Socket, "PONG %s\r\n", Parser.GetParam(0));
    } else if (EqualsNoCase(command, "PONG")) {
        HandlePong();
    }
}

void ServerConnection::HandleNumeric()
{
    switch (Parser.Numeric()) {
    case 1:
        OnWelcome();
        PrintNumeric();
        break;
    case 303:
        HandleIson();
        break;
    case 376:
    case 422:
        // The end of the message of the day, or its absence, ends the ident registration.
        UnregisterIdent();
        break;
    case 433:
        HandleNickInUse();
        break;
    case 437:
        HandleNickUnavailable();
        break;
    default:
        break;
    }
}

void ServerConnection::PrintNumeric()
{
    std::string text;
    for (int i = 1; i < Parser.ParamCount(); ++i) {
        if (i > 1)
            text += ' ';
        text += Parser.GetParam(i);
    }
    PrintToCurrent({}, text, EvNormal);
}

void ServerConnection::HandleIson()
{
    std::vector<std::string> words;
    const std::string& list = Parser.GetParam(1);
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t blank = std::min(list.find(' ', at), list.size());
        words.push_back(list.substr(at, blank - at));
        at = blank + 1;
    }
    Notify.ApplyIsonReply(*this, words);
}

void ServerConnection::ExpectWho(WhoActionKind kind, std::string_view target)
{
    TWHOAction action;
    action.Kind = kind;
    action.Target = std::string(target);
    WhoActions.push_back(std::move(action));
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
    return Server.GetEventDisplay(7);
}

void ServerConnection::PlaySound(SoundEvent slot)
{
    sink_.PlaySound(slot);
}

void ServerConnection::FireNotifyEvent(std::string_view nick, std::string_view state)
{
    FireScriptEvent(SE_NOTIFY, this, nick, state);
}
