/*
 * Watches a widget through an event filter and sends its tooltip on as a status tip event. The
 * filter is a child of the widget it watches, so it goes away with it.
 */
#include "windows/conversation/StatusHint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStatusTipEvent>
#include <QWidget>

namespace {

class ToolTipMirror : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTipChange)
            Show(*static_cast<QWidget*>(watched), static_cast<QWidget*>(watched)->toolTip());
        else if (event->type() == QEvent::Leave)
            Show(*static_cast<QWidget*>(watched), QString());
        // The event is only observed; the widget still handles it.
        return false;
    }

private:
    void Show(QWidget& widget, const QString& tip)
    {
        // Skips a tip equal to the last one sent, such as the empty one on a second leave.
        if (tip == shown_)
            return;
        shown_ = tip;
        QStatusTipEvent status(tip);
        QCoreApplication::sendEvent(&widget, &status);
    }

    QString shown_;
};

}  // namespace

void MirrorToolTipInStatusBar(QWidget& widget)
{
    widget.installEventFilter(new ToolTipMirror(&widget));
}
