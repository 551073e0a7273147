/*
 * Makes the widgets of list windows and sizes such a window to its list. The factory functions
 * give their widgets the parent passed in and return a list or a layout that the caller still has
 * to place. SizeForColumns comes last, when the columns have their contents and the window its
 * layout, since it measures both.
 */
#include "windows/forms/ReportList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

QTreeWidget* NewReportList(QWidget* parent, const QStringList& columns, QAbstractItemView::SelectionMode selection)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    // The rows are flat, so no space is kept for expand arrows at their left.
    list->setRootIsDecorated(false);
    list->setSelectionMode(selection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

QVBoxLayout* NewButtonColumn(QWidget* parent, std::initializer_list<std::pair<QPushButton**, QString>> buttons)
{
    auto* column = new QVBoxLayout;
    // Each entry points to the caller's own button pointer, which is filled in here.
    for (const auto& [button, caption] : buttons) {
        *button = new QPushButton(caption, parent);
        (*button)->setAutoDefault(false);
        column->addWidget(*button);
    }
    column->addStretch(1);
    return column;
}

QHBoxLayout* NewCloseRow(QWidget* parent, QPushButton*& close)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    close = new QPushButton(QStringLiteral("Close"), parent);
    // Buttons in a dialog are auto-default unless told otherwise, and would take Enter while
    // focused.
    close->setAutoDefault(false);
    row->addWidget(close);
    return row;
}

void SizeForColumns(QWidget& window, QTreeWidget& list, QSize least)
{
    QHeaderView* header = list.header();
    int columns = 0;
    for (int i = 0; i < header->count(); ++i) {
        // A column already wider than its heading keeps its width: 120 against 80 stays 120, 50
        // against 80 becomes 80.
        const int width = std::max(list.columnWidth(i), header->sectionSizeHint(i));
        list.setColumnWidth(i, width);
        columns += width;
    }
    const int bar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list.verticalScrollBar());
    // The window's layout works out the rest around a list of that width.
    const int former = list.minimumWidth();
    // With columns of 300 in all, a frame of 1 and a scroll bar of 16, the list needs 300 + 2 + 16
    // = 318.
    list.setMinimumWidth(columns + 2 * list.frameWidth() + bar);
    // The layout has to take in the new minimum width before minimumSizeHint is asked below.
    if (QLayout* layout = window.layout())
        layout->activate();
    window.resize(window.minimumSizeHint().expandedTo(least));
    // The raised minimum served only for measuring; left in place it would stop the user from
    // narrowing the window.
    list.setMinimumWidth(former);
}
