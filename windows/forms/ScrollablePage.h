// A dialog's page inside a scroll area without a frame: the page keeps its
// size where there is room and scrolls where the screen is too small for it.
#pragma once

class QScrollArea;
class QWidget;

QScrollArea* ScrollablePage(QWidget* page, QWidget* parent);
