/*
 * Writes log lines through one file descriptor, with two buffers in front of it. WriteRaw and
 * WriteMessage put a line in kept_ while a batch is active and otherwise pass it to Put; Flush and
 * Close send kept_ to Put as well. Put writes to the file, or moves what it could not write to
 * held_, from which WriteHeld, run by the retry timer or by closing, tries again. A report may
 * call back into this same logger, so the failure state is settled before it goes out.
 */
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

// What a batch's buffer may keep of its room for the next batch.
constexpr std::size_t kKeptRoom = 64 * 1024;

}  // namespace

Logger::Logger(const TPrefs& prefs, LogClock clock, std::unique_ptr<SingleShotTimer> retryTimer)
    : prefs_(prefs), clock_(std::move(clock)), retry_(std::move(retryTimer))
{
}

Logger::Logger() : Logger(Preferences) {}

Logger::~Logger()
{
    Close();
    // A report made while closing may have logged here and enlisted the logger again; left in the
    // list, its pointer would dangle.
    if (enlisted_)
        LogBatch::Withdraw(*this);
}

QDateTime Logger::Now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

void Logger::Open(std::string_view serverName, std::string_view target)
{
    // The date in the name is taken once, here; a session that runs past midnight stays in its
    // file.
    const std::filesystem::path path = ResolveDataPath(prefs_.GetLogsDir()) / prefs_.LogFileName(serverName, target, Now());
    OpenPath(path.string());
}

void Logger::OpenPath(std::string_view path)
{
    if (IsOpen())
        return;
    FileName = path;
    // O_APPEND puts writes at the file's current end, also after KeepWholeLines has shortened it;
    // the mode 0600 matters just when the file is created.
    fd_ = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (!IsOpen()) {
        Report("Cannot open the log " + FileName + ": " + std::strerror(errno));
        return;
    }
    WriteRaw("");
    WriteRaw("Session started at " + MomentText(Now()));
}

std::string& Logger::Kept()
{
    if (!enlisted_) {
        LogBatch::Enlist(*this);
        enlisted_ = true;
    }
    return kept_;
}

void Logger::WriteRaw(std::string_view text)
{
    if (!IsOpen())
        return;
    if (LogBatch::Active()) {
        Kept().append(text).append("\r\n");
        return;
    }
    std::string line(text);
    line += "\r\n";
    Put(line, false);
}

void Logger::Put(std::string_view lines, bool closing)
{
    if (failing_) {
        // New lines queue behind the held ones, so the order stays; closing makes one last
        // attempt.
        Hold(lines);
        if (closing)
            WriteHeld(true);
        return;
    }
    std::size_t written = 0;
    if (WriteAllTo(fd_, lines, &written))
        return;
    // Saved first, since the file calls in KeepWholeLines can change errno.
    const int error = errno;
    // If 6 bytes of ab CR LF cd CR LF went out, the first 4 stay, 2 are cut off and the whole cd
    // line is held.
    Hold(lines.substr(KeepWholeLines(lines, written)));
    // Failing first: the report is shown, and logged, in a window.
    failing_ = true;
    if (!closing)
        StartRetry();
    Report("Cannot write the log " + FileName + ": " + std::strerror(error));
}

void Logger::Hold(std::string_view lines)
{
    for (std::size_t start = 0; start < lines.size();) {
        const std::size_t end = lines.find("\r\n", start);
        const std::size_t next = end == std::string_view::npos ? lines.size() : end + 2;
        held_.emplace_back(lines.substr(start, next - start));
        heldBytes_ += next - start;
        start = next;
        // Drops from the oldest end: the 1001st line pushes out the first. A line longer than
        // kHeldBytes empties the hold and then falls out itself, hence the check for empty.
        while (!held_.empty() && (held_.size() > kHeldLines || heldBytes_ > kHeldBytes)) {
            heldBytes_ -= held_.front().size();
            held_.pop_front();
            ++missed_;
        }
    }
}

