// Recording stand-ins for what a server connection talks to: its sink, its
// channel and query windows and their host, the script events and the
// look-ups under the resolver; and a rig that puts a connection together
// with a dispatcher, an ident server and a resolver.
#pragma once

#include "irc/HostMask.h"
#include "irc/IrcMessage.h"
#include "platform/Address.h"
#include "platform/Text.h"
#include "platform/network/HostResolver.h"
#include "platform/socket/IODispatcher.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/ServerConnection.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/commands/CommandInterpreter.h"
#include "session/ident/Identd.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ChanListTarget.h"
#include "session/targets/ChannelTarget.h"
#include "session/targets/ConnectionWindows.h"
#include "session/targets/QueryTarget.h"
#include "session/targets/WindowHost.h"
#include "settings/Server.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/Ngircd.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The channel-list window: "begin", "entry <channel> <users> <topic>", "end".
class RecordingChanList : public ChanListTarget {
public:
    void BeginList() override { calls.push_back("begin"); }
    void AddEntry(std::string_view channel, std::int64_t users, std::string_view topic) override
    {
        // The topic goes last because it may hold blanks itself; an empty one leaves the entry
        // ending in a blank.
        calls.push_back("entry " + std::string(channel) + " " + std::to_string(users) + " " + std::string(topic));
    }
    void EndList() override { calls.push_back("end"); }

    std::vector<std::string> calls;
};

// Two funnels fill the records: Print for text shown to the user and Note for other calls. Each
// adds to its own list and to the shared log, so a test can check one kind alone or the order
// across both. Raw lines bypass both funnels and stay out of the log.
class RecordingSink : public SessionSink {
public:
    // Filled by position from braces, so the order of the fields matters. The five-value
    // initialisers below leave noSound at false; query windows pass the sixth.
    struct Line {
        std::string where;  // "server", "current", "view", a channel name or "query <peer>"
        std::string label;  // the nick or label; "-" for none
        std::string text;
        TIRCEvent kind;
        bool noFilter;
        bool noSound = false;
    };

    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override
    {
        // A missing nick becomes "-", while a nick that is present but empty stays an empty label.
        // PrintToCurrent differs: there an empty label becomes "-" too.
        Print({"server", nick ? std::string(*nick) : "-", std::string(text), kind, noFilter});
    }
    void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) override
    {
        // This call carries no filter flag, so false is recorded; AddViewRow records true for the
        // same reason.
        Print({"current", label.empty() ? "-" : std::string(label), std::string(text), kind, false});
    }
    void AddViewRow(std::string_view text, TIRCEvent kind) override
    {
        Print({"view", "-", std::string(text), kind, true});
    }
    void SetInputText(std::string_view text) override { Note("input " + std::string(text)); }
    void SetCaptions(std::string_view caption, std::string_view button) override
    {
        Note("captions " + std::string(caption) + " | " + std::string(button));
    }
    void RawLine(std::string_view line) override { raw.emplace_back(line); }
    void MarkChannelsParted() override { Note("parted"); }
    void CloseChannelWindows() override { Note("close channels"); }
    void ClearChannelList() override { Note("clear channel list"); }
    void UpdateStatusPanels() override { Note("status panels"); }
    void ShowFavourites(std::string_view host) override { Note("favourites " + std::string(host)); }
    // The slot is recorded as its number, so a test compares with "sound " followed by the
    // enumerator's value.
    void PlaySound(SoundEvent slot) override { Note("sound " + std::to_string(slot)); }
    void RequestAttention() override { Note("attention"); }
    void LookupHost(std::string_view host) override { Note("lookup " + std::string(host)); }
    void OpenServerWindow(const TServer& settings) override
    {
        Note("open server " + settings.Host + ":" + settings.Port + " with "
                        + std::to_string(settings.ChannelCount()) + " channels");
    }
    void DccSendFiles(std::string_view nick, std::string_view file) override
    {
        Note("dcc send " + std::string(nick) + " [" + std::string(file) + "]");
    }
    void ClearView() override { Note("clear view"); }
    // Null unless a test sets chanList, which stands for a list window that isn't open.
    ChanListTarget* ChannelListWindow() override { return chanList; }
    bool CurrentIsServerWindow() const override { return currentIsServer; }

    int Count(std::string_view text) const
    {
        // Compares the whole text, not a part of it, and ignores where the line went and under
        // which label. The same text printed in two windows therefore counts twice.
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.text == text; }));
    }
    bool Printed(std::string_view text) const { return Count(text) > 0; }
    // Gives the first match, or null if there is none. The pointer leads into the vector, so the
    // next print may invalidate it; read it before driving the connection further.
    const Line* Find(std::string_view text) const
    {
        for (const Line& l : lines)
            if (l.text == text)
                return &l;
        return nullptr;
    }
    // The call must match with its arguments: after Note("lookup a.test"), asking for "lookup"
    // alone gives false.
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

    void Print(Line line)
    {
        // The log entry is built before the line is moved away; the other way round, its strings
        // would already be emptied.
        log.push_back(line.where + ": " + line.text);
        lines.push_back(std::move(line));
    }
    void Note(std::string call)
    {
        // Copied first and moved second, since both lists need the text.
        log.push_back(call);
        calls.push_back(std::move(call));
    }

    std::vector<Line> lines;
    std::vector<std::string> raw;
    std::vector<std::string> calls;
    // Prints ("<where>: <text>") and calls, in the order they came.
    std::vector<std::string> log;
    // Not owned; the test that sets it keeps the window alive.
    ChanListTarget* chanList = nullptr;
    bool currentIsServer = true;
};

