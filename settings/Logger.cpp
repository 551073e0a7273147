#include "settings/Logger.h"

#include "irc/FormattingCodes.h"
#include "irc/NickDecoration.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "settings/LocaleDates.h"
#include "settings/LogBatch.h"
#include "settings/Prefs.h"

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

void Report(const std::string& text)
{
    if (LogErrorReporter())
        LogErrorReporter()(text);
    else
        qWarning("%s", text.c_str());
}

std::size_t LineCount(std::string_view lines)
{
    std::size_t count = 0;
    for (std::size_t at = lines.find("\r\n"); at != std::string_view::npos; at = lines.find("\r\n", at + 2))
        ++count;
    return count;
}

// The length of the whole lines at the start of bytes.
std::size_t WholeLinesLength(std::string_view bytes)
{
    const std::size_t last = bytes.rfind("\r\n");
    return last == std::string_view::npos ? 0 : last + 2;
}

std::string MissedText(std::size_t lines)
{
    return std::to_string(lines) + (lines == 1 ? " line missed" : " lines missed");
}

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

qint64 Logger::NowMs() const
{
    return clock_ ? clock_().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void Logger::OpenPath(std::string_view path)
{
    if (IsOpen())
        return;
    FileName = path;
    fd_ = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (!IsOpen()) {
        Report("Cannot open the log " + FileName + ": " + std::strerror(errno));
        return;
    }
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
    Put(line, false);
}

bool Logger::RetryDue() const
{
    const qint64 now = NowMs();
    return now - failedAt_ >= kRetryPauseMs || now < failedAt_;
}

void Logger::Put(std::string_view lines, bool closing)
{
    if (failing_ && !closing && !RetryDue()) {
        missed_ += LineCount(lines);
        return;
    }
    // After a failure, first a line that tells what is missing above it.
    std::string note;
    std::string joined;
    if (failing_) {
        note = "Log resumed at " + MomentText(Now()) + ": " + MissedText(missed_) + "\r\n";
        joined = note + std::string(lines);
    }
    const std::string_view out = note.empty() ? lines : std::string_view(joined);
    std::size_t written = 0;
    if (WriteAllTo(fd_, out, &written)) {
        const bool resumed = failing_;
        const std::size_t missed = missed_;
        failing_ = false;
        missed_ = 0;
        if (resumed && !closing)
            Report("Writing the log " + FileName + " again: " + MissedText(missed));
        return;
    }
    const int error = errno;
    // The file ends with the last whole line.
    const std::size_t whole = WholeLinesLength(out.substr(0, written));
    const off_t part = static_cast<off_t>(written - whole);
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (part > 0 && end >= part)
        static_cast<void>(::ftruncate(fd_, end - part));
    const std::size_t lost = LineCount(out.substr(whole));
    if (note.empty() || whole >= note.size())
        missed_ = lost;
    else
        missed_ += lost - 1;  // the note itself is no line of the log
    failedAt_ = NowMs();
    // Failing first: the report is shown, and logged, in a window.
    const bool told = failing_;
    failing_ = true;
    if (!told)
        Report("Cannot write the log " + FileName + ": " + std::strerror(error));
}

void Logger::Flush()
{
    FlushKept(false);
}

void Logger::FlushKept(bool closing)
{
    if (enlisted_) {
        LogBatch::Withdraw(*this);
        enlisted_ = false;
    }
    if (kept_.empty())
        return;
    // Lines a report logs meanwhile are kept anew.
    const std::string lines = std::move(kept_);
    kept_.clear();
    if (IsOpen())
        Put(lines, closing);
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
    kept_ += "Session closed at " + MomentText(Now()) + "\r\n";
    FlushKept(true);
    ::close(fd_);
    fd_ = -1;
    FileName.clear();
    failing_ = false;
    missed_ = 0;
}

void SetLogErrorReporter(std::function<void(const std::string& text)> reporter)
{
    LogErrorReporter() = std::move(reporter);
}
