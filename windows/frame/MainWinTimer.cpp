/*
 * Does the frame's periodic work: one timer tick blinks the tray icon, polls the notify lists,
 * flushes script output and redraws the clock. The time is read once per tick and shared by the
 * poll and the clock.
 */
#include "windows/frame/MainWin.h"

#include "session/ConnectionContext.h"
#include "session/SendQueue.h"
#include "settings/Prefs.h"
#include "windows/ScriptBridgeCalls.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/StatusPanels.h"

#include <QDateTime>

void TMainWin::TimerTimer()
{
    const std::time_t now = Now();
    Blink();
    PollNotify(now);
    RunScriptBridgeCall(InstalledScriptBridgeCalls().FlushScriptOutput);
    statusBar_->SetPanelText(4, QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("HH:mm:ss")));
    // Needed even when the clock text is unchanged, as the lag meter is read afresh at each paint.
    statusBar_->update();
}

void TMainWin::PollNotify(std::time_t now)
{
    // With an interval of 30 and a last poll at 1000, ticks up to 1029 return here and the one at
    // 1030 polls.
    if (now < lastNotifyPoll_ + static_cast<std::time_t>(Preferences.GetNotifyInterval()))
        return;
    for (TFrameChild* child : ChildOrder())
        if (auto* server = qobject_cast<TServerWin*>(child)) {
            ConnectionContext& connection = server->Connection();
            Preferences.GetNotify().SendIson(
                connection.Notify(), now, static_cast<std::time_t>(Preferences.GetNotifyInterval()),
                [&connection](const std::string& line) { return connection.Queue().QueueAutomatic(line); });
        }
    // One time stamp serves all servers, and it advances even when no server window is open.
    lastNotifyPoll_ = now;
}
