#include "windows/frame/ExitSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
// To the thread that ends a process whose exit is held up: 's' for a
// signal, 'q' when the program ends by itself.
int watchPipe[2] = {-1, -1};
void (*volatile alsoInHandler)() = nullptr;

void WriteByte(int fd, char byte)
{
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
}

void OnExitSignal(int)
{
    const int saved = errno;
    WriteByte(signalPipe[1], 1);
    if (watchPipe[1] >= 0)
        WriteByte(watchPipe[1], 's');
    if (alsoInHandler)
        alsoInHandler();
    errno = saved;
}

void SetHandler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

void ClosePipe(int (&ends)[2])
{
    for (int& end : ends) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

}  // namespace

ExitSignals::ExitSignals(std::function<void()> onSignal, void (*inHandler)(), std::chrono::milliseconds lastResort)
    : onSignal_(std::move(onSignal))
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ExitSignals::Drain);
    if (pipe2(watchPipe, O_CLOEXEC | O_NONBLOCK) == 0)
        lastResort_ = std::thread([this, lastResort] { WatchTheExit(lastResort); });
    else
        watchPipe[0] = watchPipe[1] = -1;
    alsoInHandler = inHandler;
    SetHandler(SIGTERM, OnExitSignal);
    SetHandler(SIGINT, OnExitSignal);
}

ExitSignals::~ExitSignals()
{
    if (signalPipe[0] < 0)
        return;
    SetHandler(SIGTERM, SIG_DFL);
    SetHandler(SIGINT, SIG_DFL);
    alsoInHandler = nullptr;
    if (lastResort_.joinable()) {
        WriteByte(watchPipe[1], 'q');
        lastResort_.join();
    }
    ClosePipe(watchPipe);
    notifier_.reset();
    ClosePipe(signalPipe);
}

void ExitSignals::Drain()
{
    char bytes[16];
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (onSignal_)
        onSignal_();
}

// Counts from the first signal; the end of the program stops it.
void ExitSignals::WatchTheExit(std::chrono::milliseconds lastResort) const
{
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> end;
    for (;;) {
        int timeout = -1;
        if (end) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*end - Clock::now()).count();
            if (left <= 0) {
                constexpr char kWord[] = "The exit took too long; Velko ends now\n";
                [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kWord, sizeof kWord - 1);
                _exit(0);
            }
            timeout = static_cast<int>(left);
        }
        pollfd watch{watchPipe[0], POLLIN, 0};
        if (poll(&watch, 1, timeout) <= 0)
            continue;
        char bytes[16];
        const ssize_t got = read(watchPipe[0], bytes, sizeof bytes);
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] == 'q')
                return;
            if (!end)
                end = Clock::now() + lastResort;
        }
    }
}
