// DCC throughput over loopback; each figure is the median of three runs,
// the weechat ones of five.
//  - Two engines in one process, 256 MiB, without and with a bound view.
//  - Send: the engine sending a file to a raw receiver, beside a plain copy
//    of the same file in blocks of the engine's size to the same receiver;
//    the sending side on one core and the receiver on another in both. Time
//    from the connection to the receiver's last byte.
//  - Receive from a raw sender that uses sendfile(): time from the
//    connection to the last acknowledgement, and to "complete"; the longest
//    time the event loop was held meanwhile.
//  - With weechat-headless and ngircd installed: the engine receiving from
//    weechat, beside weechat receiving from weechat; time from the first to
//    the last byte on disk, and to "complete".
// The file size is 1 GiB; a first argument gives it in MiB. A second gives
// the runs of the weechat figures: their rates vary most.
#include "bench/SilentSink.h"
#include "dcc/DCCMgr.h"
#include "dcc/DCCRowSink.h"
#include "platform/network/HostResolver.h"
#include "platform/socket/IODispatcher.h"
#include "platform/socket/TcpSocket.h"
#include "session/IRCSession.h"
#include "session/ServerConnection.h"
#include "session/ident/Identd.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/WeechatProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The 64-bit type carries into every product made with it, so sizes of 4 GiB and more are computed
// without wrapping.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kEngineSize = 256 * kMiB;
// The raw receiver and the plain copy use the engine's own block size, so a difference in the
// figures does not come from the size of the reads.
constexpr int kBlock = TDCCTransfer::kBlockSize;
constexpr int kRuns = 3;
// Not a constant like kRuns, as main() sets it from the second argument, before any run.
int weechatRuns = 5;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Takes a copy, since sorting must not disturb the caller's order. For an even count it gives the
// upper of the two middle values: {1, 2, 3, 4} picks index 2, which is 3. An empty list gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// User plus system time of the whole process, all threads included. Only the difference of two
// calls tells something about one section.
double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until the condition holds; false after the time-out.
// longestPause, when given, gets the longest time in seconds that the loop
// was held between two polls of the condition.
bool RunUntil(const std::function<bool()>& condition, int timeoutMs = 300000, double* longestPause = nullptr)
{
    // The condition is polled by a timer inside the loop, so it runs on the calling thread,
    // between events, and may read engine state without locks.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    // The first gap counts from here, so a long first check of the condition or a slow start of
    // the loop is part of it too.
    Clock::time_point last = Clock::now();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const Clock::time_point now = Clock::now();
        // Only ever raises the caller's value, which therefore has to start at 0. The timer's own
        // interval is included: an idle loop shows about 1 ms, not 0.
        if (longestPause)
            *longestPause = std::max(*longestPause, Seconds(last, now));
        last = now;
        if (condition())
            loop.quit();
    });
    // exit(1) makes exec() return 1 where quit() makes it return 0, which is how the last line
    // tells a time-out from success. With the loop as context, the shot is dropped if the loop is
    // gone before it fires.
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.exit(1); });
    poll.start();
    // A condition that already holds returns true at once, without handling a single event.
    return condition() || loop.exec() == 0;
}

bool WriteRandomFile(const std::string& path, std::uint64_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The fixed seed gives the same contents on every run of the program, so figures of different
    // runs rest on the same data.
    std::mt19937_64 random(42);
    // 2^17 words of 8 bytes make 1 MiB for each write.
    std::vector<std::uint64_t> block(1 << 17);
    bool ok = true;
    for (std::uint64_t written = 0; ok && written < size; written += block.size() * 8) {
        for (std::uint64_t& word : block)
            word = random();
        // Cuts the last block to what is left: of 2.5 MiB, the third pass writes 0.5 MiB. The loop
        // counter then passes the size, which ends the loop just as well. A short write counts as
        // a failure and is not continued.
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(block.size() * 8, size - written));
        ok = write(fd, block.data(), length) == static_cast<ssize_t>(length);
    }
    close(fd);
    return ok;
}

