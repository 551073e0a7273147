// What the engine tests share: engines on connections to the test ngircd,
// the preferences they read, a recording row sink, a raw peer on a thread
// and file helpers.
#pragma once

#include "dcc/DCCMgr.h"
#include "dcc/DCCRowSink.h"
#include "platform/sound/SoundPlayer.h"
#include "session/ConnectionContext.h"
#include "settings/Prefs.h"
#include "tests/session/NgircdClient.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The preferences the engine reads, set for a test and restored after it.
class DccPrefs {
public:
    explicit DccPrefs(const std::string& downloads)
        : onSend_(Preferences.GetOnSendRequest()), ifExists_(Preferences.GetIfExists()),
          downloads_(Preferences.GetDownloadsDir()), range_(Preferences.GetDCCBindRange()),
          from_(Preferences.GetPortRangeFrom()), to_(Preferences.GetPortRangeTo())
    {
        sounds_.Assign(Preferences.GetSounds());
        Preferences.SetOnSendRequest(0);  // accept offers at once
        Preferences.SetIfExists(2);       // resume a smaller file
        Preferences.SetDownloadsDir(downloads);
        Preferences.SetDCCBindRange(false);
        for (SoundEvent slot : {SoundDCCFail, SoundDCCSendComplete, SoundDCCRecvComplete})
            Preferences.GetSounds().Set(slot, "sound" + std::to_string(slot), true);
    }
    ~DccPrefs()
    {
        Preferences.SetOnSendRequest(onSend_);
        Preferences.SetIfExists(ifExists_);
        Preferences.SetDownloadsDir(downloads_);
        Preferences.SetDCCBindRange(range_);
        Preferences.SetPortRangeFrom(from_);
        Preferences.SetPortRangeTo(to_);
        Preferences.GetSounds().Assign(sounds_);
    }

private:
    std::uint8_t onSend_;
    std::uint8_t ifExists_;
    std::string downloads_;
    bool range_;
    std::uint32_t from_;
    std::uint32_t to_;
    SoundsMgr sounds_;
};

// Installed for its lifetime: the sound files played ("sound6" for slot 6).
class SoundRecorder : public ISoundPlayer {
public:
    SoundRecorder() { InstallSoundPlayer(this); }
    ~SoundRecorder() override { InstallSoundPlayer(nullptr); }
    void Play(const std::string& path) override { played.push_back(path); }
    void Beep() override {}

    std::vector<std::string> played;
};

// The session's one DccOffers seam, handing each connection's calls to its
// own manager, so that two managers live in one process.
class EngineRouter : public DccOffers {
public:
    EngineRouter() { InstallDccOffers(this); }
    ~EngineRouter() override { InstallDccOffers(nullptr); }

    void Route(ConnectionContext& connection, TDCCMgr& manager) { managers_[&connection] = &manager; }

    void ReceiveFile(ConnectionContext& c, std::string_view nick, bool resume, std::uint16_t port,
                     std::uint32_t address, std::uint64_t size, const std::string& path) override
    {
        if (TDCCMgr* m = For(c))
            m->ReceiveFile(c, nick, resume, port, address, size, path);
    }
    bool SetResumePosition(ConnectionContext& c, std::string_view nick, std::uint16_t port,
                           std::uint64_t position) override
    {
        TDCCMgr* m = For(c);
        return m && m->SetResumePosition(c, nick, port, position);
    }
    void ConnectByPort(ConnectionContext& c, std::string_view nick, std::uint16_t port) override
    {
        if (TDCCMgr* m = For(c))
            m->ConnectByPort(c, nick, port);
    }
    std::optional<std::uint64_t> FileSizeOf(const std::string& path) override
    {
        return DccOffers::FileSizeOf(path);
    }
    bool HoldsPath(const std::string& path) override
    {
        for (const auto& [connection, manager] : managers_)
            if (manager->HoldsPath(path))
                return true;
        return false;
    }
    bool PathTaken(const std::string& path) override
    {
        for (const auto& [connection, manager] : managers_)
            if (manager->PathTaken(path))
                return true;
        return false;
    }
    bool AdmitOffer(ConnectionContext& c, std::string_view nick, std::optional<DccOfferKind> dialog) override
    {
        TDCCMgr* m = For(c);
        return !m || m->AdmitOffer(c, nick, dialog);
    }
    void ShowSendOffer(ConnectionContext& c, const HostMask& sender, std::uint64_t size, std::string_view name,
                       std::uint16_t port, std::uint32_t address) override
    {
        offers.push_back(std::string(name) + " " + std::to_string(size));
        if (TDCCMgr* m = For(c))
            m->ShowSendOffer(c, sender, size, name, port, address);
    }
    void ShowChatOffer(ConnectionContext& c, const HostMask& sender, std::uint16_t port, std::uint32_t address,
                       int kind) override
    {
        if (TDCCMgr* m = For(c))
            m->ShowChatOffer(c, sender, port, address, kind);
    }