// An empty mask shows as "-", so a recorded call keeps its number of fields: "UserJoined -" rather
// than a trailing blank.
inline std::string Describe(const HostMask& mask)
{
    return mask.Get().empty() ? "-" : mask.Get();
}

// A channel window that records into a sink: its prints as lines (where is
// the channel name), its other calls as "<channel> <call> <arguments>".
// Once it files members with a connection's windows, its joins, names,
// parts, quits, kicks and renames keep them filed as a channel model does.
class RecordingChannel : public ChannelTarget, public ModeListSink {
public:
    // The sink is kept by reference and must outlive the window. No members are filed until
    // FileMembers supplies the connection's windows.
    RecordingChannel(RecordingSink& sink, std::string_view name) : sink_(sink), name_(name) {}

    // The windows are stored first because AddMember does nothing without them. An empty list of
    // nicks is useful too: it turns filing on for the joins and names that follow. Nothing is
    // recorded in the sink.
    void FileMembers(ConnectionWindows& windows, std::initializer_list<std::string_view> nicks)
    {
        windows_ = &windows;
        for (const std::string_view nick : nicks)
            AddMember(nick);
    }
    // What a window opened by a test lists.
    void FileCast(ConnectionWindows& windows) { FileMembers(windows, {"me", "bob"}); }
    bool HasMember(std::string_view nick) const { return FindMember(nick) != members_.end(); }

