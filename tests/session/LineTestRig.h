// A connection linked to a loopback peer, registered as "me", with headless
// windows: tests hand it received lines and read what it queued, wrote at
// once and printed.
#pragma once

#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Server.h"
#include "tests/platform/socket/SocketTestPeer.h"
#include "tests/session/ConnectionTestSupport.h"

#include <string>
#include <vector>

inline std::string KindName(TIRCEvent kind)
{
    switch (kind) {
    case EvNormal: return "Normal";
    case EvMessage: return "Message";
    case EvOwnMessage: return "OwnMessage";
    case EvJoin: return "Join";
    case EvPart: return "Part";
    case EvQuit: return "Quit";
    case EvCTCP: return "CTCP";
    case EvDCC: return "DCC";
    case EvDCCChat: return "DCCChat";
    case EvInfo: return "Info";
    case EvError: return "Error";
    case EvNickChange: return "NickChange";
    case EvMOTD: return "MOTD";
    case EvAction: return "Action";
    case EvWallops: return "Wallops";
    case EvTopic: return "Topic";
    case EvKick: return "Kick";
    case EvMode: return "Mode";
    case EvNotice: return "Notice";
    case EvInvite: return "Invite";
    case EvWhois: return "Whois";
    case EvLocal: return "Local";
    default: return std::to_string(static_cast<int>(kind));
    }
}

// "<where>|<label>|<text>|<kind>", with "|nf" when not filtered and "|ns"
// without sound.
inline std::string Show(const RecordingSink::Line& line)
{
    return line.where + "|" + line.label + "|" + line.text + "|" + KindName(line.kind) + (line.noFilter ? "|nf" : "")
        + (line.noSound ? "|ns" : "");
}

struct LineRig : ConnectionRig {
    explicit LineRig(TServer settings = Settings("127.0.0.1", 0), ServerConnection::Clock clock = {})
        : listener(dispatcher), host(sink)
    {
        listener.Listen();
        settings.Port = std::to_string(listener.Socket()->LocalPort());
        Make(settings, ManualTimings(), std::move(clock));
        connection->Windows().SetHost(&host);
        connection->Connect();
        linked = WaitUntil(
            [&] { return !listener.accepted.empty() && Peer().received.size() >= kRegistration.size(); });
        seen_ = kRegistration.size();
        connection->Session().Nick = "me";
        connection->Session().Flags.Clear(SESSION_CONNECTING);
        connection->Session().Flags.Set(SESSION_REGISTERED);
        sink.lines.clear();
        sink.calls.clear();
        sink.log.clear();
    }

    TestPeer& Peer() { return *listener.accepted.front(); }
    void Feed(const std::string& line) { connection->HandleLine(line); }

    std::vector<std::string> Printed() const
    {
        std::vector<std::string> shown;
        for (const RecordingSink::Line& l : sink.lines)
            shown.push_back(Show(l));
        return shown;
    }
    // The queued lines since the last call, taken as the link would take them.
    std::vector<std::string> Queued()
    {
        std::vector<std::string> lines;
        while (!connection->Queue().Lines().empty())
            lines.push_back(connection->Queue().TakeFront());
        return lines;
    }
    // What was written at once since the last call.
    std::string Immediate()
    {
        static const std::string kMark = "MARK\r\n";
        connection->SendLineNow("MARK");
        // A lag PING of a slow run may follow the mark.
        WaitUntil([&] { return Peer().received.find(kMark, seen_) != std::string::npos; });
        std::string written = Peer().received.substr(seen_);
        seen_ = Peer().received.size();
        if (const std::size_t mark = written.find(kMark); mark != std::string::npos)
            written.erase(mark, kMark.size());
        return written;
    }

    static inline const std::string kRegistration = "NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n";

    TestPeer listener;
    HeadlessHost host;
    bool linked = false;

private:
    std::size_t seen_ = 0;
};
