/*
 * Checks the confirmation box for opening a link. ConfirmOpen blocks until the box is closed, so
 * each test queues its action beforehand.
 */
#include "windows/view/LinkDesktopQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the confirmation once it shows; records the text it showed.
void AnswerWhenShown(QMessageBox::StandardButton answer, QString& shown)
{
    // A zero timer waits for an event loop, and the next one to run is the box's own. The text is
    // captured by reference and must outlive the call.
    QTimer::singleShot(0, [answer, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        box->button(answer)->click();
    });
}

}  // namespace

TEST(LinkDesktopQt, TheConfirmationShowsTheWholeLink)
{
    const QString link = QStringLiteral("irc://irc.example.org/%23velko?key=<b>not bold</b>&more=") + QString(300, QLatin1Char('x'));
    LinkDesktopQt desktop;
    QString shown;
    AnswerWhenShown(QMessageBox::No, shown);
    EXPECT_FALSE(desktop.ConfirmOpen(link));
    EXPECT_TRUE(shown.contains(link));

    AnswerWhenShown(QMessageBox::Yes, shown);
    EXPECT_TRUE(desktop.ConfirmOpen(link));
}

TEST(LinkDesktopQt, AWindowClosedWhileAskingTakesTheBoxAlong)
{
    auto* window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    // The window goes while the box is open; the question must then end as a refusal.
    QTimer::singleShot(0, [window] { delete window; });
    LinkDesktopQt desktop;
    EXPECT_FALSE(desktop.ConfirmOpen(QStringLiteral("irc://irc.example.org/")));
}