    // "<file name> <size>" of each file offer to ask about, before the
    // engine's own bounds.
    std::vector<std::string> offers;

private:
    TDCCMgr* For(ConnectionContext& c) const
    {
        const auto found = managers_.find(&c);
        return found == managers_.end() ? nullptr : found->second;
    }
    std::map<ConnectionContext*, TDCCMgr*> managers_;
};

// The calls a bound view gets, as "added <nick>", "changed <nick> <status> <done>",
// "removed <nick>" and "cleared".
class RecordingRows : public DCCRowSink {
public:
    void RowsCleared() override { calls.push_back("cleared"); }
    void RowAdded(TDCCTransfer& t) override { calls.push_back("added " + t.GetNick()); }
    void RowChanged(TDCCTransfer& t) override
    {
        calls.push_back("changed " + t.GetNick() + " " + t.StatusText() + " " + std::to_string(t.GetDone()));
    }
    void RowRemoved(TDCCTransfer& t) override { calls.push_back("removed " + t.GetNick()); }

    std::vector<std::string> calls;
};

// An IRC client with its own transfer manager.
struct EngineClient {
    EngineClient(const NgircdServer& server, const char* nick, EngineRouter& router, std::time_t now = 1000)
        : irc(server, nick),
          manager(DCCServices{&irc.rig.dispatcher,
                              [this](std::string_view) { return connected ? irc.rig.connection.get() : nullptr; },
                              [this] { return clock; }, 200})
    {
        clock = now;
        router.Route(*irc.rig.connection, manager);
    }
    ServerConnection& Connection() { return *irc.rig.connection; }
    // The texts printed through the connection.
    std::vector<std::string> Printed() const
    {
        std::vector<std::string> texts;
        for (const RecordingSink::Line& l : irc.rig.sink.lines)
            texts.push_back(KindName(l.kind) + ": " + l.text);
        return texts;
    }
    bool WaitFinal(std::size_t count = 1, int timeoutMs = 20000)
    {
        return WaitUntil(
            [&] {
                std::size_t final = 0;
                for (const auto& t : manager.GetTransfers())
                    final += IsFinalState(t->GetState());
                return final >= count;
            },
            timeoutMs);
    }
    TDCCTransfer* Last() const { return manager.GetTransfers().empty() ? nullptr : manager.GetTransfers().back().get(); }

    NgircdClient<HeadlessHost> irc;
    std::time_t clock = 0;
    bool connected = true;  // false: the server window is gone
    TDCCMgr manager;
};

// What the engine tests share: folders for the files sent and received, the
// preferences, recorded script events and sounds, the engine router, the
// server and ann, the engine client the tests drive.
struct DccWorld {
    TempDir files{BuildTreeScratch()};
    TempDir downloads{BuildTreeScratch()};
    DccPrefs prefs{downloads.Path()};
    ScriptEventStub scripts;
    SoundRecorder sounds;
    EngineRouter router;
    NgircdServer server;
    std::unique_ptr<EngineClient> ann;
};

