// One connection to one IRC server: name look-up, connect, registration with
// nick retries, the receive path, disconnection, reconnection, server changes
// and quitting; the handling of every received line and the slash commands.
// Its parts: the send queue with the lag check (SendQueue), the WHO actions
// (WhoQueue) and the CTCP handling (CtcpHandler). Widget-free: the server window owns it
// and shows its effects through a SessionSink; the channel and query windows
// are reached as targets that a WindowHost makes.
//
// Never deleted inside one of its own callbacks: owners use deleteLater.
#pragma once

#include "irc/IRCParser.h"
#include "lists/NotifyHandler.h"
#include "platform/network/HostResolver.h"
#include "session/ChannelTarget.h"
#include "session/CtcpHandler.h"
#include "session/IRCSession.h"
#include "session/QueryTarget.h"
#include "session/QueryWindowList.h"
#include "platform/socket/Retired.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/WhoQueue.h"
#include "platform/socket/SocketEvent.h"
#include "settings/Server.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConversationTarget;
class IODispatcher;
class Socket;
class TcpSocket;
class TIdentd;
class WindowHost;

struct ConnectionTimings {
    int throttleMs = 500;   // one queued line per tick
    int lagMs = 10000;      // the lag check
    int retryGapMs = 1000;  // least time between automatic attempts
};

// CommandEntry flags.
inline constexpr std::uint8_t CMD_NEEDS_REGISTERED = 0x1;
inline constexpr std::uint8_t CMD_NEEDS_CONTEXT = 0x2;
inline constexpr std::uint8_t CMD_RAW_ARGUMENT = 0x4;

inline constexpr std::size_t kCommandCount = 45;

