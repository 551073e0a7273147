#include "windows/view/LinkDesktopQt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>

bool LinkDesktopQt::ConfirmOpen(const QString& link)
{
    // The window under the box may close while it asks, taking the box along.
    const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, QStringLiteral("Open link"),
                                                      QStringLiteral("Do you want to open this link?\n\n") + link,
                                                      QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    const int answer = box->exec();
    const bool yes = box && answer == QMessageBox::Yes;
    delete box.data();
    return yes;
}

void LinkDesktopQt::OpenWithDesktop(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
