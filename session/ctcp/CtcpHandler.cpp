/*
 * Answers the CTCP requests a connection receives and shows the CTCP replies that arrive.
 * HandleCtcp splits off the first word, lets scripts stop the request, announces it and picks the
 * branch for that word: simple queries queue a NOTICE back to the sender, while actions, pages and
 * DCC offers go to methods of their own. HandleCtcpReply only prints and sends nothing.
 */
#include "session/ctcp/CtcpHandler.h"

#include "BuildInfo.h"
#include "irc/IrcMessage.h"
#include "lists/IgnoreMgr.h"
#include "platform/Text.h"
#include "platform/sound/SoundPlayer.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/ctcp/CtcpWords.h"
#include "session/seams/Lumiko.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ChannelTarget.h"
#include "session/targets/ConnectionWindows.h"
#include "session/targets/QueryTarget.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "settings/VersionInfo.h"

#include <QDateTime>
#include <QLocale>

#include <arpa/inet.h>
#include <cstdint>
#include <utility>

namespace {

// At the first blank; without one, word and rest are both the whole text.
std::pair<std::string, std::string> SplitFirstWord(std::string_view text)
{
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos)
        return {std::string(text), std::string(text)};
    return {std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))};
}

}  // namespace

void CtcpHandler::HandleCtcp(const IrcMessage& line, std::string_view body)
{
    const std::string text(body);
    const HostMask& prefix = line.GetPrefix();
    const std::string& nick = prefix.GetNick();
    const std::string& target = line.GetParam(0);
    const auto [word, args] = SplitFirstWord(text);
    // An event result of 0 ends the request here; VERSION skips the event, so scripts neither see
    // nor stop it at this point.
    if (!EqualsNoCase(word, "VERSION") && FireScriptEvent(SE_CTCP, &connection_, prefix, text) == 0)
        return;

    // These three go on without the general notice. PAGE is tested against its own ignore bit, the
    // rest against the CTCP one.
    if (!EqualsNoCase(word, "ACTION") && !EqualsNoCase(word, "DCC") && !EqualsNoCase(word, "LUMIKO")) {
        std::string probe = word;
        if (!IsIgnored(prefix, probe, EqualsNoCase(word, "PAGE") ? IgnorePage : IgnoreCTCP)) {
            const std::string shown = "Received CTCP " + word + " from " + nick;
            connection_.Sink().PrintToCurrent({}, shown, EvCTCP);
            if (!connection_.Sink().CurrentIsServerWindow())
                connection_.Sink().AddMessage(std::nullopt, shown, EvCTCP, false);
        }
    }

    const std::string reply = "NOTICE " + nick + " :";
    // Only the choice of branch uses upper case; the error reply below echoes the word as the
    // sender spelled it.
    const std::string request = AsciiUpper(word);
    const VersionInfo& version = TheVersionInfo();
    if (request == "DCC") {
        HandleDcc(prefix, args, text);
    } else if (request == "PAGE") {
        HandlePage(prefix, args);
    } else if (request == "VERSION") {
        connection_.Queue().QueueCtcpReply(reply + Ctcp("VERSION " + version.GetProductName() + " " + version.GetVersionText() + " "
                               + version.GetLegalNotice() + " <" + VELKO_CONTACT_EMAIL + ">"));
    } else if (request == "PING") {
        // The argument goes back unchanged, so PING 1700000000 is answered with the same number
        // and the asker can subtract it from its clock.
        connection_.Queue().QueueCtcpReply(reply + Ctcp("PING " + args));
    } else if (request == "SOURCE") {
        connection_.Queue().QueueCtcpReply(reply + Ctcp("SOURCE " + version.GetProductName() + " can be found on " + VELKO_HOME_PAGE));
    } else if (request == "TIME") {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(connection_.Now());
        const QString time = QLocale::system().toString(now, QStringLiteral("dddd, dd MMMM yyyy, HH:mm:ss"));
        connection_.Queue().QueueCtcpReply(reply + Ctcp("TIME " + time.toStdString()));
    } else if (request == "FINGER") {
        connection_.Queue().QueueCtcpReply(reply + Ctcp("FINGER " + connection_.Server().FingerMessage()));
    } else if (request == "CLIENTINFO") {
        connection_.Queue().QueueCtcpReply(reply + Ctcp("CLIENTINFO VERSION PING CLIENTINFO SOURCE TIME FINGER DCC"));
    } else if (request == "ACTION") {
        HandleAction(prefix, target, args);
    } else if (request == "LUMIKO") {
        Lumiko::Instance().HandleCtcp(connection_, prefix, args);
    } else {
        // The request is echoed without its control bytes.
        std::string echoed = word;
        // The cast matters: where char is signed, bytes from 0x80 up would compare as negative and
        // non-ASCII text would be erased too.
        std::erase_if(echoed, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        connection_.Queue().QueueCtcpReply(reply + Ctcp("ERRMSG Unknown CTCP command (" + echoed + ")"));
    }
}

// Shows the action in the channel named by target, or else in the sender's query window. The
// ignore check gets a copy it may write to, and the line is built after it, so a change made there
// would show.
void CtcpHandler::HandleAction(const HostMask& sender, std::string_view target, std::string_view text)
{
    const HostMask& prefix = sender;
    const std::string to(target);
    std::string action(text);
    if (IsIgnored(prefix, action, IgnoreActions))
        return;
    const std::string line = prefix.GetNick() + " " + action;
    // A script may close the window during the event; the QPointer then turns null, so it is
    // tested again before use.
    if (QPointer<ChannelTarget> channel = connection_.Windows().FindChanWin(to)) {
        if (FireScriptEvent(SE_ACTION, channel.data(), prefix, action) != 0 && channel)
            channel->AddMessage(std::nullopt, line, EvAction, false);
        return;
    }
    QPointer<QueryTarget> query = connection_.Windows().FindQueryWin(prefix.GetNick(), true, false);
    if (query && FireScriptEvent(SE_ACTION, query.data(), prefix, action) != 0 && query)
        query->AddMessage(std::nullopt, line, EvAction, false, false);
}

// A setting of 0 drops every page, 1 lets them through at any time, and other values only while
// the session is marked away. The text serves only the ignore check and is not shown.
void CtcpHandler::HandlePage(const HostMask& sender, std::string_view text)
{
    const std::uint8_t when = Preferences.GetPageWhen();
    std::string page(text);
    if (when == 0 || IsIgnored(sender, page, IgnorePage))
        return;
    if (!connection_.Session().Flags.IsSet(SESSION_AWAY) && when != 1)
        return;
    const std::string sound = Preferences.GetPagerSound();
    if (!sound.empty())
        SoundPlayer().Play(sound);
    connection_.Sink().PrintToCurrent(Label("PAGER"), sender.GetNick() + " is paging you", EvCTCP);
}

void CtcpHandler::HandleCtcpReply(const IrcMessage& line, std::string_view body)
{
    const std::string text(body);
    const HostMask& prefix = line.GetPrefix();
    if (FireScriptEvent(SE_CTCPREPLY, &connection_, prefix, text) == 0)
        return;
    const auto [word, rest] = SplitFirstWord(text);
    // A PING reply carries back the time that was sent: with 1700000000 in it and a clock at
    // 1700000003, the duration is three seconds.
    std::string shown = "CTCP " + word + " reply: " + (word == "PING" ? FormatDuration(connection_.Now() - ToInteger(rest)) : rest);
    if (!IsIgnored(prefix, shown, IgnoreCTCP))
        connection_.Sink().PrintToCurrent(prefix.GetNick(), shown, EvCTCP);
}