// DccWorld with ann signed on and two raw clients beside her, rob and eve,
// that offer and answer by hand.
struct RawPeersWorld : DccWorld {
    // For SetUp, under ASSERT_NO_FATAL_FAILURE.
    void SignOnAll()
    {
        ASSERT_TRUE(server.Start());
        ann = std::make_unique<EngineClient>(server, "ann", router);
        ASSERT_TRUE(ann->irc.registered);
        ASSERT_TRUE(rob.SignOn(server.Port(), "rob"));
        ASSERT_TRUE(eve.SignOn(server.Port(), "eve"));
    }
    std::string Outgoing(const std::string& name) const { return files.Path() + "/" + name; }
    std::string Incoming(const std::string& name) const { return downloads.Path() + "/" + name; }
    // A CTCP from a raw client to ann.
    static void Ctcp(RawIrcClient& from, const std::string& text) { from.Send("PRIVMSG ann :\x01" + text + "\x01"); }

    RawIrcClient rob;
    RawIrcClient eve;
};

// Files.
inline std::string RandomBytes(std::size_t size, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

inline bool WriteFileAt(const std::string& path, const std::string& bytes, off_t at = 0, bool truncate = true)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
    if (fd < 0)
        return false;
    const bool ok = pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return ok;
}

// A sparse file of the size.
inline bool MakeSparse(const std::string& path, off_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ftruncate(fd, size) == 0;
    close(fd);
    return ok;
}

inline std::string ReadFileAt(const std::string& path, off_t at = 0, std::size_t length = std::string::npos)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    char block[65536];
    while (bytes.size() < length) {
        const std::size_t want = std::min(sizeof block, length - bytes.size());
        const ssize_t got = pread(fd, block, want, at + static_cast<off_t>(bytes.size()));
        if (got <= 0)
            break;
        bytes.append(block, static_cast<std::size_t>(got));
    }
    close(fd);
    return bytes;
}

inline bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Blocking socket steps for a peer on its own thread, each with a time-out.
namespace rawpeer {

inline bool WaitFor(int fd, short events, int timeoutMs = 5000)
{
    pollfd p{fd, events, 0};
    return poll(&p, 1, timeoutMs) == 1;
}

using loopback::Connect;
using loopback::Listen;

inline int Accept(int listener)
{
    if (!WaitFor(listener, POLLIN))
        return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

inline bool Send(int fd, const std::string& bytes)
{
    return loopback::SendAll(fd, bytes);
}

// Up to length bytes, stopping at the end of the stream or a time-out.
inline std::string Read(int fd, std::size_t length, int timeoutMs = 5000)
{
    std::string bytes;
    char block[65536];
    while (bytes.size() < length && WaitFor(fd, POLLIN, timeoutMs)) {
        const ssize_t n = recv(fd, block, std::min(sizeof block, length - bytes.size()), 0);
        if (n <= 0)
            break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    return bytes;
}

inline std::string Ack(std::uint64_t position)
{
    const std::uint32_t wire = htonl(static_cast<std::uint32_t>(position));
    return std::string(reinterpret_cast<const char*>(&wire), 4);
}

// The words of the CTCP in a received PRIVMSG line, without the 0x01 bytes.
inline std::vector<std::string> CtcpWords(const std::string& line)
{
    const std::size_t open = line.find('\x01');
    const std::size_t close = line.rfind('\x01');
    std::vector<std::string> words;
    if (open == std::string::npos || close <= open)
        return words;
    std::string word;
    for (char c : line.substr(open + 1, close - open - 1)) {
        if (c == ' ') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    return words;
}

}  // namespace rawpeer

// A peer's script on its own thread; the test runs the event loop meanwhile.
class PeerThread {
public:
    ~PeerThread() { Join(); }
    void Start(std::function<void()> script)
    {
        thread_ = std::thread([this, script = std::move(script)] {
            script();
            done_ = true;
        });
    }
    bool Wait(int timeoutMs = 20000)
    {
        const bool ended = WaitUntil([&] { return done_.load(); }, timeoutMs);
        Join();
        return ended;
    }

private:
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    std::thread thread_;
    std::atomic<bool> done_{false};
};
