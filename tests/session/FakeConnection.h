// A connection for testing one room's class on its own, without a socket or
// a server. It is registered as "me" and owns real parts: a send queue whose
// timers never fire by themselves, the WHO queue, the windows (with a host
// of recording windows) and the ISON state; a recording sink and a clock
// that moves only when a test moves it. What would go to the link or to
// another room is recorded instead.
#pragma once

#include "irc/IRCParser.h"
#include "irc/IrcMessage.h"
#include "lists/NotifyHandler.h"
#include "platform/Text.h"
#include "platform/socket/IODispatcher.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "tests/session/LineTestRig.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FakeConnection final : public ConnectionContext {
public:
    // Sunday, 9 September 2001 01:46:40 UTC.
    static constexpr std::time_t kNow = 1000000000;
    static constexpr int kHourMs = 3600 * 1000;

    struct Command {
        ConversationTarget* context;
        std::string line;
    };
    struct CtcpCall {
        std::string sender;  // nick!user@host
        std::string target;
        std::string body;
    };

    FakeConnection()
        : host(sink),
          notify_(Preferences.GetNotify()),
          windows_(*this),
          queue_(*this, kHourMs, kHourMs),
          who_(*this)
    {
        session.Nick = "me";
        session.ServerHost = "irc.test";
        session.Port = 6667;
        session.Flags.Set(SESSION_REGISTERED);
        notify_.Registered();
        session.Owner = this;
        server.Host = "irc.test";
        server.Port = "6667";
        server.Nicks = {"me"};
        server.FailureAction = FailureNothing;
        windows_.SetHost(&host);
    }
    // The windows and models made here go first: they refer to the parts.
    ~FakeConnection() override
    {
        for (const QPointer<QObject>& object : owned_)
            delete object.data();
    }
    FakeConnection(const FakeConnection&) = delete;
    FakeConnection& operator=(const FakeConnection&) = delete;

    // What the rooms see.
    TIRCSession& Session() override { return session; }
    const TIRCSession& Session() const override { return session; }
    const TServer& Server() const override { return server; }
    SendQueue& Queue() override { return queue_; }
    WhoQueue& Who() override { return who_; }
    ConnectionWindows& Windows() override { return windows_; }
    TNotifyHandler& Notify() override { return notify_; }
    SessionSink& Sink() override { return sink; }
    std::time_t Now() const override { return now; }
    bool IsLinkUp() const override { return linkUp; }
    bool SendLineNow(std::string_view line) override
    {
        if (!linkUp)
            return false;
        written.push_back(CutAtLineEnd(line));
        return true;
    }
    std::string LocalAddressText() const override { return "2130706433"; }
    IODispatcher& Dispatcher() override { return dispatcher_; }
    void TryNextNick(std::string_view refusal) override
    {
        calls.push_back("TryNextNick" + (refusal.empty() ? std::string() : " " + std::string(refusal)));
    }
    void EndIdentRegistration() override { calls.push_back("EndIdentRegistration"); }
    void ChangeServer(std::string_view host, std::uint16_t port) override
    {
        calls.push_back("ChangeServer " + std::string(host) + ":" + std::to_string(port));
    }
    // As the connection does: the queue and the ISON replies it waited for.
    void ClearSendQueue() override
    {
        calls.push_back("ClearSendQueue");
        queue_.Clear();
        notify_.DropBatches();
    }
    void ExecuteCommand(ConversationTarget* context, std::string_view line) override
    {
        commands.push_back({context, std::string(line)});
        if (onCommand)
            onCommand(commands.back());
    }
    void HandleCtcp(const IrcMessage& message, std::string_view body) override
    {
        ctcp.push_back({message.GetPrefix().Get(), message.GetParam(0), std::string(body)});
    }
    void HandleCtcpReply(const IrcMessage& message, std::string_view body) override
    {
        ctcpReplies.push_back({message.GetPrefix().Get(), message.GetParam(0), std::string(body)});
    }

    // One received line as its handlers get it.
    static IrcMessage Message(std::string_view line)
    {
        std::optional<IrcMessage> message = IRCParser::Parse(line);
        if (!message) {
            ADD_FAILURE() << "no message in [" << line << "]";
            return {};
        }
        return std::move(*message);
    }

    // An object for the test's lifetime; it may free itself earlier.
    template <typename T, typename... Args>
    T& Make(Args&&... args)
    {
        T* object = new T(std::forward<Args>(args)...);
        owned_.emplace_back(object);
        return *object;
    }
    // Recording windows already in the lists; a channel lists the cast.
    template <typename Channel = RecordingChannel>
    Channel& OpenChannel(std::string_view name)
    {
        Channel& window = Make<Channel>(sink, name);
        windows_.AddChanWin(&window);
        window.FileCast(windows_);
        return window;
    }
    RecordingQuery& OpenQuery(std::string_view nick)
    {
        RecordingQuery& window = Make<RecordingQuery>(sink, nick);
        windows_.AddQueryWin(&window);
        return window;
    }

    // Queues lines into the lane until only `room` more fit; Velko's own
    // lane fills with its information queries as well.
    void FillQueue(std::size_t room = 0, SendLane lane = SendLane::User)
    {
        const auto fill = [&](SendLane each, std::size_t bound) {
            while (queue_.Waiting(each) + room < bound) {
                const std::string line = "NOTICE filler :" + std::to_string(queue_.Waiting(each));
                each == SendLane::User        ? queue_.QueueLine(line)
                : each == SendLane::Automatic ? queue_.QueueAutomatic(line)
                                              : queue_.QueueQuery(line);
            }
        };
        if (lane != SendLane::Query)
            fill(lane, SendQueue::kMaxQueuedLines);
        if (lane != SendLane::User)
            fill(SendLane::Query, SendQueue::kMaxQueuedQueries);
    }

    // The queued lines since the last call, taken as the link would take them.
    std::vector<std::string> Queued()
    {
        std::vector<std::string> lines;
        while (!queue_.Lines().empty())
            lines.push_back(queue_.TakeFront());
        return lines;
    }
    // The prints, as Show gives them.
    std::vector<std::string> Printed() const
    {
        std::vector<std::string> shown;
        for (const RecordingSink::Line& line : sink.lines)
            shown.push_back(Show(line));
        return shown;
    }
    // Everything recorded, in one list: the sink's log in its order (prints
    // as "<where>: <text>", other calls as they are), then "queue <line>",
    // "write <line>", "call <name>", "command <line>" (with " in <window>"
    // for a context, which must still be there), "ctcp <body>" and
    // "ctcp reply <body>".
    std::vector<std::string> Trace() const
    {
        std::vector<std::string> trace = sink.log;
        for (const std::string& line : queue_.Lines())
            trace.push_back("queue " + line);
        for (const std::string& line : written)
            trace.push_back("write " + line);
        for (const std::string& call : calls)
            trace.push_back("call " + call);
        for (const Command& command : commands)
            trace.push_back("command " + command.line + (command.context ? " in " + NameOf(command.context) : ""));
        for (const CtcpCall& call : ctcp)
            trace.push_back("ctcp " + call.body);
        for (const CtcpCall& call : ctcpReplies)
            trace.push_back("ctcp reply " + call.body);
        return trace;
    }
    // Forgets everything recorded so far; queued lines count as sent.
    void Forget()
    {
        sink.lines.clear();
        sink.calls.clear();
        sink.log.clear();
        Queued();
        written.clear();
        calls.clear();
        commands.clear();
        ctcp.clear();
        ctcpReplies.clear();
    }

    RecordingSink sink;
    HeadlessHost host;
    TIRCSession session;
    TServer server;
    std::time_t now = kNow;
    bool linkUp = true;

    // Written at once, each cut at its line end.
    std::vector<std::string> written;
    // "TryNextNick[ <refusal>]", EndIdentRegistration, "ChangeServer host:port", ClearSendQueue.
    std::vector<std::string> calls;
    std::vector<Command> commands;
    // Runs after each command is recorded.
    std::function<void(const Command&)> onCommand;
    std::vector<CtcpCall> ctcp;
    std::vector<CtcpCall> ctcpReplies;

private:
    static std::string NameOf(ConversationTarget* context)
    {
        if (ChannelTarget* channel = context->AsChannel())
            return channel->Name();
        if (QueryTarget* query = context->AsQuery())
            return "query " + query->Peer();
        return "?";
    }

    IODispatcher dispatcher_;
    TNotifyHandler notify_;
    ConnectionWindows windows_;
    SendQueue queue_;
    WhoQueue who_;
    std::vector<QPointer<QObject>> owned_;
};
