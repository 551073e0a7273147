/*
 * Asks before a link is opened, hands it to the desktop and passes failures to whoever is
 * listening. Listeners form a stack through innermostReport: each new report remembers the one
 * before it and puts it back when destroyed. That pointer is shared by the whole program and has
 * no lock.
 */
#include "windows/view/LinkDesktopQt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>

namespace {

LinkFailureReport* innermostReport = nullptr;

// The desktop's opener tells no reason; the usual one is a missing xdg-open.
QString DesktopFailureReason()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return QStringLiteral("xdg-open is not installed");
    return QStringLiteral("the desktop has no program for it");
}

}  // namespace

LinkDesktopQt::LinkDesktopQt(Opener opener) : opener_(std::move(opener))
{
    if (!opener_)
        opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool LinkDesktopQt::ConfirmOpen(const QString& link)
{
    // The window under the box may close while it asks, taking the box along.
    const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, QStringLiteral("Open link"),
                                                      QStringLiteral("Do you want to open this link?\n\n") + link,
                                                      QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // Plain text shows any markup in the link literally instead of rendering it.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    const int answer = box->exec();
    // box is null if its parent window was destroyed during exec; that counts as No, and the
    // delete below then does nothing.
    const bool yes = box && answer == QMessageBox::Yes;
    delete box.data();
    return yes;
}

void LinkDesktopQt::OpenWithDesktop(const QUrl& url)
{
    if (!opener_(url))
        OpenFailed(url.toString(), DesktopFailureReason());
}

void LinkDesktopQt::OpenFailed(const QString& link, const QString& reason)
{
    LinkFailureReport::Tell(QStringLiteral("Cannot open %1: %2").arg(link, reason));
}

LinkFailureReport::LinkFailureReport(Report report) : report_(std::move(report)), outer_(innermostReport)
{
    innermostReport = this;
}

// Reports must end in the reverse order of their creation, as local objects do, or this would
// restore the wrong one.
LinkFailureReport::~LinkFailureReport()
{
    innermostReport = outer_;
}

void LinkFailureReport::Tell(const QString& line)
{
    if (innermostReport && innermostReport->report_)
        innermostReport->report_(line);
    else
        qWarning("%s", qPrintable(line));
}
