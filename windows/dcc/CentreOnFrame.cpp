/*
 * Centres a dialog by outer geometry, borders included: frame left 100, widths 800 and 600, give
 * left 200.
 */
#include "windows/dcc/CentreOnFrame.h"

#include <QWidget>

void CentreOnFrame(QWidget& dialog, const QWidget* frame)
{
    if (!frame)
        return;
    const QRect area = frame->frameGeometry();
    const QSize size = dialog.frameGeometry().size();
    dialog.move(area.left() + HalfDown(area.width() - size.width()), area.top() + HalfDown(area.height() - size.height()));
}