bool SameFiles(const std::string& a, const std::string& b)
{
    const int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> x(1 << 20), y(1 << 20);
    while (same) {
        const ssize_t nx = read(fa, x.data(), x.size());
        const ssize_t ny = read(fb, y.data(), y.size());
        // Both reads ask for the same length, so files of different sizes show up as nx != ny. The
        // test for nx >= 0 has to come before std::equal, as a failed read would give a range that
        // ends before it begins.
        same = nx == ny && nx >= 0 && std::equal(x.begin(), x.begin() + nx, y.begin());
        // Two reads of 0 mean that both files ended together, and same is still true. After an
        // error it is already false.
        if (nx <= 0)
            break;
    }
    close(fa);
    close(fb);
    return same;
}

// A missing file and an empty one both give 0; DiskWatch relies on that to wait for a file that is
// not there yet.
std::uint64_t FileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The allowed CPUs of the process.
std::vector<int> AllowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // The 0 asks for the mask of the calling thread, so after pinning this gives the narrowed set.
    // A failed call gives an empty list.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    return cpus;
}

// Pins the calling thread to the CPUs; back to those the process had at its
// start for an empty list.
void PinTo(const std::vector<int>& cpus)
{
    // Filled once, on the first call, from the mask the calling thread has then. That is why
    // main() calls PinTo({}) before anything else: a first call from a thread already narrowed
    // would keep the narrow set as the full one.
    static const std::vector<int> all = AllowedCpus();
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus.empty() ? all : cpus)
        CPU_SET(cpu, &set);
    // Affects this thread alone and the threads it starts later, which inherit the mask. Threads
    // already running keep theirs.
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// A receiving peer as the common clients are: reads into a block of the
// engine's size and acknowledges every read; the bytes are dropped. Runs on
// its own thread on the given CPUs.
class RawReceiver {
public:
    // The thread uses this object, so Wait() has to be called before the object goes: destroying a
    // std::thread that is still joinable ends the program.
    void Start(std::uint16_t port, std::uint64_t size, std::vector<int> cpus)
    {
        thread_ = std::thread([this, port, size, cpus] {
            // Replaces the mask inherited from the starting thread, which may be pinned to the
            // sender's CPU.
            PinTo(cpus);
            const int fd = loopback::Connect(port);
            if (fd < 0)
                return;
            // Taken after the connection stands, so starting the thread and connecting are not
            // part of the figure.
            const Clock::time_point connected = Clock::now();
            std::vector<char> block(kBlock);
            std::uint64_t received = 0;
            while (received < size) {
                const ssize_t got = recv(fd, block.data(), block.size(), 0);
                if (got <= 0)
                    break;
                received += static_cast<std::uint64_t>(got);
                // A DCC acknowledgement is the running total as 32 bits in network order, so it
                // wraps at 4 GiB: after 5 GiB it says 1073741824. The loop itself compares the
                // 64-bit total.
                const std::uint32_t ack = htonl(static_cast<std::uint32_t>(received));
                if (!loopback::SendAll(fd, reinterpret_cast<const char*>(&ack), 4))
                    break;
            }
            // A transfer cut short leaves seconds_ at -1, which the callers can tell from a real
            // time.
            if (received == size)
                seconds_ = Seconds(connected, Clock::now());
            // Until the sender closes.
            while (recv(fd, block.data(), block.size(), 0) > 0) {
            }
            close(fd);
        });
    }
    // The time to the last byte; below 0 when it did not arrive.
    double Wait()
    {
        // The join also makes the thread's write to seconds_ visible here, so the field needs no
        // lock. A second call returns the same value.
        if (thread_.joinable())
            thread_.join();
        return seconds_;
    }

private:
    std::thread thread_;
    double seconds_ = -1;
};

