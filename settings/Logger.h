// One conversation log file, opened for appending: a line at the start and
// the end of each session and one line per message. Inside a LogBatch the
// lines are kept and written together as the batch ends.
//
// A write that fails (a full disk) takes back what it wrote of a line and is
// reported; the log stays open and holds the lines it cannot write, the
// last kHeldLines of them in kHeldBytes at most, and tries again after a
// pause. Once that works it writes how many lines fell out of the hold, when
// any did, then the held lines in order, and reports that it writes again.
// A file that cannot be opened is reported too.
#pragma once

#include "irc/IrcEvent.h"
#include "platform/SingleShotTimer.h"

#include <QDateTime>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TPrefs;

using LogClock = std::function<QDateTime()>;

class Logger {
public:
    // Reads the logging switches, the logs folder and the name pattern from
    // prefs; an empty clock is the system clock, no retry timer a QTimer.
    explicit Logger(const TPrefs& prefs, LogClock clock = {}, std::unique_ptr<SingleShotTimer> retryTimer = nullptr);
    Logger();  // the global preferences and the system clock
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The file LogFileName names inside the logs folder.
    void Open(std::string_view serverName, std::string_view target);
    // Nothing when already open; a file that cannot be opened leaves the
    // logger closed, with FileName set, and is reported.
    void OpenPath(std::string_view path);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& GetFileName() const { return FileName; }

    // The text and CR LF.
    void WriteRaw(std::string_view text);
    // The nick decorated for the kind; an absent nick gives the kind's label.
    void WriteLine(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind);
    // The same, with stripped being text without its formatting codes
    // (StripFormatting), so that the log need not strip it again.
    void WriteLine(std::optional<std::string_view> nick, std::string_view text, std::string_view stripped,
                   TIRCEvent kind);
    // A nick column that is already decorated.
    void WriteDecoratedLine(std::string_view decoratedNick, std::string_view text);
    void Close();
    // Writes the lines kept for a batch.
    void Flush();

    // How long a log that failed waits before it tries again.
    static constexpr int kRetryPauseMs = 1000;
    // What it holds while it cannot write: the newest lines, this many at
    // most and in this many bytes at most.
    static constexpr std::size_t kHeldLines = 1000;
    static constexpr std::size_t kHeldBytes = 1 << 20;

private:
    QDateTime Now() const;
    // Inside a batch: the lines kept for it, with this log enlisted.
    std::string& Kept();
    // The stamp when the settings ask for one, the nick column and the text.
    void WriteMessage(std::string_view decoratedNick, std::string_view text);
    void FlushKept(bool closing);
    // Writes whole lines. While failing it holds them; closing tries at
    // once, and reports no recovery.
    void Put(std::string_view lines, bool closing);
    void Hold(std::string_view lines);
    // The note of what fell out of the hold, then the held lines.
    void WriteHeld(bool closing);
    // After a write that put out `written` bytes of out: takes back the part
    // of a line at the file's end; the length of the whole lines written.
    std::size_t KeepWholeLines(std::string_view out, std::size_t written);
    void StartRetry();
    // The time stamp of a line, formatted once a second.
    const std::string& StampText(const QDateTime& moment);
    const std::string& CurrentStampText();

    const TPrefs& prefs_;
    LogClock clock_;
    std::string FileName;
    int fd_ = -1;
    std::string kept_;
    bool enlisted_ = false;
    bool failing_ = false;
    std::deque<std::string> held_;  // whole lines with their CR LF, oldest first
    std::size_t heldBytes_ = 0;
    std::size_t missed_ = 0;  // lines that fell out of the hold since the failure
    std::unique_ptr<SingleShotTimer> retry_;  // made at the first failure unless given
    qint64 stampSecond_ = 0;
    bool stampValid_ = false;
    std::string stampText_;
};

// Where the logs report (the program shows an Error line): "Cannot open the
// log <file>: <reason>", "Cannot write the log <file>: <reason>" once until
// that log writes again, and "Writing the log <file> again", followed by
// ": <n> lines missed" when lines fell out of the hold. Without a reporter
// it is a warning on the standard error.
void SetLogErrorReporter(std::function<void(const std::string& text)> reporter);
