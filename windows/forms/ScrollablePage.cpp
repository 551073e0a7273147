#include "windows/forms/ScrollablePage.h"

#include <QScrollArea>

QScrollArea* ScrollablePage(QWidget* page, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    // The page's own colour shows through, as it did without the area.
    area->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    return area;
}
