// A window inside the main frame: a server, channel or query window, the DCC
// transfers window or the scripting console. The frame wraps each one in an
// MDI sub-window and asks it what kind it is and which connection it has.
#pragma once

// moc cannot read the concepts this header uses; it needs none of it.
#ifndef Q_MOC_RUN
#include "session/seams/ScriptEvents.h"
#endif

#include <QWidget>

class TServerWin;

// The kind a window-bar button is added with.
enum class WindowBarKind : int { Server = 0, Channel = 1, Query = 2, DCCTransfers = 3, ScriptingConsole = 4 };

class TFrameChild : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual WindowBarKind BarKind() const = 0;
    // The connection's server window: itself for a server window; null for
    // a window without a connection.
    virtual TServerWin* ServerWindow() const { return nullptr; }
    // The window as scripts see it; none for windows they do not know.
    virtual ScriptWindow ScriptTarget() const { return {}; }
    // The frame activated the window.
    virtual void FormActivate() {}
    // The preferences changed (the options dialog's OK).
    virtual void ApplySettings() {}
};