    std::string Name() const override { return name_; }
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override
    {
        // Goes to the sink's Print, so channel text appears among the lines under the channel's
        // name and not among the calls.
        sink_.Print({name_, nick ? std::string(*nick) : "-", std::string(text), kind, noFilter});
    }
    void Joined() override { Call("Joined"); }
    void UserJoined(const HostMask& user) override
    {
        Call("UserJoined " + Describe(user));
        // The call is recorded even when filing is off or the nick is already listed; in both
        // cases AddMember leaves the list as it is.
        AddMember(user.GetNick());
    }
    void UserLeft(const HostMask& user, std::string_view reason, bool quit) override
    {
        Call(std::string(quit ? "UserQuit " : "UserLeft ") + Describe(user) + " [" + std::string(reason) + "]");
        RemoveMember(user.GetNick());
    }
    void Kicked(const HostMask& kicker, std::string_view victim, std::string_view reason) override
    {
        Call("Kicked " + Describe(kicker) + " " + std::string(victim) + " [" + std::string(reason) + "]");
        RemoveMember(victim);
    }
    void NickChanged(std::string_view oldNick, std::string_view newNick) override
    {
        Call("NickChanged " + std::string(oldNick) + " " + std::string(newNick));
        // A nick that isn't listed is recorded but not added. Removing comes before adding because
        // names compare without case: for "bob" to "Bob", adding first would find the member
        // already there and the removal would then drop it.
        if (HasMember(oldNick)) {
            RemoveMember(oldNick);
            AddMember(newNick);
        }
    }
    void SetTopic(std::string_view topic) override { Call("SetTopic " + std::string(topic)); }
    void SetTopicSetter(std::string_view by, std::string_view time) override
    {
        Call("TopicSetter " + std::string(by) + " | " + std::string(time));
    }
    void NamesReply(std::string_view names) override
    {
        Call("NamesReply " + std::string(names));
        // Takes one name per round. With "@me bob" the first blank is at 3, "@me" is stripped to
        // "me" and four characters are removed; "bob" has no blank, so the minimum with the size
        // takes the rest and ends the loop.
        while (!names.empty()) {
            const std::size_t blank = std::min(names.find(' '), names.size());
            const std::string_view name = names.substr(0, blank);
            // Strips every leading status sign, so "@+me" files "me". A name made of signs alone,
            // or the gap between two blanks, becomes empty and AddMember ignores it.
            AddMember(name.substr(std::min(name.find_first_not_of("@+%&~"), name.size())));
            names.remove_prefix(std::min(blank + 1, names.size()));
        }
    }
    void NamesEnd() override { Call("NamesEnd"); }
    void ModeChange(const IrcMessage& parser, bool fromUser) override
    {
        std::string params;
        // Each parameter brings its own leading blank, so a message without parameters ends right
        // after "user" or "reply". The parameters "+o" and "bob" give "ModeChange user +o bob".
        for (int i = 0; i < parser.ParamCount(); ++i)
            params += " " + parser.GetParam(i);
        Call(std::string(fromUser ? "ModeChange user" : "ModeChange reply") + params);
    }
    void SetUserHost(std::string_view nick, std::string_view userHost) override
    {
        Call("SetUserHost " + std::string(nick) + " " + std::string(userHost));
    }
    void SetInputDisabled(bool disabled) override { Call(disabled ? "InputDisabled" : "InputEnabled"); }
    void CloseSilently() override
    {
        Call("CloseSilently");
        // Deletion waits for the event loop, so code still running in or above this call can
        // finish with the window. The host's QPointer then turns null and its destructor skips it.
        deleteLater();
    }
    FlagSet& State() override { return state; }
    // The channel doubles as its own properties lists: with propertiesOpen set, list entries come
    // back to AddListEntry and are recorded under the channel's name.
    ModeListSink* PropertiesLists() override { return propertiesOpen ? this : nullptr; }
    void ClearView() override { Call("ClearView"); }

    void AddListEntry(ModeListKind list, std::string_view mask, std::string_view setBy,
                      std::string_view setTime) override
    {
        // The list kind is recorded as its number; the time stands in brackets so that an empty
        // one still shows.
        Call("AddListEntry " + std::to_string(list) + " " + std::string(mask) + " " + std::string(setBy) + " ["
             + std::string(setTime) + "]");
    }

    FlagSet state;
    bool propertiesOpen = false;

private:
    void Call(const std::string& call) { sink_.Note(name_ + " " + call); }
    std::vector<std::string>::const_iterator FindMember(std::string_view nick) const
    {
        // Compares without case, so "Bob" and "bob" are one member for adding, removing and
        // looking up.
        return std::find_if(members_.begin(), members_.end(),
                            [&](const std::string& member) { return EqualsNoCase(member, nick); });
    }
    void AddMember(std::string_view nick)
    {
        // Keeps the list free of empty names and duplicates, so MemberAdded is called once for
        // each nick filed, even if a names reply repeats one that joined before.
        if (!windows_ || nick.empty() || HasMember(nick))
            return;
        members_.emplace_back(nick);
        windows_->MemberAdded(this, nick);
    }
    void RemoveMember(std::string_view nick)
    {
        // The windows hear of a removal only for a nick that was filed, which keeps MemberAdded
        // and MemberRemoved in pairs; an unknown nick changes nothing.
        if (const auto member = FindMember(nick); windows_ && member != members_.end()) {
            windows_->MemberRemoved(this, nick);
            members_.erase(member);
        }
    }

