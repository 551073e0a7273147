/*
 * Moves the frame to the system tray when it is minimised and back again, and draws attention to
 * it meanwhile. Changes of window state lead to AppMinimize or StopTrayIcon; a click on the icon
 * leads to AppRestore. The flags in state_ tie this together: RequestAttention sets the blinking
 * flag only while the tray flag is set, and Blink acts only when both are.
 */
#include "windows/frame/MainWin.h"

#include "settings/Prefs.h"
#include "windows/frame/AppIcons.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindowStateChangeEvent>

void TMainWin::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    const bool minimized = windowState() & Qt::WindowMinimized;
    // Compares old and new state so that only crossing into or out of minimised counts; a change
    // from normal to maximised does nothing here.
    if (minimized && !(old & Qt::WindowMinimized))
        AppMinimize();
    else if (!minimized && (old & Qt::WindowMinimized))
        StopTrayIcon();
}

void TMainWin::AppMinimize()
{
    if (!Preferences.GetMinimizeTray() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Built on first use and kept for later, owned by the frame.
    if (!trayIcon_) {
        trayIcon_ = new QSystemTrayIcon(VelkoIcon(), this);
        trayIcon_->setToolTip(QString::fromStdString(applicationName_));
        trayIcon_->setContextMenu(trayMenu_);
        connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Many trays send only Trigger for a double click.
            if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                AppRestore();
        });
    }
    // Set every time, because StopTrayIcon clears the blink phase without putting the normal icon
    // back.
    trayIcon_->setIcon(VelkoIcon());
    trayIcon_->show();
    // Only a shown icon may take the place of the frame; else it stays
    // minimised where the user can reach it.
    if (!trayIcon_->isVisible())
        return;
    state_.Set(MAINWIN_TRAY_SHOWN);
    hide();
}

void TMainWin::StopTrayIcon()
{
    if (state_.IsSet(MAINWIN_TRAY_SHOWN) && trayIcon_)
        trayIcon_->hide();
    // The blink flags go with the tray flag, so the next stay in the tray starts without blinking.
    // Calling this twice does no harm.
    state_.Clear(MAINWIN_TRAY_SHOWN | MAINWIN_BLINKING | MAINWIN_BLINK_PHASE);
}

void TMainWin::AppRestore()
{
    StopTrayIcon();
    showNormal();
    raise();
    activateWindow();
}

void TMainWin::RequestAttention()
{
    if (state_.IsSet(MAINWIN_TRAY_SHOWN)) {
        if (Preferences.GetRestoreOnPrivMsg())
            AppRestore();
        else
            state_.Set(MAINWIN_BLINKING);
    } else if (Preferences.GetFlashStatusBar()) {
        FlashApp();
    }
}

void TMainWin::FlashApp()
{
    // A duration of 0 keeps the alert going until the window is activated.
    QApplication::alert(this, 0);
}

// Swaps the icon once per call: the first call shows the blink icon and sets the phase, the second
// shows the normal icon and clears it.
void TMainWin::Blink()
{
    if (!state_.AllSet(MAINWIN_TRAY_SHOWN | MAINWIN_BLINKING) || !trayIcon_)
        return;
    if (state_.IsSet(MAINWIN_BLINK_PHASE)) {
        trayIcon_->setIcon(VelkoIcon());
        state_.Clear(MAINWIN_BLINK_PHASE);
    } else {
        trayIcon_->setIcon(VelkoBlinkIcon());
        state_.Set(MAINWIN_BLINK_PHASE);
    }
}