class ServerConnection : public QObject,
                         private NotifySink,
                         private SendQueueLink,
                         private WhoQueueLink,
                         private CtcpLink {
    Q_OBJECT

public:
    // Seconds since 1970.
    using Clock = std::function<std::time_t()>;
    using CommandArgs = std::vector<std::string>;
    // The context is the channel or query the command was typed in, or null.
    using CommandHandler = void (ServerConnection::*)(ConversationTarget* context, const CommandArgs& args);

    struct CommandEntry {
        std::string_view name;
        CommandHandler handler;
        std::int16_t minimum;  // arguments
        std::uint8_t flags;    // CMD_*
        std::string_view help;
    };

    using Timings = ConnectionTimings;

    static constexpr int kRecvBufferSize = 2560;
    static constexpr int kMaxLine = 512;
    // Bytes waiting unsent on the link at most; more means the server reads
    // nothing and the link is taken as dead.
    static constexpr int kMaxUnsentBytes = 1 << 20;
    static constexpr int kMinPrivmsgPiece = 64;

    // Takes a childless copy of the settings; connects only on Connect.
    ServerConnection(const TServer& settings, IODispatcher& dispatcher, TIdentd& identd, HostResolver& resolver,
                     SessionSink& sink, Timings timings = {}, Clock clock = {});
    // Writes QUIT when the link is up and closes; the sink is not called.
    ~ServerConnection() override;

    // Makes the channel and query windows; null makes none.
    void SetWindowHost(WindowHost* host) { windowHost_ = host; }

    const TIRCSession& Session() const { return session_; }
    const TServer& Server() const { return server_; }
    // The state and settings as the server's lines and the user would
    // change them, for rigs that start from a given state.
    TIRCSession& EditSession() { return session_; }
    TServer& EditServer() { return server_; }
    // Configured nicks tried.
    int NickIndex() const { return nickIndex_; }
    // The pending look-up of the server's name; 0 when none.
    HostLookupId LookupHandle() const { return lookupHandle_; }
    // The server's address, network order.
    std::uint32_t Address() const { return address_; }
    // The ISON state; the main window's poll sends through it.
    TNotifyHandler& Notify() { return notify_; }
    const TNotifyHandler& Notify() const { return notify_; }
    const QTimer& ReconnectTimer() const { return reconnectTimer_; }

    // Life cycle.
    void Connect();
    void SetServer(const TServer& settings);
    void ChangeServer(std::string_view host, std::uint16_t port);
    void ReconnectTimerTimer();
    void OnHostResolved(HostLookupId handle, const LookupResult& result);
    void OnSocketEvent(SocketEvent event, std::intptr_t value);
    void Register();
    void OnWelcome(const IrcLine& line);
    void HandleNickInUse(const IrcLine& line);
    void HandleNickUnavailable(const IrcLine& line);
    void TryNextNick();
    // Handles the complete lines received. Re-entrant: a handler may run a
    // nested event loop in which later lines arrive and are handled.
    void ReadLines();
    // Moves the unhandled bytes to the front and asks for the next receive.
    void KeepReceiving();
    // Lines already received behind the one being handled: handled from the
    // event loop too, so that a nested loop (a dialog) does not hold them.
    void PostRemainingLines();
    void Quit();
    void OnDisconnected(bool connectFailed, int error = 0);
    void MarkChannelsParted();

    // Outgoing lines. Every line is cut at its first CR, LF or NUL.
    // Through the send queue; false when the queue is full and refused the
    // line: a caller that expects an answer to it forgets that.
    bool QueueLine(std::string_view line) { return queue_.QueueLine(line); }
    bool QueueCtcpReply(std::string_view line) { return queue_.QueueCtcpReply(line); }
    // False when the link is not up: the line is dropped.
    bool SendLineNow(std::string_view line) override;
    // Also forgets the ISON replies the dropped lines were waiting for.
    void ClearSendQueue();
    void SendPrivmsg(std::string_view target, std::string_view text);
    // The local address as an unsigned decimal number in host order.
    std::string LocalAddressText() const;
    // The lag and throttle timers' ticks.
    void TimerTimer() { queue_.LagTick(); }
    void ThrottleTimerTimer() { queue_.ThrottleTick(); }
    void HandlePong(const IrcLine& line);
    SendQueue& Queue() { return queue_; }
    const SendQueue& Queue() const { return queue_; }

    // Conversation windows. The lists may hold windows that are gone (null).
    const std::vector<QPointer<ChannelTarget>>& ChanWindows() const { return chanWindows_; }
    const std::vector<QPointer<QueryTarget>>& QueryWindows() const { return queryWindows_.Order(); }
    // Appends a window made elsewhere, dropping those that are gone.
    void AddChanWin(ChannelTarget* window);
    void AddQueryWin(QueryTarget* window);
    ChannelTarget* FindChanWin(std::string_view name) const override;
    QueryTarget* FindQueryWin(std::string_view nick, bool create, bool skipDCC) override;
    void RemoveChanWin(ChannelTarget* window);
    void RemoveQueryWin(QueryTarget* window);

    // Received lines: the raw-messages window, SE_RAW, then the handlers.
    // Each handler gets the parsed line; it lasts until the next line is
    // parsed, so a handler copies what it needs before calling out.
    void HandleLine(std::string_view line);
    // False when the reply lacks a parameter that it needs: nothing done.
    bool HandleNumeric(const IrcLine& line);
    // A line too short for its handler, shown as it came in the server window.
    void ShowMalformed(std::string_view line);
    void PrintNumeric(const IrcLine& line);
    void HandleISupport(const IrcLine& line);
    // A PREFIX value "(modes)characters"; anything else clears both.
    void SetPrefixModes(std::string_view value);
    void HandleTopicReply(const IrcLine& line);
    void HandleTopicWhoTime(const IrcLine& line);
    void HandleMotd(const IrcLine& line);
    // 353 when names is true, else 366.
    void HandleNames(const IrcLine& line, bool names);
    void HandleChannelModes(const IrcLine& line);
    void HandleNoSuchCommand(const IrcLine& line);
    void HandlePrivmsg(const IrcLine& line);
    // The private-message road; prefixText goes before the text.
    void HandlePrivateMessage(const IrcLine& line, std::string_view prefixText);
    void HandleNotice(const IrcLine& line);
    void HandleMode(const IrcLine& line);
    void HandleJoin(const IrcLine& line);
    void HandlePart(const IrcLine& line);
    void HandleQuit(const IrcLine& line);
    void HandleTopic(const IrcLine& line);
    void HandleError(const IrcLine& line);
    void HandleNick(const IrcLine& line);
    void HandleKick(const IrcLine& line);
    void HandleInvite(const IrcLine& line);
    void HandleWallops(const IrcLine& line);
    void HandleIdle(const IrcLine& line);
    // "1 hour, 2 minutes, 5 secs"; "0 secs" for 0 or less.
    static std::string FormatDuration(std::int64_t seconds);
    void HandleModeListReply(const IrcLine& line, ModeListKind list, bool end);

    // WHOs with their actions (see WhoQueue).
    void WhoForDns(std::string_view nick) { who_.WhoForDns(nick); }
    // flags: 1 CTCP, 2 MSG, 4 PUB.
    void WhoForIgnore(std::string_view nick, int flags) { who_.WhoForIgnore(nick, flags); }
    void WhoForWhois(std::string_view nick) { who_.WhoForWhois(nick); }
    void WhoForQuery(std::string_view nick) { who_.WhoForQuery(nick); }
    void ExpectWho(WhoActionKind kind, std::string_view target) { who_.ExpectWho(kind, target); }
    WhoQueue& Who() { return who_; }
    const WhoQueue& Who() const { return who_; }
    void UpdateUserHost(std::string_view nick, std::string_view userHost) override;
    void HandleIson(const IrcLine& line);

    // Runs one command line, given without its leading "/".
    void ExecuteCommand(ConversationTarget* context, std::string_view line);
    // Appends the words of a text: split at blanks, runs of blanks and
    // control bytes after a blank skipped; a leading blank gives one empty word.
    static void SplitWords(std::string_view text, CommandArgs& words);
    // Queues MODE lines applying sign and letter to every argument, at most
    // ModeBatchSize of them per line.
    void SendModeBatch(ConversationTarget* context, const CommandArgs& args, char letter, char sign);
    static const std::array<CommandEntry, kCommandCount>& CommandTable();

    // Printing for this connection.
    void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) override;
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override;

    // From the connect's success to the next disconnection or Connect.
    bool IsLinkUp() const override { return linkUp_; }
    IODispatcher& Dispatcher() const { return dispatcher_; }
    SessionSink& Sink() const { return sink_; }
    TcpSocket* GetSocket() const { return Socket.get(); }
    int GetRecvCount() const { return RecvCount; }
    const IRCParser& GetParser() const { return Parser; }

