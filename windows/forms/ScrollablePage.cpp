#include "windows/forms/ScrollablePage.h"

#include <QScrollArea>
#include <QStackedWidget>

namespace {

// A stacked layout leaves pages of the Ignored policy out of its size.
void SizeByShownPage(QStackedWidget& pages)
{
    for (int i = 0; i < pages.count(); ++i) {
        const QSizePolicy::Policy policy = i == pages.currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        pages.widget(i)->setSizePolicy(policy, policy);
    }
}

}  // namespace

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

QScrollArea* ScrollablePages(QStackedWidget* pages, QWidget* parent)
{
    SizeByShownPage(*pages);
    QObject::connect(pages, &QStackedWidget::currentChanged, pages, [pages] { SizeByShownPage(*pages); });
    return ScrollablePage(pages, parent);
}