// One sending thread, as simple as it gets: reads a block, sends it whole,
// takes up the acknowledgements waiting, and so on to the end.
double PlainCopySeconds(const std::string& from, std::uint64_t size, const std::vector<int>& senderCpus,
                        const std::vector<int>& receiverCpus)
{
    std::uint16_t port = 0;
    const int listener = loopback::Listen(port);
    RawReceiver receiver;
    // The listener exists before the thread starts, so its connection waits in the backlog until
    // accept4() below takes it.
    receiver.Start(port, size, receiverCpus);
    PinTo(senderCpus);
    const int out = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> block(kBlock);
    char acks[4096];
    for (std::uint64_t sent = 0; sent < size;) {
        const ssize_t got = read(source, block.data(), block.size());
        if (got <= 0 || !loopback::SendAll(out, block.data(), static_cast<std::size_t>(got)))
            break;
        sent += static_cast<std::uint64_t>(got);
        // MSG_DONTWAIT takes only what has arrived. Left unread, the acknowledgements would fill
        // the socket buffers until the receiver blocked in sending them and stopped reading, and
        // then both sides would stand still.
        while (recv(out, acks, sizeof acks, MSG_DONTWAIT) > 0) {
        }
    }
    close(source);
    // Gives the receiver its end of stream, on which its last loop ends. It has to come before
    // Wait(), which would otherwise join a thread that waits for this side to close.
    shutdown(out, SHUT_WR);
    const double seconds = receiver.Wait();
    // Closed only after the receiver is done: closing a TCP socket with unread acknowledgements
    // can reset the connection and lose data still on its way.
    close(out);
    PinTo({});
    return seconds;
}

// Counts the row refreshes and does no work for them. One object is bound to both managers, so the
// count is the sum of the sending and the receiving side.
class CountingRows : public DCCRowSink {
public:
    void RowsCleared() override {}
    void RowAdded(TDCCTransfer&) override {}
    void RowChanged(TDCCTransfer&) override { ++changes; }
    void RowRemoved(TDCCTransfer&) override {}

    long changes = 0;
};

// Stands in for the IRC server: accepts the connection and reads nothing.
struct QuietServer {
    static void OnEvent(Socket*, SocketEvent event, std::intptr_t value, void* user)
    {
        // The value of an Accepted event is the address of the new socket, and the unique_ptr
        // takes ownership of it. A further connection would replace and delete the one held.
        // main() also uses the pointer as the sign that the sender is connected.
        if (event == SocketEvent::Accepted)
            static_cast<QuietServer*>(user)->accepted.reset(reinterpret_cast<TcpSocket*>(value));
    }
    TcpSocket listener;
    std::unique_ptr<TcpSocket> accepted;
};

