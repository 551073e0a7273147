/*
 * Sits in Qt's message chain and turns the platform plugin's warning of a lost display into one
 * call of a stored handler. Each message goes to the earlier output first, so the warning is
 * already written when the handler runs.
 */
#include "windows/frame/DisplayLoss.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <cstdio>
#include <utility>

namespace {

// What the platform plugins say before they end the process.
constexpr const char* kLossWarnings[] = {"The X11 connection broke", "The Wayland connection broke"};

std::function<void()>& LossHandler()
{
    static std::function<void()> handler;
    return handler;
}

QtMessageHandler previousHandler = nullptr;
bool installed = false;

bool IsLossWarning(QtMsgType type, const QString& message)
{
    if (type != QtWarningMsg)
        return false;
    for (const char* warning : kLossWarnings)
        if (message.startsWith(QLatin1String(warning)))
            return true;
    return false;
}

void WatchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    const QCoreApplication* application = QCoreApplication::instance();
    // Tested before the handler is taken out, so that a warning from another thread does not use
    // it up.
    if (!IsLossWarning(type, message) || !application || QThread::currentThread() != application->thread())
        return;
    // Once: what it does may warn again.
    if (const std::function<void()> handler = std::exchange(LossHandler(), nullptr))
        handler();
}

}  // namespace

void OnDisplayLost(std::function<void()> handler)
{
    LossHandler() = std::move(handler);
    if (!installed) {
        // Done a single time: a second install would return WatchMessages itself as the previous
        // handler, and it would then call itself without end.
        previousHandler = qInstallMessageHandler(WatchMessages);
        installed = true;
    }
}
