/*
 * Wraps event delivery so that a std::exception thrown by a handler ends in a message box instead
 * of unwinding through the event loop.
 */
#include "windows/frame/VelkoApplication.h"

#include "settings/VersionInfo.h"
#include "windows/frame/ChildFrames.h"

#include <QMessageBox>

#include <string_view>

namespace {

constexpr std::string_view kFatalSocketError = "Buffer::Resize() - out of memory!";

}  // namespace

bool VelkoApplication::quitAsked_ = false;

VelkoApplication::VelkoApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QString::fromStdString(TheVersionInfo().GetProductName()));
    setQuitOnLastWindowClosed(false);
    UseCheapChildFrames();
}

bool VelkoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        // Compares the text, not the pointer, so the constant must match the thrown message
        // exactly. The exit comes after the user has closed the box.
        if (error.what() == kFatalSocketError)
            QCoreApplication::exit(0);
    }
    return false;
}

void VelkoApplication::ShowException(const std::exception& error)
{
    QMessageBox::critical(nullptr, applicationName(), QString::fromLocal8Bit(error.what()));
}

void VelkoApplication::Quit()
{
    // QCoreApplication::quit has no effect on a loop not yet started, so the flag carries the
    // request to exec. Nothing clears it again.
    quitAsked_ = true;
    QCoreApplication::quit();
}

int VelkoApplication::exec()
{
    return quitAsked_ ? 0 : QApplication::exec();
}
