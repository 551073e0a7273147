#include "settings/LogBatch.h"

#include "settings/Logger.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace {

int depth = 0;

std::vector<Logger*>& Enlisted()
{
    static std::vector<Logger*> loggers;
    return loggers;
}

// Flushing withdraws each logger from the list.
void FlushAll()
{
    while (!Enlisted().empty())
        Enlisted().back()->Flush();
}

// A nested event loop (a modal dialog opened inside a batch) writes what
// was kept before it waits.
void FlushBeforeWaiting()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &FlushAll);
        connected = true;
    }
}

}  // namespace

LogBatch::LogBatch()
{
    ++depth;
    FlushBeforeWaiting();
}

LogBatch::~LogBatch()
{
    if (--depth == 0)
        FlushAll();
}

bool LogBatch::Active()
{
    return depth > 0;
}

void LogBatch::Enlist(Logger& logger)
{
    Enlisted().push_back(&logger);
}

void LogBatch::Withdraw(const Logger& logger)
{
    std::vector<Logger*>& loggers = Enlisted();
    loggers.erase(std::remove(loggers.begin(), loggers.end(), &logger), loggers.end());
}
