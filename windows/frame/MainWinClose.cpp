/*
 * Closes the frame: Exit and the two CloseWithout calls lead to closeEvent, which asks
 * FormCloseQuery and, unless refused, stores the placement and quits the application. Exit queues
 * its work, so the menu handler that called it returns first. askOnClose_ carries the choice to
 * closeEvent, which takes no such argument.
 */
#include "windows/frame/MainWin.h"

#include "settings/Prefs.h"
#include "windows/forms/FormStorage.h"
#include "windows/frame/VelkoApplication.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

namespace {

constexpr std::string_view kFormName = "MainWin";

}  // namespace

bool TMainWin::FormCloseQuery(bool ask)
{
    if (ask && Preferences.GetConfirmQuit()) {
        // The question runs its own event loop, in which the frame may be deleted; self is then
        // null and no member may be touched.
        const QPointer<TMainWin> self(this);
        const QMessageBox::StandardButton answer =
            QMessageBox::question(this, QStringLiteral("Quit confirmation"), QStringLiteral("Do you really want to quit?"),
                                  QMessageBox::Yes | QMessageBox::No);
        if (!self || answer != QMessageBox::Yes)
            return false;
    }
    // Read after the question: its loop may have opened or closed children.
    bool anyMaximized = false;
    for (const QMdiSubWindow* sub : mdiArea_->subWindowList())
        anyMaximized = anyMaximized || sub->isMaximized();
    // One maximised child is enough to set the preference; it is saved only on a change.
    if (anyMaximized != Preferences.GetMaximizedChildren()) {
        Preferences.SetMaximizedChildren(anyMaximized);
        Preferences.Save();
    }
    return true;
}

void TMainWin::Exit(bool ask)
{
    QMetaObject::invokeMethod(
        this,
        [this, ask] {
            if (!ask) {
                CloseWithoutAsking();
                return;
            }
            close();
        },
        Qt::QueuedConnection);
}

void TMainWin::CloseWithoutAsking()
{
    // close() delivers closeEvent before it returns, so the flag can be put back at once.
    askOnClose_ = false;
    close();
    askOnClose_ = true;
}

void TMainWin::CloseWithoutTheDisplay()
{
    // Without its native window the frame keeps its title to itself: a
    // maximised child resets it as it goes.
    destroy();
    CloseWithoutAsking();
}

void TMainWin::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery(askOnClose_)) {
        event->ignore();
        return;
    }
    SaveFormPlacement(*this, kFormName);
    event->accept();
    VelkoApplication::Quit();
}
