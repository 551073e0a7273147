// A stretch of work (one pass over received lines, one burst of prints)
// whose log lines go out together: while a batch lives, loggers keep what
// they are given, and the outermost batch writes it all as it ends.
#pragma once

class Logger;

class LogBatch {
public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;

    static bool Active();
    // A logger with lines kept; it is written as the batch ends.
    static void Enlist(Logger& logger);
    // A logger that wrote its lines itself (closed, destroyed).
    static void Withdraw(const Logger& logger);
};
