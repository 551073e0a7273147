/*
 * Maps the stored Kind to one request on the host, with a separate method for each sort of window.
 * A custom command goes through Expand first, so the nick, channel, partner or server name takes
 * the place of "%s". The fixed commands are built here and skip the template.
 */
#include "lists/DblClickAction.h"

#include "lists/CommandTemplates.h"
#include "lists/DblClickHost.h"
#include "lists/RecordList.h"
#include "platform/Registry.h"

#include <string>

std::string DblClickAction::Expand(std::string_view value) const
{
    return ExpandDblClickTemplate(Command, value);
}

void DblClickAction::PerformOnNick(DblClickHost& host, std::string_view nick) const
{
    // Kind is a plain byte read from the registry, so it can hold a value outside the enum; such a
    // value matches no case and nothing runs.
    switch (Kind) {
    case DblClickDefault:
        host.RunCommand("WHOIS " + std::string(nick));
        break;
    case DblClickOpenQuery:
        host.OpenQuery(std::string(nick));
        break;
    case DblClickCallCommand:
        host.RunCommand(Expand(nick));
        break;
    }
}

void DblClickAction::PerformOnChannel(DblClickHost& host, std::string_view channel) const
{
    // DblClickOpenQuery has no meaning for a channel and falls through both tests without effect.
    if (Kind == DblClickDefault)
        host.OpenChannelProperties();
    else if (Kind == DblClickCallCommand)
        host.RunCommand(Expand(channel));
}

void DblClickAction::PerformOnQuery(DblClickHost& host, std::string_view partner) const
{
    if (Kind == DblClickDefault)
        host.RunCommand("WHOIS " + std::string(partner));
    else if (Kind == DblClickCallCommand)
        host.RunCommand(Expand(partner));
}

void DblClickAction::PerformOnServer(DblClickHost& host, std::string_view serverHost) const
{
    if (Kind == DblClickDefault)
        host.RunCommand("RAW LUSERS");
    else if (Kind == DblClickCallCommand)
        host.RunCommand(Expand(serverHost));
}

void DblClickAction::Load(Registry& registry, std::string_view key)
{
    LoadRecordValues(registry, key, [this](const Registry& r) {
        ReadIntegerInto(r, "Action", Kind);
        Command = ReadTextValue(r, "Command");
    });
}

void DblClickAction::Save(Registry& registry, std::string_view key) const
{
    // The && skips the Command write when the Action write returns false.
    SaveRecordValues(registry, key,
                     [this](Registry& r) { r.WriteInteger("Action", Kind) && r.WriteString("Command", Command); });
}
