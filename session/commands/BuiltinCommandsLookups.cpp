// The commands that look users up and keep them on the user's lists.
#include "session/commands/CommandInterpreter.h"

#include "irc/HostMask.h"
#include "lists/NotifyMgr.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"

// Looks users up through the WHO queue, which carries the purpose of each request, or goes
// straight to the server, the resolver or the stored lists when no WHO is needed. A WHOIS for
// several nicks, or in a session with SESSION_NO_WHO set, is sent as a plain line.
void CommandInterpreter::CmdWhois(ConversationTarget*, const CommandArgs& args)
{
    if (!connection_.Session().Flags.IsSet(SESSION_NO_WHO) && args[0].find(',') == std::string::npos)
        connection_.Who().WhoForWhois(args[0]);
    else
        connection_.Queue().QueueLine("WHOIS " + args[0]);
}

void CommandInterpreter::CmdQuery(ConversationTarget*, const CommandArgs& args)
{
    if (QueryTarget* query = connection_.Windows().FindQueryWin(args[0], true, false))
        query->BringToFront();
    // Asked for even when no query window was obtained.
    connection_.Who().WhoForQuery(args[0]);
}

void CommandInterpreter::CmdDns(ConversationTarget*, const CommandArgs& args)
{
    // DNS takes its argument raw, which ExecuteCommand does not trim, so it is trimmed here.
    const std::string text(TrimControls(args.front()));
    // A dot or colon marks a host name or address, which needs no server. Anything else is a nick,
    // and finding its host needs a registered connection.
    if (text.find_first_of(".:") != std::string::npos)
        connection_.Sink().LookupHost(text);
    else if (connection_.Session().Flags.IsSet(SESSION_REGISTERED))
        connection_.Who().WhoForDns(text);
    else
        connection_.Sink().PrintToCurrent({}, "Not connected to a server, cannot find the nick " + text, EvError);
}

void CommandInterpreter::CmdIgnore(ConversationTarget*, const CommandArgs& args)
{
    // One bit per message type: "bob PUB CTCP" gives 4 | 1 = 5. Unknown words are skipped.
    int flags = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (EqualsNoCase(args[i], "CTCP"))
            flags |= 1;
        else if (EqualsNoCase(args[i], "MSG"))
            flags |= 2;
        else if (EqualsNoCase(args[i], "PUB"))
            flags |= 4;
    }
    // With no type recognised, all three are ignored: 1 | 2 | 4 = 7.
    if (flags == 0)
        flags = 7;
    const std::string& who = args[0];
    if (who.find_first_of(".!@") != std::string::npos)
        connection_.Who().IgnoreFromWho(flags, HostMask(who));
    else if (connection_.Session().Flags.IsSet(SESSION_REGISTERED))
        connection_.Who().WhoForIgnore(who, flags);
    else
        connection_.Sink().PrintToCurrent({}, "Not connected to a server, cannot find the nick " + who, EvError);
}

void CommandInterpreter::CmdNotify(ConversationTarget*, const CommandArgs& args)
{
    for (const std::string& nick : args)
        Preferences.GetNotify().AddNick(nick);
    // Saved once, after all the nicks are in.
    Preferences.Save();
}