// Debian's ngircd on a free loopback port, without ident or DNS look-ups.
class Ngircd {
public:
    explicit Ngircd(const std::string& folder) : folder_(folder) {}
    ~Ngircd()
    {
        // pid_ is -1 before Start() and after a failed fork(), and kill(-1) would signal every
        // process the user may signal. Waiting for the end reaps the child and makes sure the
        // server is gone before main() removes its folder.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Start()
    {
        std::uint16_t port = 0;
        // Lets the system choose a free port and gives it up again at once, so that ngircd can
        // bind it by the number in its configuration.
        close(loopback::Listen(port));
        port_ = port;
        const std::string conf = folder_ + "/ngircd.conf";
        std::filesystem::create_directories(folder_ + "/include");
        std::ofstream(conf) << "[Global]\n  Name = irc.bench.invalid\n  Listen = 127.0.0.1\n  Ports = " << port_
                            << "\n  MotdPhrase = bench\n[Limits]\n  MaxConnectionsIP = 0\n  MaxPenaltyTime = 0\n"
                            << "[Options]\n  DNS = no\n  Ident = no\n  PAM = no\n  IncludeDir = " << folder_
                            << "/include\n";
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            // With -n the server stays in the foreground, so pid_ remains the process that the
            // destructor has to end.
            execl("/usr/sbin/ngircd", "ngircd", "-n", "-f", conf.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl() failed. _exit() leaves out the exit handlers and the stdio
            // buffers copied from the parent, which would otherwise run or be written twice.
            _exit(127);
        }
        // A connection that succeeds is the sign that the server listens. 100 tries with 50 ms
        // between them give it about 5 s, and a child that could not start ends in false the same
        // way.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = loopback::Connect(port_);
            if (fd >= 0) {
                close(fd);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::uint16_t Port() const { return port_; }

private:
    std::string folder_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// A blocking IRC client that signs on and asks whether nicks are online.
class Probe {
public:
    ~Probe()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool SignOn(std::uint16_t port)
    {
        fd_ = loopback::Connect(port);
        // The 001 reply comes only once the server has accepted the registration. The order of the
        // tests keeps anything from being sent on a failed connection.
        return fd_ >= 0 && Send("NICK probe\r\nUSER probe 0 * :probe\r\n") && WaitFor(" 001 ");
    }
    bool Online(const std::string& nicks)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            Send("ISON " + nicks + "\r\n");
            const std::optional<std::string> line = WaitFor(" 303 ");
            // Compares the whole list, so all nicks must be there, in the order asked. For "velko
            // wee1 wee2", a reply ending in " :velko wee1" leaves "velko wee1", which differs, and
            // the question is asked again after 100 ms.
            if (line && line->substr(line->find(" :") + 2) == nicks)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    bool Send(const std::string& text) { return loopback::SendAll(fd_, text); }
    std::optional<std::string> WaitFor(const std::string& needle)
    {
        // Lines that do not match are dropped for good, so replies have to be awaited in the order
        // they come. Gives nothing after 5 s or when the connection ends.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            // One recv() may bring several lines or half of one. Whole lines are used up from the
            // buffer before more is read, and a partial one stays there until its end arrives.
            const std::size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                if (line.find(needle) != std::string::npos)
                    return line;
                continue;
            }
            pollfd p {fd_, POLLIN, 0};
            char chunk[4096];
            // The short time-out brings the loop back to its deadline even when the server is
            // silent.
            if (poll(&p, 1, 100) == 1) {
                const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return std::nullopt;
                buffer_.append(chunk, static_cast<std::size_t>(got));
            }
        }
        return std::nullopt;
    }
    int fd_ = -1;
    std::string buffer_;
};

// Watches a file grow on its own thread: when its first byte and its last
// one were there.
class DiskWatch {
public:
    DiskWatch(std::string path, std::uint64_t size)
    {
        // Started in the body and not in the initialiser list, because thread_ is declared before
        // stop_, first_ and last_, which the thread uses and which must exist by then.
        thread_ = std::thread([this, path = std::move(path), size] {
            // Ends the watch of a file that never appears or never gets full, so Wait() returns in
            // that case too, after five minutes at most.
            const Clock::time_point deadline = Clock::now() + std::chrono::minutes(5);
            while (!stop_ && Clock::now() < deadline) {
                const std::uint64_t now = FileSize(path);
                if (now > 0 && !first_)
                    first_ = Clock::now();
                // The size is looked up about every half millisecond, which is also how exact the
                // two times are. A file that is full at the first look gets both times almost
                // together.
                if (now >= size) {
                    last_ = Clock::now();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    ~DiskWatch() { Stop(); }
    // Waits for the last byte; the time from the first one, or below 0.
    double Wait()
    {
        if (thread_.joinable())
            thread_.join();
        return first_ && last_ ? Seconds(*first_, *last_) : -1;
    }
    void Stop()
    {
        // Ends the thread at its next look at the file, so the destructor does not wait for the
        // deadline.
        stop_ = true;
        Wait();
    }
    // To be called only after Wait() or Stop(): the thread writes first_ without a lock, and the
    // join is what makes it readable.
    std::optional<Clock::time_point> First() const { return first_; }

private:
    std::thread thread_;
    std::atomic<bool> stop_ {false};
    std::optional<Clock::time_point> first_;
    std::optional<Clock::time_point> last_;
};

// What the sections share. It owns none of the objects behind its references, and main() fills it
// by position, so the order of the fields matters.
struct Bench {
    std::string folder;
    std::string source;
    std::uint64_t size = 0;
    IODispatcher& dispatcher;
    ServerConnection& sender;
    ServerConnection& receiver;
    TDCCMgr& sending;
    TDCCMgr& receiving;
    int status = 0;

    // Reports a failure and lets the caller go on. status only goes from 0 to 1, so a later
    // success does not hide an earlier failure, and main() returns it.
    void Check(bool ok, const char* what)
    {
        if (!ok) {
            std::fprintf(stderr, "%s failed\n", what);
            status = 1;
        }
    }
};

void EngineToEngine(Bench& b)
{
    const std::string source = b.folder + "/engine.bin";
    if (!WriteRandomFile(source, kEngineSize)) {
        b.Check(false, "writing the engine file");
        return;
    }
    for (int bound = 0; bound < 2; ++bound) {
        CountingRows rows;
        if (bound) {
            b.sending.SetView(&rows);
            b.receiving.SetView(&rows);
        }
        const std::string target = b.folder + "/received" + std::to_string(bound) + ".bin";
        TDCCTransfer::ResetCallbackDepth();
        const double cpuBefore = CpuSeconds();
        // Started before the offer, so setting up both transfers and the connection is part of
        // this time, unlike in the other sections.
        QElapsedTimer clock;
        clock.start();
        TDCCTransfer* send = b.sending.SendFile(b.sender, "receiver", source);
        if (!send || send->GetState() != DCC_WAITING) {
            b.Check(false, "the offer");
            return;
        }
        // The offer does not travel by IRC, as QuietServer passes nothing on. The receiving
        // manager gets the port straight from the sending transfer, and the address in network
        // order.
        b.receiving.ReceiveFile(b.receiver, "sender", false, send->GetPort(), htonl(INADDR_LOOPBACK), kEngineSize, target);
        // The manager owns the transfer and the newest is last in its list. The plain pointer
        // holds until Clear().
        TDCCTransfer* receive = b.receiving.GetTransfers().back().get();
        // Both ends run in this one event loop and need not finish in the same turn, so both
        // states have to be final.
        const bool ended = RunUntil([&] { return IsFinalState(send->GetState()) && IsFinalState(receive->GetState()); });
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cpu = CpuSeconds() - cpuBefore;
        // Comparing the files comes after both clocks were read, so it is not counted.
        b.Check(ended && receive->GetState() == DCC_DONE && send->GetState() == DCC_DONE && SameFiles(source, target),
                "engine to engine");
        std::printf("engine to engine, %s: 256 MiB in %.3f s: %.1f MiB/s, CPU %.3f s, row refreshes %ld, max callback "
                    "depth %d\n",
                    bound ? "bound view" : "no view", seconds, 256.0 / seconds, cpu, rows.changes,
                    TDCCTransfer::PeakCallbackDepth());
        // rows ends with this pass, so neither manager may keep its address beyond it.
        b.sending.SetView(nullptr);
        b.receiving.SetView(nullptr);
        unlink(target.c_str());
    }
    b.sending.Clear();
    b.receiving.Clear();
    unlink(source.c_str());
}

void SendBesidePlainCopy(Bench& b)
{
    const std::vector<int> cpus = AllowedCpus();
    const std::vector<int> senderCpus = {cpus.front()};
    // With CPUs 2, 3 and 5 allowed, the sender gets 2 and the receiver 3. With a single one, both
    // share it.
    const std::vector<int> receiverCpus = {cpus.size() > 1 ? cpus[1] : cpus.front()};
    std::vector<double> engine, plain;
    for (int run = 0; run < kRuns; ++run) {
        // The engine's event loop runs on this thread. Pinning comes before SendFile(), so any
        // thread started from there would inherit the mask.
        PinTo(senderCpus);
        TDCCTransfer* send = b.sending.SendFile(b.sender, "receiver", b.source);
        if (!send || send->GetState() != DCC_WAITING) {
            b.Check(false, "the offer");
            return;
        }
        RawReceiver receiver;
        receiver.Start(send->GetPort(), b.size, receiverCpus);
        b.Check(RunUntil([&] { return IsFinalState(send->GetState()); }) && send->GetState() == DCC_DONE, "the send");
        // The figure is the receiver's time and not the engine's own idea of its end, so it means
        // the same as the one from PlainCopySeconds().
        engine.push_back(receiver.Wait());
        PinTo({});
        b.sending.Clear();
        // Measured right after the engine in every run, so a slow change in the machine's load
        // touches both medians.
        plain.push_back(PlainCopySeconds(b.source, b.size, senderCpus, receiverCpus));
    }
    const double mib = static_cast<double>(b.size) / static_cast<double>(kMiB);
    // The ratio of the rates is the inverse of that of the times: with 1.0 s for the engine and
    // 0.9 s for the plain copy, 100 * p / e gives 90%.
    const double e = Median(engine), p = Median(plain);
    std::printf("send, %.0f MiB to a raw receiver (CPU %d, receiver on %d): engine %.1f MiB/s, plain %d KiB copy "
                "%.1f MiB/s: engine at %.0f%% of it\n",
                mib, senderCpus[0], receiverCpus[0], mib / e, kBlock / 1024, mib / p, 100 * p / e);
}

void ReceiveFromSendfile(Bench& b)
{
    std::vector<double> toAck, toComplete, pauses;
    const std::string target = b.folder + "/received.bin";
    for (int run = 0; run < kRuns; ++run) {
        // A new file each time: emptying the last one waits for its write-back.
        unlink(target.c_str());
        std::uint16_t port = 0;
        const int listener = loopback::Listen(port);
        double seconds = -1;
        Clock::time_point accepted;
        // Captures by reference, so the locals above must outlive the thread. It writes seconds
        // and accepted, which may be read only after the join below.
        std::thread peer([&] {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            accepted = Clock::now();
            const int source = open(b.source.c_str(), O_RDONLY | O_CLOEXEC);
            off_t offset = 0;
            // sendfile() may send less than asked and moves offset on by what it sent, so the loop
            // asks for the rest.
            while (static_cast<std::uint64_t>(offset) < b.size)
                if (sendfile(fd, source, &offset, static_cast<std::size_t>(b.size - static_cast<std::uint64_t>(offset))) <= 0)
                    break;
            close(source);
            std::uint32_t last = 0;
            char acks[4096];
            for (;;) {
                const ssize_t got = recv(fd, acks, sizeof acks, 0);
                if (got < 4)
                    break;
                // Acknowledgements are running totals, so only the last whole one in the chunk
                // counts: 12 bytes give (12 / 4 - 1) * 4 = 8, so bytes 8 to 11. It is copied
                // because the char buffer need not be aligned for a 32-bit read.
                std::memcpy(&last, acks + (got / 4 - 1) * 4, 4);
                // The size is cut to 32 bits like the acknowledgement itself; a full size of 4 GiB
                // or more could never equal it.
                if (ntohl(last) == static_cast<std::uint32_t>(b.size)) {
                    seconds = Seconds(accepted, Clock::now());
                    break;
                }
            }
            close(fd);
        });
        b.receiving.ReceiveFile(b.receiver, "sender", false, port, htonl(INADDR_LOOPBACK), b.size, target);
        TDCCTransfer* receive = b.receiving.GetTransfers().back().get();
        double pause = 0;
        const bool ended = RunUntil([&] { return IsFinalState(receive->GetState()); }, 300000, &pause);
        pauses.push_back(pause);
        // Read before the join, so waiting for the peer does not count towards "complete".
        const Clock::time_point complete = Clock::now();
        peer.join();
        close(listener);
        b.Check(ended && receive->GetState() == DCC_DONE && seconds > 0, "the receive from sendfile()");
        toAck.push_back(seconds);
        toComplete.push_back(Seconds(accepted, complete));
        b.receiving.Clear();
    }
    // Only the last run's file is compared, as each run removes the one before it.
    b.Check(SameFiles(b.source, target), "the received file");
    unlink(target.c_str());
    const double mib = static_cast<double>(b.size) / static_cast<double>(kMiB);
    std::printf("receive, %.0f MiB from a raw sendfile() sender: %.1f MiB/s to the last acknowledgement, %.1f MiB/s "
                "to \"complete\" (%.2f s later), event loop held %.1f ms at most\n",
                mib, mib / Median(toAck), mib / Median(toComplete), Median(toComplete) - Median(toAck),
                1000 * Median(pauses));
}

void ReceiveFromWeechat(Bench& b)
{
    if (QStandardPaths::findExecutable(QStringLiteral("weechat-headless")).isEmpty() || access("/usr/sbin/ngircd", X_OK) != 0) {
        // Counts as skipped and not as failed, so the exit status stays as it was.
        std::printf("receive from weechat: skipped, weechat-headless or ngircd is not installed\n");
        return;
    }
    // Declared before its clients and so destroyed after them: they lose their connections before
    // the server is stopped.
    Ngircd server(b.folder + "/ngircd");
    Probe probe;
    if (!server.Start() || !probe.SignOn(server.Port())) {
        b.Check(false, "starting ngircd");
        return;
    }
    TServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(server.Port());
    settings.Username = "bench";
    settings.Nicks = {"velko"};
    SilentSink sink;
    TIdentd identd(b.dispatcher, 0);
    HostResolver resolver;
    ServerConnection velko(settings, b.dispatcher, identd, resolver, sink);
    velko.Connect();
    std::filesystem::create_directories(b.folder + "/wee1/dl");
    std::filesystem::create_directories(b.folder + "/wee2/dl");
    WeechatProcess wee1(b.folder + "/wee1", server.Port(), "wee1");
    WeechatProcess wee2(b.folder + "/wee2", server.Port(), "wee2");
    // Waits in the event loop and not with a sleep, so that velko's connection is served
    // meanwhile.
    const auto ready = [](WeechatProcess& wee) { return wee.Started() && RunUntil([&] { return wee.FifoReady(); }, 5000); };
    // The probe comes last and asks the server itself whether all three nicks are there, since an
    // offer sent to a nick not yet signed on would reach nobody.
    const bool up = RunUntil([&] { return velko.Session().Flags.IsSet(SESSION_REGISTERED); }, 10000) && ready(wee1)
                    && ready(wee2) && probe.Online("velko wee1 wee2");
    if (!up) {
        b.Check(false, "signing on velko and two weechats");
        return;
    }
    const std::string downloads = b.folder + "/velko-dl";
    std::filesystem::create_directories(downloads);
    Preferences.SetOnSendRequest(0);
    Preferences.SetIfExists(1);
    Preferences.SetDownloadsDir(downloads);
    // Here the offers do come by IRC, so the manager that takes them has to be known before the
    // first one is sent.
    InstallDccOffers(&b.receiving);

    const std::string name = std::filesystem::path(b.source).filename().string();
    std::vector<double> ours, ourComplete, theirs, pauses, ratios;
    for (int run = 0; run < weechatRuns; ++run) {
        const std::string target = downloads + "/" + name;
        // A full file left at this path would satisfy the watch at its first look, so it goes
        // before the watch starts. The watch in turn starts before the command, so as not to miss
        // the first byte.
        unlink(target.c_str());
        DiskWatch watch(target, b.size);
        wee1.Command("irc.server.t */dcc send velko " + b.source);
        TDCCTransfer* receive = nullptr;
        double pause = 0;
        const bool ended = RunUntil(
            [&] {
                // The transfer exists only once weechat's offer has arrived, so the list is looked
                // up anew at each poll. After a time-out the pointer may still be null; the check
                // below tests ended first and so does not follow it.
                receive = b.receiving.GetTransfers().empty() ? nullptr : b.receiving.GetTransfers().back().get();
                return receive && IsFinalState(receive->GetState());
            },
            300000, &pause);
        pauses.push_back(pause);
        const Clock::time_point complete = Clock::now();
        const double seconds = watch.Wait();
        b.Check(ended && receive->GetState() == DCC_DONE && seconds > 0, "the receive from weechat");
        ours.push_back(seconds);
        // No first time means that nothing reached the disk; such a run adds no value here.
        if (watch.First())
            ourComplete.push_back(Seconds(*watch.First(), complete));
        // The next run takes the last transfer in the list as its own. If this one stayed, its
        // final state would end that wait at once.
        b.receiving.Clear();

        const std::string theirTarget = wee2.Downloads() + "/" + name;
        unlink(theirTarget.c_str());
        DiskWatch theirWatch(theirTarget, b.size);
        wee1.Command("irc.server.t */dcc send wee2 " + b.source);
        // Blocks this thread and its event loop. That does not slow the transfer, which runs
        // between the two weechat processes.
        theirs.push_back(theirWatch.Wait());
        b.Check(theirs.back() > 0, "weechat to weechat");
        // The engine's rate relative to weechat's in this run: 2.0 s against 1.6 s gives 1.25,
        // printed as 125%. Taken run by run, it can differ from the ratio of the two medians.
        ratios.push_back(theirs.back() / ours.back());
        // Until weechat is done with the transfer.
        RunUntil([] { return false; }, 1000);
        unlink(theirTarget.c_str());
        // Has to come before the unlink() below, and after the timings of this run.
        if (run == weechatRuns - 1)
            b.Check(SameFiles(b.source, target), "the file received from weechat");
        unlink(target.c_str());
    }
    // The manager belongs to a block in main() that ends soon after this function, so it must not
    // stay installed.
    InstallDccOffers(nullptr);
    const double mib = static_cast<double>(b.size) / static_cast<double>(kMiB);
    std::printf("receive, %.0f MiB from weechat, first to last byte on disk: engine %.1f MiB/s (\"complete\" %.2f s "
                "after the last byte, event loop held %.1f ms at most), weechat %.1f MiB/s: engine at %.0f%% of it "
                "(%d runs; median of each run's ratio %.0f%%)\n",
                mib, mib / Median(ours), Median(ourComplete) - Median(ours), 1000 * Median(pauses),
                mib / Median(theirs), 100 * Median(theirs) / Median(ours), weechatRuns, 100 * Median(ratios));
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to exist before the event loops and timers of RunUntil() are used.
    QCoreApplication app(argc, argv);
    // Notes the process's CPUs before anything is pinned.
    PinTo({});
    const std::uint64_t size = (argc > 1 ? std::stoull(argv[1]) : 1024) * kMiB;
    // At least one run, so that a 0 does not leave the lists empty and the rates divided by 0.
    if (argc > 2)
        weechatRuns = std::max(1, std::stoi(argv[2]));
    // Declared before the sockets, connections and managers that use it, and so destroyed after
    // them.
    IODispatcher dispatcher;
    TIdentd identd(dispatcher, 0);
    HostResolver resolver;
    SilentSink senderSink;
    SilentSink receiverSink;

    // An array and not a pointer to a literal, because mkdtemp() writes the chosen name over the
    // X's. The name is relative, so the files go to the disk of the current folder.
    char folderPattern[] = "dcc-throughput-XXXXXX";
    if (!mkdtemp(folderPattern)) {
        std::fprintf(stderr, "cannot make a folder here\n");
        return 1;
    }
    // The path is handed to ngircd and weechat, which need not share this process's working
    // folder.
    const std::string folder = std::filesystem::absolute(folderPattern).string();
    const std::string source = folder + "/source.bin";
    if (!WriteRandomFile(source, size)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }

    QuietServer server;
    server.listener.SetDispatcher(&dispatcher);
    server.listener.SetCallback(&QuietServer::OnEvent, &server);
    // Port 0 lets the system choose a free one, which LocalPort() then gives for the settings.
    if (!server.listener.Bind(0) || !server.listener.Listen(1)) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    TServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(server.listener.LocalPort());
    settings.Username = "bench";
    settings.Nicks = {"sender"};
    ServerConnection sender(settings, dispatcher, identd, resolver, senderSink);
    settings.Nicks = {"receiver"};
    ServerConnection receiver(settings, dispatcher, identd, resolver, receiverSink);
    sender.Connect();
    if (!RunUntil([&] { return server.accepted && sender.LocalAddressText() == "2130706433"; }, 10000)) {
        std::fprintf(stderr, "the sender's connection has no local address\n");
        return 1;
    }

    // Whatever name is asked for, each manager gets its one connection. The managers are declared
    // after the connections and so go first.
    TDCCMgr sending(DCCServices{&dispatcher, [&](std::string_view) { return &sender; }, {}, 200});
    TDCCMgr receiving(DCCServices{&dispatcher, [&](std::string_view) { return &receiver; }, {}, 200});
    Bench bench{folder, source, size, dispatcher, sender, receiver, sending, receiving};
    EngineToEngine(bench);
    SendBesidePlainCopy(bench);
    ReceiveFromSendfile(bench);
    {
        // The connections to weechat's server print through it.
        TDCCMgr fromWeechat(DCCServices{&dispatcher, [&](std::string_view) { return nullptr; }, {}, 200});
        // Has a status of its own, which is merged below. The sections before this one have
        // already written theirs to bench.
        Bench weechat{folder, source, size, dispatcher, sender, receiver, sending, fromWeechat};
        ReceiveFromWeechat(weechat);
        bench.status |= weechat.status;
    }
    // A section that returned early may have left transfers in the lists, so they are dropped
    // before the folder with their files is removed.
    sending.Clear();
    receiving.Clear();
    std::filesystem::remove_all(folder);
    return bench.status;
}