    RecordingSink& sink_;
    std::string name_;
    // Null means filing is off: calls are still recorded, but members_ stays empty.
    ConnectionWindows* windows_ = nullptr;
    std::vector<std::string> members_;
};

// A query window that records into a sink as "query <peer>".
class RecordingQuery : public QueryTarget {
public:
    RecordingQuery(RecordingSink& sink, std::string_view peer) : sink_(sink), peer_(peer) {}

    std::string Peer() const override { return peer_; }
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                    bool noSound) override
    {
        sink_.Print({"query " + peer_, nick ? std::string(*nick) : "-", std::string(text), kind, noFilter,
                               noSound});
    }
    void NickChanged(std::string_view oldNick, std::string_view newNick) override
    {
        // Recorded before the peer changes, so the entry carries the old name: "query bob
        // NickChanged bob rob". Later entries begin with "query rob". A change of some other nick
        // is recorded and leaves the peer alone.
        Call("NickChanged " + std::string(oldNick) + " " + std::string(newNick));
        if (EqualsNoCase(oldNick, peer_))
            peer_ = std::string(newNick);
    }
    void PeerHostChanged(std::string_view nick, std::string_view userHost) override
    {
        Call("PeerHostChanged " + std::string(nick) + " " + std::string(userHost));
    }
    bool IsDCC() const override { return dcc; }
    void OfferDccChat() override { Call("OfferDccChat"); }
    void ConnectDccChat(std::uint32_t address, std::uint16_t port) override
    {
        Call("ConnectDccChat " + AddressToString(address) + " " + std::to_string(port));
    }
    void ClearView() override { Call("ClearView"); }

    bool dcc = false;

private:
    void Call(const std::string& call) { sink_.Note("query " + peer_ + " " + call); }

    RecordingSink& sink_;
    std::string peer_;
};

// Makes recording windows, owned here; "new channel #c" and "new query bob"
// in the sink's calls.
class HeadlessHost : public WindowHost {
public:
    explicit HeadlessHost(RecordingSink& sink) : sink_(sink) {}
    ~HeadlessHost() override
    {
        // A window that has already freed itself, as CloseSilently arranges, left a null QPointer
        // here, and deleting null does nothing. The others are deleted now.
        for (const QPointer<QObject>& window : made_)
            delete window.data();
    }

    // The new channel starts with no members but with filing on, so the joins and names that
    // follow fill it. Unlike OpenChannel, this doesn't add the window to the connection's list
    // itself.
    ChannelTarget* CreateChannel(ConnectionContext& connection, std::string_view channel) override
    {
        sink_.Note("new channel " + std::string(channel));
        auto* window = new RecordingChannel(sink_, channel);
        made_.emplace_back(window);
        window->FileMembers(connection.Windows(), {});
        return window;
    }
    QueryTarget* CreateQuery(ConnectionContext&, std::string_view nick) override
    {
        sink_.Note("new query " + std::string(nick));
        auto* window = new RecordingQuery(sink_, nick);
        made_.emplace_back(window);
        return window;
    }

    // A window made by a test itself, already in the connection's list, listing the cast.
    RecordingChannel& OpenChannel(ServerConnection& connection, std::string_view channel)
    {
        auto* window = new RecordingChannel(sink_, channel);
        made_.emplace_back(window);
        // The window enters the list before its members are filed under it. Since no "new channel"
        // call is recorded, a test can tell this window from one the connection asked for.
        connection.Windows().AddChanWin(window);
        window->FileCast(connection.Windows());
        return *window;
    }
    RecordingQuery& OpenQuery(ServerConnection& connection, std::string_view nick)
    {
        auto* window = new RecordingQuery(sink_, nick);
        made_.emplace_back(window);
        connection.Windows().AddQueryWin(window);
        return *window;
    }

private:
    RecordingSink& sink_;
    std::vector<QPointer<QObject>> made_;
};

// Installed for its lifetime: records every event, answers 1 unless told.
class ScriptEventStub : public ScriptEventHost {
public:
    // Holds its own copies of the texts and the mask, so an entry can be read after the arguments
    // of the event are gone.
    struct Fired {
        ScriptEventId id;
        std::vector<std::string> texts;
        ScriptWindow window;
        std::string mask;  // the sender's nick!user@host; empty when none
    };

