// Recording stand-ins for what a server connection talks to: its sink, the
// script events and the look-ups under the resolver; and a rig that puts a
// connection together with a dispatcher, an ident server and a resolver.
#pragma once

#include "platform/network/HostResolver.h"
#include "scripting/ScriptEvents.h"
#include "session/Identd.h"
#include "session/ServerConnection.h"
#include "session/SessionSink.h"
#include "session/socket/IODispatcher.h"
#include "settings/Server.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/Ngircd.h"

#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RecordingSink : public SessionSink {
public:
    struct Line {
        std::string where;  // "server", "current" or "view"
        std::string label;  // the nick or label; "-" for none
        std::string text;
        TIRCEvent kind;
        bool noFilter;
    };

    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override
    {
        lines.push_back({"server", nick ? std::string(*nick) : "-", std::string(text), kind, noFilter});
    }
    void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) override
    {
        lines.push_back({"current", label.empty() ? "-" : std::string(label), std::string(text), kind, false});
    }
    void AddViewRow(std::string_view text, TIRCEvent kind) override
    {
        lines.push_back({"view", "-", std::string(text), kind, true});
    }
    void SetInputText(std::string_view text) override { calls.push_back("input " + std::string(text)); }
    void SetCaptions(std::string_view caption, std::string_view button) override
    {
        calls.push_back("captions " + std::string(caption) + " | " + std::string(button));
    }
    void RawLine(std::string_view line) override { raw.emplace_back(line); }
    void MarkChannelsParted() override { calls.push_back("parted"); }
    void CloseChannelWindows() override { calls.push_back("close channels"); }
    void ClearChannelList() override { calls.push_back("clear channel list"); }
    void UpdateStatusPanels() override { calls.push_back("status panels"); }
    void ShowFavourites(std::string_view host) override { calls.push_back("favourites " + std::string(host)); }
    void PlaySound(SoundEvent slot) override { calls.push_back("sound " + std::to_string(slot)); }

    int Count(std::string_view text) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.text == text; }));
    }
    bool Printed(std::string_view text) const { return Count(text) > 0; }
    const Line* Find(std::string_view text) const
    {
        for (const Line& l : lines)
            if (l.text == text)
                return &l;
        return nullptr;
    }
    bool Called(std::string_view call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    bool SawRaw(std::string_view line) const { return std::find(raw.begin(), raw.end(), line) != raw.end(); }
    // The texts printed, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Line& l : lines)
            texts.push_back(l.text);
        return texts;
    }

    std::vector<Line> lines;
    std::vector<std::string> raw;
    std::vector<std::string> calls;
};

// Installed for its lifetime: records every event, answers 1 unless told.
class ScriptEventStub : public ScriptEventHost {
public:
    struct Fired {
        ScriptEventId id;
        std::vector<std::string> texts;
    };

    ScriptEventStub() { InstallScriptEventHost(this); }
    ~ScriptEventStub() override { InstallScriptEventHost(nullptr); }

    int Fire(ScriptEventId id, const ScriptEventArgs& args) override
    {
        fired.push_back({id, std::vector<std::string>(args.texts.begin(), args.texts.end())});
        if (onFire)
            onFire(id, args);
        const auto it = results.find(id);
        return it == results.end() ? 1 : it->second;
    }

    std::vector<std::vector<std::string>> TextsOf(ScriptEventId id) const
    {
        std::vector<std::vector<std::string>> texts;
        for (const Fired& f : fired)
            if (f.id == id)
                texts.push_back(f.texts);
        return texts;
    }

    std::map<ScriptEventId, int> results;
    std::function<void(ScriptEventId, const ScriptEventArgs&)> onFire;
    std::vector<Fired> fired;
};

// The look-ups under a resolver, answered by the test.
class FakeQueries : public HostQueries {
public:
    struct Query {
        int id;
        std::string name;
        Answer answer;
        bool aborted = false;
    };

    int Start(const QString& name, QObject*, Answer answer) override
    {
        queries.push_back({++lastId_, name.toStdString(), std::move(answer)});
        return lastId_;
    }
    void Abort(int id) override
    {
        for (Query& q : queries)
            if (q.id == id)
                q.aborted = true;
    }

    static QHostInfo WithAddresses(const std::vector<const char*>& addresses)
    {
        QHostInfo info;
        QList<QHostAddress> list;
        for (const char* a : addresses)
            list.append(QHostAddress(QString::fromLatin1(a)));
        info.setAddresses(list);
        return info;
    }
    static QHostInfo WithName(const char* name)
    {
        QHostInfo info;
        info.setHostName(QString::fromLatin1(name));
        return info;
    }
    static QHostInfo WithError(QHostInfo::HostInfoError error)
    {
        QHostInfo info;
        info.setError(error);
        return info;
    }

    std::vector<Query> queries;

private:
    int lastId_ = 0;
};

inline TServer Settings(std::string host, int port, std::vector<std::string> nicks = {"velkotest"})
{
    TServer s;
    s.Host = std::move(host);
    s.Port = std::to_string(port);
    s.Username = "vuser";
    s.Realname = "Velko Test";
    s.Nicks = std::move(nicks);
    s.Quit = "Gone testing";
    s.FailureAction = FailureNothing;
    return s;
}

// Timers that never fire by themselves: the test calls the handlers.
inline ConnectionTimings ManualTimings()
{
    ConnectionTimings t;
    t.throttleMs = 3600 * 1000;
    return t;
}

struct ConnectionRig {
    explicit ConnectionRig(HostQueries* queries = nullptr, int identPort = FreeLoopbackPort())
        : identd(dispatcher, static_cast<std::uint16_t>(identPort)),
          resolver(queries ? std::make_unique<HostResolver>(*queries) : std::make_unique<HostResolver>())
    {
    }

    ServerConnection& Make(const TServer& settings, ConnectionTimings timings = {}, ServerConnection::Clock clock = {})
    {
        connection = std::make_unique<ServerConnection>(settings, dispatcher, identd, *resolver, sink, timings,
                                                        std::move(clock));
        return *connection;
    }

    bool Registered() const
    {
        return connection->Session.Flags.IsSet(SESSION_REGISTERED)
            && !connection->Session.Flags.IsSet(SESSION_CONNECTING);
    }
    bool WaitRegistered(int timeoutMs = 10000)
    {
        return WaitUntil([&] { return Registered(); }, timeoutMs);
    }
    bool WaitPrinted(std::string_view text, int count = 1, int timeoutMs = 10000)
    {
        return WaitUntil([&] { return sink.Count(text) >= count; }, timeoutMs);
    }

    IODispatcher dispatcher;
    TIdentd identd;
    std::unique_ptr<HostResolver> resolver;
    RecordingSink sink;
    std::unique_ptr<ServerConnection> connection;
};
