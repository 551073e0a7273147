/*
 * Carries an exit signal along two pipes. One wakes the event loop, which calls onSignal; the
 * other wakes a thread that ends the process if the exit takes too long, even when the event loop
 * is stuck. A handler has no object to work on, so the pipes, the start time and the steps done
 * are globals, which is why there can be one instance at a time. Finish takes it all down in the
 * reverse direction, handlers first.
 */
#include "windows/frame/ExitSignals.h"

#include "platform/RegistryLock.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace {

using Clock = ExitSignals::Clock;

int signalPipe[2] = {-1, -1};
// To the thread that ends a process whose exit is held up: 's' for a
// signal, 'q' when the program ends by itself.
int watchPipe[2] = {-1, -1};
void (*volatile alsoInHandler)() = nullptr;
// The steady clock's count at the first signal; 0 before.
std::atomic<Clock::rep> began{0};
std::atomic<unsigned> stepsDone{0};
// A handler may use only lock-free atomics: it could wait forever for a lock held by the code it
// interrupted.
static_assert(std::atomic<Clock::rep>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free);

constexpr std::array kHandled{SIGTERM, SIGINT, SIGHUP};
std::array<struct sigaction, kHandled.size()> previous{};
std::array<bool, kHandled.size()> installed{};

void WriteByte(int fd, char byte)
{
    // Both pipes are non-blocking, so a full one loses the byte and does not hang the handler.
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
}

void BeginExit()
{
    const Clock::time_point now = Clock::now();
    Clock::rep none = 0;
    // Only the first call sets the time; a later one finds it nonzero and leaves it, so repeated
    // signals do not move the deadline.
    began.compare_exchange_strong(none, now.time_since_epoch().count());
    // Commits on the way out leave their changes to the last one.
    RegistryLock::EndWaitsBy(now);
    if (watchPipe[1] >= 0)
        WriteByte(watchPipe[1], 's');
    if (alsoInHandler)
        alsoInHandler();
}

void OnExitSignal(int)
{
    // The interrupted code may be about to test errno, which the calls below can change.
    const int saved = errno;
    WriteByte(signalPipe[1], 1);
    BeginExit();
    errno = saved;
}

void InstallHandlers()
{
    for (std::size_t i = 0; i < kHandled.size(); ++i) {
        // Stored even for a signal that is then skipped; installed stays false for it, so
        // RestoreHandlers leaves it alone.
        sigaction(kHandled[i], nullptr, &previous[i]);
        // Started under nohup: the hang-up is not for us.
        if (kHandled[i] == SIGHUP && previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnExitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed[i] = sigaction(kHandled[i], &action, nullptr) == 0;
    }
}

void RestoreHandlers()
{
    for (std::size_t i = 0; i < kHandled.size(); ++i)
        if (std::exchange(installed[i], false))
            sigaction(kHandled[i], &previous[i], nullptr);
}

// What the last resort says, without allocating: the steps not done.
void SayWhatWasCut()
{
    struct Step {
        ExitStep step;
        const char* text;
    };
    constexpr Step kSteps[] = {
        {ExitStep::QuitAndLogs, "sending QUIT and closing the logs"},
        {ExitStep::Scripts, "the scripts' exit"},
        {ExitStep::Store, "saving the settings"},
    };
    char line[256] = "The exit took too long; Velko ends now";
    const unsigned done = stepsDone.load();
    const char* separator = ". Not done: ";
    for (const Step& step : kSteps) {
        // With stepsDone at 5, which is 1 | 4, only the scripts' exit is named.
        if (done & static_cast<unsigned>(step.step))
            continue;
        // With all three steps missing the line comes to 124 characters, well within the buffer; a
        // new step has to fit too.
        std::strcat(line, separator);
        std::strcat(line, step.text);
        separator = ", ";
    }
    std::strcat(line, "\n");
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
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

void MarkExitStepDone(ExitStep step)
{
    stepsDone |= static_cast<unsigned>(step);
}

ExitSignals::ExitSignals(std::function<void()> onSignal, void (*inHandler)(), std::chrono::milliseconds lastResort)
    : onSignal_(std::move(onSignal))
{
    began = 0;
    stepsDone = 0;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Finish takes -1 here as the sign that nothing was set up.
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
    // Last, because a signal may arrive at once and its handler writes to both pipes.
    InstallHandlers();
}

ExitSignals::~ExitSignals()
{
    Finish();
}

void ExitSignals::BeginBoundedExit()
{
    BeginExit();
}

std::optional<Clock::time_point> ExitSignals::ExitBegan() const
{
    const Clock::rep at = began.load();
    if (at == 0)
        return std::nullopt;
    return Clock::time_point(Clock::duration(at));
}

std::optional<Clock::time_point> ExitSignals::StoreDeadline() const
{
    const std::optional<Clock::time_point> at = ExitBegan();
    if (!at)
        return std::nullopt;
    // With the default last resort this leaves 2750 - 2250 = 500 ms for what follows the commit.
    return *at + kExitStoreBound;
}

void ExitSignals::Finish()
{
    if (signalPipe[0] < 0)
        return;
    // Before the pipes close, so that no handler writes to a descriptor that is gone or already
    // reused.
    RestoreHandlers();
    alsoInHandler = nullptr;
    if (lastResort_.joinable()) {
        WriteByte(watchPipe[1], 'q');
        lastResort_.join();
    }
    ClosePipe(watchPipe);
    // The notifier must go before the descriptor it watches is closed.
    notifier_.reset();
    ClosePipe(signalPipe);
}

void ExitSignals::Drain()
{
    char bytes[16];
    // Empties the pipe, so several signals that came before the event loop ran make one call of
    // onSignal_.
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (onSignal_)
        onSignal_();
}

// Counts from the first signal; the end of the program stops it.
void ExitSignals::WatchTheExit(std::chrono::milliseconds lastResort) const
{
    std::optional<Clock::time_point> end;
    for (;;) {
        int timeout = -1;
        if (end) {
            // Rounded up: 0.4 ms left becomes 1 and not 0, which would end the process early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*end - Clock::now()).count();
            if (left <= 0) {
                SayWhatWasCut();
                // Skips destructors and exit handlers, which could wait on the very thing that
                // holds the exit up.
                _exit(kForcedExitStatus);
            }
            timeout = static_cast<int>(left);
        }
        pollfd watch{watchPipe[0], POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the time left is worked out anew.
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