    ScriptEventStub() { InstallScriptEventHost(this); }
    // Leaves no host installed rather than putting back an earlier one, so use one stub at a time.
    ~ScriptEventStub() override { InstallScriptEventHost(nullptr); }

    int Fire(ScriptEventId id, const ScriptEventArgs& args) override
    {
        fired.push_back({id, std::vector<std::string>(args.texts.begin(), args.texts.end()), args.window,
                         args.mask ? args.mask->Get() : std::string()});
        // The event is recorded before the callback runs and its answer is looked up afterwards. A
        // callback can therefore find the event at the end of fired, and may still set the answer
        // for that same event in results.
        if (onFire)
            onFire(id, args);
        const auto it = results.find(id);
        return it == results.end() ? 1 : it->second;
    }

    // One inner list for each firing of the event, in order; empty if it never fired.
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
    // The answer is held here until the test runs it, so a look-up stays pending as long as the
    // test wants.
    struct Query {
        int id;
        std::string name;
        Answer answer;
        bool aborted = false;
    };

    int Start(const QString& name, QObject*, Answer answer) override
    {
        // The id is raised before it is stored, so ids start at 1 and the value returned below is
        // the one just recorded.
        queries.push_back({++lastId_, name.toStdString(), std::move(answer)});
        return lastId_;
    }
    void Abort(int id) override
    {
        // Marks the query and keeps its answer, so a test can still deliver a result after the
        // abort. An unknown id changes nothing.
        for (Query& q : queries)
            if (q.id == id)
                q.aborted = true;
    }

    // The error stays at Qt's default of no error, so an empty list makes a look-up that succeeded
    // without finding an address.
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

// Fixed user, real name and quit text, so tests can expect them word for word. The port is stored
// as text: 6667 becomes "6667".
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
    // An hour, 3,600,000 ms, against the default waits of 10,000 ms in the rig below. The other
    // timings keep their defaults.
    t.throttleMs = 3600 * 1000;
    return t;
}

struct ConnectionRig {
    // Without queries the resolver makes its own look-ups; with them it uses the test's object,
    // which isn't owned and must outlive the rig. The default port is picked anew for each rig, so
    // two rigs need not share one.
    explicit ConnectionRig(HostQueries* queries = nullptr, int identPort = FreeLoopbackPort())
        : identd(dispatcher, static_cast<std::uint16_t>(identPort)),
          resolver(queries ? std::make_unique<HostResolver>(*queries) : std::make_unique<HostResolver>())
    {
    }

    // A second call replaces the connection, and references from the first no longer hold. The new
    // one is built before the old one is destroyed, so both exist for a moment. The sink keeps
    // what it recorded earlier.
    ServerConnection& Make(const TServer& settings, ConnectionTimings timings = {}, ServerConnection::Clock clock = {})
    {
        connection = std::make_unique<ServerConnection>(settings, dispatcher, identd, *resolver, sink, timings,
                                                        std::move(clock));
        return *connection;
    }

    bool Registered() const
    {
        // Both conditions are needed: registered, and no longer marked as connecting. Call Make
        // first, since connection is null until then.
        return connection->Session().Flags.IsSet(SESSION_REGISTERED)
            && !connection->Session().Flags.IsSet(SESSION_CONNECTING);
    }
    bool WaitRegistered(int timeoutMs = 10000)
    {
        return WaitUntil([&] { return Registered(); }, timeoutMs);
    }
    // Counts from the first line the sink recorded, not from this call. To wait for a text that
    // was already printed once, pass a count of 2.
    bool WaitPrinted(std::string_view text, int count = 1, int timeoutMs = 10000)
    {
        return WaitUntil([&] { return sink.Count(text) >= count; }, timeoutMs);
    }

    // The order of the members matters. They are built from top to bottom, and the ident server
    // takes the dispatcher; they are destroyed in reverse, so the connection goes first while the
    // dispatcher, ident server, resolver and sink it was given still exist.
    IODispatcher dispatcher;
    TIdentd identd;
    std::unique_ptr<HostResolver> resolver;
    RecordingSink sink;
    std::unique_ptr<ServerConnection> connection;
};
