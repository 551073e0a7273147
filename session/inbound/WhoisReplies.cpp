/*
 * Passes the address in a WHOIS reply on to the connection's windows and puts the idle time into
 * words.
 */
#include "session/inbound/WhoisReplies.h"

#include "irc/IrcMessage.h"
#include "session/ConnectionContext.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/targets/ConnectionWindows.h"

void WhoisReplies::HandleWhoisUser(const IrcMessage& message, ConnectionContext& connection)
{
    connection.Windows().UpdateUserHost(message.GetParam(1), message.GetParam(2) + "@" + message.GetParam(3));
}

void WhoisReplies::HandleIdle(const IrcMessage& message, ConnectionContext& connection)
{
    std::string text =
        message.GetParam(1) + " has been idle " + FormatDuration(ToInteger(message.GetParam(2)));
    // The table lets a 317 through with p0 to p2, so p3 may be absent. A sign-on time that reads
    // as 0 is left out.
    if (const std::int64_t signOn = ToInteger(message.GetParam(3)); signOn != 0)
        text += ", signed on " + LongDateTime(signOn);
    connection.Sink().PrintToCurrent({}, text, EvWhois);
}