void Logger::WriteHeld(bool closing)
{
    std::string out;
    if (missed_ > 0)
        out = "Log resumed at " + MomentText(Now()) + ": " + MissedText(missed_) + "\r\n";
    const std::size_t noteLength = out.size();
    out.reserve(noteLength + heldBytes_);
    for (const std::string& line : held_)
        out += line;
    std::size_t written = 0;
    if (WriteAllTo(fd_, out, &written)) {
        // Copied because missed_ is cleared before the report, which may write to this log again.
        const std::size_t missed = missed_;
        held_.clear();
        heldBytes_ = 0;
        missed_ = 0;
        failing_ = false;
        if (retry_)
            retry_->Stop();
        if (!closing)
            Report("Writing the log " + FileName + " again" + (missed > 0 ? ": " + MissedText(missed) : ""));
        return;
    }
    // What went out of the hold stays written; without its whole note nothing did.
    std::size_t whole = KeepWholeLines(out, written);
    // With a 40-byte note, held lines of 10 and 20 bytes and 55 bytes written, whole is 50: the
    // note counts as written, the first line leaves the hold and the second stays.
    if (whole >= noteLength) {
        missed_ = 0;
        for (whole -= noteLength; !held_.empty() && whole >= held_.front().size(); held_.pop_front()) {
            whole -= held_.front().size();
            heldBytes_ -= held_.front().size();
        }
    }
    if (!closing)
        StartRetry();
}

std::size_t Logger::KeepWholeLines(std::string_view out, std::size_t written)
{
    const std::size_t whole = WholeLinesLength(out.substr(0, written));
    const off_t part = static_cast<off_t>(written - whole);
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    // lseek gives -1 on failure, which the comparison turns away along with a part larger than the
    // file.
    if (part > 0 && end >= part)
        static_cast<void>(::ftruncate(fd_, end - part));
    return whole;
}

void Logger::StartRetry()
{
    if (!retry_)
        retry_ = std::make_unique<QtSingleShotTimer>();
    retry_->Start(kRetryPauseMs, [this] {
        if (failing_ && IsOpen())
            WriteHeld(false);
    });
}

void Logger::Flush()
{
    FlushKept(false);
}

void Logger::FlushKept(bool closing)
{
    // Comes before the check for empty: FlushAll loops until its list is empty, so a logger that
    // stayed in it would keep that loop running.
    if (enlisted_) {
        LogBatch::Withdraw(*this);
        enlisted_ = false;
    }
    if (kept_.empty())
        return;
    // Lines a report logs meanwhile are kept anew.
    std::string lines;
    lines.swap(kept_);
    if (IsOpen())
        Put(lines, closing);
    // The next batch fills the same room.
    if (kept_.empty() && lines.capacity() <= kKeptRoom) {
        // clear keeps the capacity, so the swap hands the room back; a buffer above 64 KiB is
        // freed instead.
        lines.clear();
        kept_.swap(lines);
    }
}

const std::string& Logger::StampText(const QDateTime& moment)
{
    // Midnight to the millisecond shows the date alone.
    const qint64 second = moment.toSecsSinceEpoch();
    // 12:00:05.200 and 12:00:05.900 share one text. Exact midnight is neither taken from the cache
    // nor left valid in it, or the rest of that second would lack its time.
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

void Logger::WriteLine(std::optional<std::string_view> nick, std::string_view text, std::string_view stripped,
                       TIRCEvent kind)
{
    if (IsOpen())
        WriteMessage(DecorateNick(nick, kind), prefs_.GetLogStripCodes() ? stripped : text);
}

void Logger::WriteDecoratedLine(std::string_view decoratedNick, std::string_view text)
{
    if (!IsOpen())
        return;
    if (prefs_.GetLogStripCodes())
        WriteMessage(decoratedNick, StripFormatting(text));
    else
        WriteMessage(decoratedNick, text);
}

void Logger::WriteMessage(std::string_view decoratedNick, std::string_view text)
{
    // Inside a batch the line is made where it is kept.
    std::string line;
    std::string& out = LogBatch::Active() ? Kept() : line;
    if (prefs_.GetLogTimestamp())
        out.append("[").append(CurrentStampText()).append("] ");
    out.append(decoratedNick).append(" ").append(text).append("\r\n");
    if (&out == &line)
        Put(line, false);
}

void Logger::Close()
{
    if (!IsOpen())
        return;
    // Added to kept_ directly and flushed at once, so even inside a batch it follows the lines
    // kept so far and is tried before the descriptor closes.
    kept_ += "Session closed at " + MomentText(Now()) + "\r\n";
    FlushKept(true);
    // Drops what a report logged during the flush, so a later session on this logger does not
    // begin with it.
    kept_ = std::string();
    ::close(fd_);
    fd_ = -1;
    FileName.clear();
    // What closing could not write is lost with the session.
    failing_ = false;
    held_.clear();
    heldBytes_ = 0;
    missed_ = 0;
    if (retry_)
        retry_->Stop();
}

void SetLogErrorReporter(std::function<void(const std::string& text)> reporter)
{
    // An empty function brings back the qWarning output.
    LogErrorReporter() = std::move(reporter);
}