private:
    // The built-in commands.
    void CmdHelp(ConversationTarget* context, const CommandArgs& args);
    void CmdAway(ConversationTarget* context, const CommandArgs& args);
    void CmdBan(ConversationTarget* context, const CommandArgs& args);
    void CmdCall(ConversationTarget* context, const CommandArgs& args);
    void CmdClear(ConversationTarget* context, const CommandArgs& args);
    void CmdClearSendQ(ConversationTarget* context, const CommandArgs& args);
    void CmdCtcp(ConversationTarget* context, const CommandArgs& args);
    void CmdCycle(ConversationTarget* context, const CommandArgs& args);
    void CmdDcc(ConversationTarget* context, const CommandArgs& args);
    void CmdDccAllow(ConversationTarget* context, const CommandArgs& args);
    void CmdDeop(ConversationTarget* context, const CommandArgs& args);
    void CmdDns(ConversationTarget* context, const CommandArgs& args);
    void CmdIgnore(ConversationTarget* context, const CommandArgs& args);
    void CmdInvite(ConversationTarget* context, const CommandArgs& args);
    void CmdJoin(ConversationTarget* context, const CommandArgs& args);
    void CmdKick(ConversationTarget* context, const CommandArgs& args);
    void CmdKnock(ConversationTarget* context, const CommandArgs& args);
    void CmdList(ConversationTarget* context, const CommandArgs& args);
    void CmdMe(ConversationTarget* context, const CommandArgs& args);
    void CmdMode(ConversationTarget* context, const CommandArgs& args);
    void CmdMsg(ConversationTarget* context, const CommandArgs& args);
    void CmdNames(ConversationTarget* context, const CommandArgs& args);
    void CmdNick(ConversationTarget* context, const CommandArgs& args);
    void CmdNotice(ConversationTarget* context, const CommandArgs& args);
    void CmdNotify(ConversationTarget* context, const CommandArgs& args);
    void CmdNServer(ConversationTarget* context, const CommandArgs& args);
    void CmdOp(ConversationTarget* context, const CommandArgs& args);
    void CmdPage(ConversationTarget* context, const CommandArgs& args);
    void CmdPart(ConversationTarget* context, const CommandArgs& args);
    void CmdQuery(ConversationTarget* context, const CommandArgs& args);
    void CmdQuit(ConversationTarget* context, const CommandArgs& args);
    void CmdQuote(ConversationTarget* context, const CommandArgs& args);
    void CmdServer(ConversationTarget* context, const CommandArgs& args);
    void CmdSlap(ConversationTarget* context, const CommandArgs& args);
    void CmdTopic(ConversationTarget* context, const CommandArgs& args);
    void CmdUnban(ConversationTarget* context, const CommandArgs& args);
    void CmdUnvoice(ConversationTarget* context, const CommandArgs& args);
    void CmdUserIp(ConversationTarget* context, const CommandArgs& args);
    void CmdVoice(ConversationTarget* context, const CommandArgs& args);
    void CmdWho(ConversationTarget* context, const CommandArgs& args);
    void CmdWhois(ConversationTarget* context, const CommandArgs& args);
    void CmdWhoWas(ConversationTarget* context, const CommandArgs& args);
    // The target of ME and SLAP: the channel, or the query's peer.
    static std::string ConversationName(ConversationTarget* context);
    // Prints an action in the channel or query the command came from.
    static void PrintAction(ConversationTarget* context, std::string_view text);

    // The windows in the lists now, without those that are gone: handlers
    // walk these, as a call may change the lists.
    std::vector<QPointer<ChannelTarget>> ChannelSnapshot() const;
    std::vector<QPointer<QueryTarget>> QuerySnapshot() const;
    // A new channel window from the host, appended to the list; null when none is made.
    ChannelTarget* CreateChanWin(std::string_view name);

    static void SocketCallback(::Socket* socket, SocketEvent event, std::intptr_t value, void* user);

    // A fresh socket bound to the dispatcher; the old one is silenced and
    // freed from the event loop, after a graceful shut-down when asked.
    void ReplaceSocket(bool graceful);
    void UnregisterIdent();
    void ApplyFailureAction();
    // An automatic attempt, no sooner than the retry gap allows.
    void ScheduleAttempt(int delayMs);
    void CancelLookup();
    void WriteQuit();
    // The channel list's replies in order for its window: an entry with no
    // listing open begins one, and a listing left open ends with the link.
    void BeginChannelList();
    void EndChannelList();
    // After a write straight to the link: too much waiting unsent ends it
    // like a lost connection. True when the link was ended.
    bool DropStalledLink() override;
    void SendLagPing(std::time_t stamp) override;
    std::time_t Now() const override;
    ServerConnection& Connection() override { return *this; }

    // The notify handler's reports.
    std::uint32_t NotifyDisplay() const override;
    void PlaySound(SoundEvent slot) override;
    void FireNotifyEvent(std::string_view nick, std::string_view state) override;

    TIRCSession session_;
    TServer server_;
    int nickIndex_ = 0;
    HostLookupId lookupHandle_ = 0;
    std::uint32_t address_ = 0;
    std::vector<QPointer<ChannelTarget>> chanWindows_;
    QueryWindowList queryWindows_;
    TNotifyHandler notify_;
    QTimer reconnectTimer_;
    IODispatcher& dispatcher_;
    TIdentd& identd_;
    HostResolver& resolver_;
    SessionSink& sink_;
    WindowHost* windowHost_ = nullptr;
    Clock clock_;
    // Before the sockets: a pending receive fills it.
    std::array<char, kRecvBufferSize> RecvBuffer{};
    int RecvCount = 0;
    int recvStart_ = 0;  // the first byte not yet taken out as a line
    bool remainingPosted_ = false;
    bool skippingLongLine_ = false;  // dropping a line longer than kMaxLine up to its LF
    std::unique_ptr<TcpSocket> Socket;
    Retired<::Socket> retiredSockets_;
    std::uint64_t socketGeneration_ = 0;
    bool linkUp_ = false;
    std::uint16_t identPort_ = 0;  // the registered local port, 0 when none
    bool channelListOpen_ = false;  // from 321 (or the first 322) to 323
    QElapsedTimer lastAttempt_;
    int retryGapMs_;
    IRCParser Parser;
    SendQueue queue_;
    WhoQueue who_;
    CtcpHandler ctcp_;
};
