// A dialog's page inside a scroll area without a frame: the page keeps its
// size where there is room and scrolls where the screen is too small for it.
#pragma once

class QScrollArea;
class QStackedWidget;
class QWidget;

QScrollArea* ScrollablePage(QWidget* page, QWidget* parent);

// The same for a stack of pages, sized by the page shown alone, so that a
// page that fits never scrolls because another page is larger.
QScrollArea* ScrollablePages(QStackedWidget* pages, QWidget* parent);
