// The commands that look users up and keep them on the user's lists.
#include "session/ServerConnection.h"

#include "lists/NotifyMgr.h"
#include "platform/Text.h"
#include "session/SessionText.h"
#include "settings/Prefs.h"

void ServerConnection::CmdWhois(ConversationTarget*, const CommandArgs& args)
{
    // Only a single nick takes the WHO way, and only while SESSION_NO_WHO is unset; "bob,ann" goes
    // out as a plain WHOIS.
    if (!session_.Flags.IsSet(SESSION_NO_WHO) && args[0].find(',') == std::string::npos)
        WhoForWhois(args[0]);
    else
        QueueLine("WHOIS " + args[0]);
}

void ServerConnection::CmdQuery(ConversationTarget*, const CommandArgs& args)
{
    // The window is wanted, not the pointer: the WHO request follows even when no window could be
    // made.
    FindQueryWin(args[0], true, false);
    WhoForQuery(args[0]);
}

void ServerConnection::CmdDns(ConversationTarget*, const CommandArgs& args)
{
    const std::string text(TrimControls(args.front()));
    // A nick can hold neither "." nor ":", so either marks a host name or an IP address, which
    // needs no server. Any other text is a nick that only a registered session can look up.
    if (text.find_first_of(".:") != std::string::npos)
        sink_.LookupHost(text);
    else if (session_.Flags.IsSet(SESSION_REGISTERED))
        WhoForDns(text);
    else
        PrintToCurrent({}, "Not connected to a server, cannot find the nick " + text, EvError);
}

void ServerConnection::CmdIgnore(ConversationTarget*, const CommandArgs& args)
{
    int flags = 0;
    // Starts after the nick or mask. The bits add up, "CTCP PUB" giving 1 | 4 = 5, and unknown
    // words add nothing.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (EqualsNoCase(args[i], "CTCP"))
            flags |= 1;
        else if (EqualsNoCase(args[i], "MSG"))
            flags |= 2;
        else if (EqualsNoCase(args[i], "PUB"))
            flags |= 4;
    }
    // No known word means all three kinds, 1 | 2 | 4.
    if (flags == 0)
        flags = 7;
    const std::string& who = args[0];
    // A mask is ignored at once; a bare nick first needs its host from the server, and the flags
    // travel with that request.
    if (who.find_first_of(".!@") != std::string::npos)
        who_.IgnoreFromWho(flags, HostMask(who));
    else if (session_.Flags.IsSet(SESSION_REGISTERED))
        WhoForIgnore(who, flags);
    else
        PrintToCurrent({}, "Not connected to a server, cannot find the nick " + who, EvError);
}

void ServerConnection::CmdNotify(ConversationTarget*, const CommandArgs& args)
{
    for (const std::string& nick : args)
        Preferences.GetNotify().AddNick(nick);
    // Saved once after the loop, not for each nick.
    Preferences.Save();
}
