// DCC throughput: a 256 MiB file between two engines in one process over
// loopback, without and with a bound view, beside a plain single-threaded
// loopback copy of the same file in 16 KiB blocks.
#include "bench/SilentSink.h"
#include "dcc/DCCMgr.h"
#include "dcc/DCCRowSink.h"
#include "platform/network/HostResolver.h"
#include "platform/socket/IODispatcher.h"
#include "platform/socket/TcpSocket.h"
#include "session/ServerConnection.h"
#include "session/ident/Identd.h"
#include "settings/Server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kSize = std::uint64_t{256} << 20;
constexpr int kBlock = 16384;

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until the condition holds; false after the time-out.
bool RunUntil(const std::function<bool()>& condition, int timeoutMs = 300000)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.exit(1); });
    poll.start();
    return condition() || loop.exec() == 0;
}

bool WriteRandomFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 17);
    bool ok = true;
    for (std::uint64_t written = 0; ok && written < kSize; written += block.size() * 8) {
        for (std::uint64_t& word : block)
            word = random();
        ok = write(fd, block.data(), block.size() * 8) == static_cast<ssize_t>(block.size() * 8);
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
        same = nx == ny && nx >= 0 && std::equal(x.begin(), x.begin() + nx, y.begin());
        if (nx <= 0)
            break;
    }
    close(fa);
    close(fb);
    return same;
}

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
        if (event == SocketEvent::Accepted)
            static_cast<QuietServer*>(user)->accepted.reset(reinterpret_cast<TcpSocket*>(value));
    }
    TcpSocket listener;
    std::unique_ptr<TcpSocket> accepted;
};

// One poll loop in one thread: file to socket, socket to file.
double PlainCopySeconds(const std::string& from, const std::string& to)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int out = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(out, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int in = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    close(listener);
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int target = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    QElapsedTimer clock;
    clock.start();
    std::vector<char> sending(kBlock), receiving(kBlock);
    std::size_t pending = 0, offset = 0;
    std::uint64_t read = 0, received = 0;
    while (received < kSize) {
        pollfd fds[2] = {{out, static_cast<short>(read < kSize || pending ? POLLOUT : 0), 0}, {in, POLLIN, 0}};
        poll(fds, 2, 1000);
        if (fds[0].revents & POLLOUT) {
            if (pending == 0 && read < kSize) {
                const ssize_t n = ::read(source, sending.data(), kBlock);
                pending = n > 0 ? static_cast<std::size_t>(n) : 0;
                offset = 0;
                read += pending;
            }
            const ssize_t n = send(out, sending.data() + offset, pending - offset, MSG_NOSIGNAL);
            if (n > 0) {
                offset += static_cast<std::size_t>(n);
                if (offset == pending)
                    pending = 0;
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = recv(in, receiving.data(), kBlock, 0);
            if (n <= 0)
                break;
            if (write(target, receiving.data(), static_cast<std::size_t>(n)) != n)
                break;
            received += static_cast<std::uint64_t>(n);
        }
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    close(out);
    close(in);
    close(source);
    close(target);
    return received == kSize ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    IODispatcher dispatcher;
    TIdentd identd(dispatcher, 0);
    HostResolver resolver;
    SilentSink senderSink;
    SilentSink receiverSink;

    char folderPattern[] = "dcc-throughput-XXXXXX";
    if (!mkdtemp(folderPattern)) {
        std::fprintf(stderr, "cannot make a folder here\n");
        return 1;
    }
    const std::string folder = std::filesystem::absolute(folderPattern).string();
    const std::string source = folder + "/source.bin";
    if (!WriteRandomFile(source)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }

    QuietServer server;
    server.listener.SetDispatcher(&dispatcher);
    server.listener.SetCallback(&QuietServer::OnEvent, &server);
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

    TDCCMgr sending(DCCServices{&dispatcher, [&](std::string_view) { return &sender; }, {}, 200});
    TDCCMgr receiving(DCCServices{&dispatcher, [&](std::string_view) { return &receiver; }, {}, 200});
    int status = 0;
    double engineMiBs[2] = {0, 0};
    for (int bound = 0; bound < 2; ++bound) {
        CountingRows rows;
        if (bound) {
            sending.SetView(&rows);
            receiving.SetView(&rows);
        }
        const std::string target = folder + "/received" + std::to_string(bound) + ".bin";
        TDCCTransfer::ResetCallbackDepth();
        const double cpuBefore = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        TDCCTransfer* send = sending.SendFile(sender, "receiver", source);
        if (!send || send->GetState() != DCC_WAITING) {
            std::fprintf(stderr, "the offer failed\n");
            return 1;
        }
        receiving.ReceiveFile(receiver, "sender", false, send->GetPort(), htonl(INADDR_LOOPBACK), kSize, target);
        TDCCTransfer* receive = receiving.GetTransfers().back().get();
        const bool ended = RunUntil([&] { return IsFinalState(send->GetState()) && IsFinalState(receive->GetState()); });
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cpu = CpuSeconds() - cpuBefore;
        if (!ended || receive->GetState() != DCC_DONE || send->GetState() != DCC_DONE || !SameFiles(source, target)) {
            std::fprintf(stderr, "the transfer did not complete: %s / %s\n", send->GetReason().c_str(),
                         receive->GetReason().c_str());
            status = 1;
        }
        engineMiBs[bound] = 256.0 / seconds;
        std::printf("engine, %s: 256 MiB in %.3f s: %.1f MiB/s, CPU %.3f s, row refreshes %ld, max callback depth %d\n",
                    bound ? "bound view" : "no view", seconds, engineMiBs[bound], cpu, rows.changes,
                    TDCCTransfer::PeakCallbackDepth());
        sending.SetView(nullptr);
        receiving.SetView(nullptr);
        unlink(target.c_str());
    }
    const std::string copy = folder + "/copy.bin";
    const double plain = PlainCopySeconds(source, copy);
    if (plain <= 0) {
        std::fprintf(stderr, "the plain copy failed\n");
        status = 1;
    } else {
        std::printf("plain loopback copy: 256 MiB in %.3f s: %.1f MiB/s (engine at %.0f%% / %.0f%% of it)\n", plain,
                    256.0 / plain, 100 * engineMiBs[0] * plain / 256.0, 100 * engineMiBs[1] * plain / 256.0);
    }
    sending.Clear();
    receiving.Clear();
    unlink(copy.c_str());
    unlink(source.c_str());
    rmdir(folder.c_str());
    return status;
}
