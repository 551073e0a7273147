// The application object: the product name, no quitting when the last
// window closes, and exceptions that leave an event handler shown to the
// user. The socket layer's out-of-memory error then ends the program; after
// any other the loop goes on.
#pragma once

#include <QApplication>

#include <exception>

class VelkoApplication : public QApplication {
    Q_OBJECT

public:
    VelkoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The message box of an exception; also used for one leaving start-up.
    static void ShowException(const std::exception& error);

    // Ends the event loop, or the one about to run: a quit asked for in a
    // nested loop before it (a script's dialog as the frame is first
    // shown, an exit signal meanwhile) is not lost.
    static void Quit();
    // QApplication::exec, which it hides; at once 0 after Quit.
    static int exec();

private:
    static bool quitAsked_;
};
