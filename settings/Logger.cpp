#include "settings/Logger.h"

#include "irc/FormattingCodes.h"
#include "irc/NickDecoration.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "settings/LocaleDates.h"
#include "settings/LogBatch.h"
#include "settings/Prefs.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string MomentText(const QDateTime& moment)
{
    return LongDateText(moment.date()) + ' ' + LongTimeText(moment.time());
}

std::function<void(const std::string&)>& LogErrorReporter()
{
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

// A failure is told once, until a log write succeeds again.
std::atomic<bool> failureTold{false};

}  // namespace

Logger::Logger(const TPrefs& prefs, LogClock clock) : prefs_(prefs), clock_(std::move(clock)) {}

Logger::Logger() : Logger(Preferences) {}

Logger::~Logger()
{
    Close();
    if (enlisted_)
        LogBatch::Withdraw(*this);
}

QDateTime Logger::Now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

void Logger::Open(std::string_view serverName, std::string_view target)
{
    const std::filesystem::path path = ResolveDataPath(prefs_.GetLogsDir()) / prefs_.LogFileName(serverName, target, Now());
    OpenPath(path.string());
}

void Logger::OpenPath(std::string_view path)
{
    if (IsOpen())
        return;
    FileName = path;
    fd_ = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (!IsOpen())
        return;
    WriteRaw("");
    WriteRaw("Session started at " + MomentText(Now()));
}

void Logger::WriteRaw(std::string_view text)
{
    if (!IsOpen())
        return;
    if (LogBatch::Active()) {
        kept_ += text;
        kept_ += "\r\n";
        if (!enlisted_) {
            LogBatch::Enlist(*this);
            enlisted_ = true;
        }
        return;
    }
    std::string line(text);
    line += "\r\n";
    Put(line);
}

void Logger::Put(std::string_view bytes)
{
    std::size_t written = 0;
    if (WriteAllTo(fd_, bytes, &written)) {
        failureTold = false;
        return;
    }
    const int error = errno;
    // The file ends with the last whole line.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end >= static_cast<off_t>(written))
        static_cast<void>(::ftruncate(fd_, end - static_cast<off_t>(written)));
    ::close(fd_);
    fd_ = -1;
    // Closed first: the report is shown, and logged, in a window.
    if (failureTold.exchange(true))
        return;
    const std::string text = "Cannot write the log " + FileName + ": " + std::strerror(error);
    if (LogErrorReporter())
        LogErrorReporter()(text);
    else
        qWarning("%s", text.c_str());
}

void Logger::Flush()
{
    if (enlisted_) {
        LogBatch::Withdraw(*this);
        enlisted_ = false;
    }
    if (IsOpen() && !kept_.empty())
        Put(kept_);
    kept_.clear();
}

const std::string& Logger::StampText(const QDateTime& moment)
{
    // Midnight to the millisecond shows the date alone.
    const qint64 second = moment.toSecsSinceEpoch();
    if (!stampValid_ || second != stampSecond_ || moment.time() == QTime(0, 0)) {
        stampText_ = DateTimeStampText(moment);
        stampSecond_ = second;
        stampValid_ = moment.time() != QTime(0, 0);
    }
    return stampText_;
}

const std::string& Logger::CurrentStampText()
{
    // Within the second of the last stamp the clock is not asked for the local time.
    if (!clock_ && stampValid_ && QDateTime::currentSecsSinceEpoch() == stampSecond_)
        return stampText_;
    return StampText(Now());
}

void Logger::WriteLine(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind)
{
    if (IsOpen())
        WriteDecoratedLine(DecorateNick(nick, kind), text);
}

void Logger::WriteDecoratedLine(std::string_view decoratedNick, std::string_view text)
{
    if (!IsOpen())
        return;
    std::string line;
    if (prefs_.GetLogTimestamp())
        line = "[" + CurrentStampText() + "] ";
    line += decoratedNick;
    line += ' ';
    line += prefs_.GetLogStripCodes() ? StripFormatting(text) : std::string(text);
    WriteRaw(line);
}

void Logger::Close()
{
    if (!IsOpen())
        return;
    WriteRaw("Session closed at " + MomentText(Now()));
    Flush();
    if (IsOpen())
        ::close(fd_);
    fd_ = -1;
    FileName.clear();
}

void SetLogErrorReporter(std::function<void(const std::string& text)> reporter)
{
    LogErrorReporter() = std::move(reporter);
}
