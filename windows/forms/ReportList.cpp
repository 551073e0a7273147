#include "windows/forms/ReportList.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QTreeWidget* NewReportList(QWidget* parent, const QStringList& columns, QAbstractItemView::SelectionMode selection)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(selection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

QVBoxLayout* NewButtonColumn(QWidget* parent, std::initializer_list<std::pair<QPushButton**, QString>> buttons)
{
    auto* column = new QVBoxLayout;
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
    close->setAutoDefault(false);
    row->addWidget(close);
    return row;
}
