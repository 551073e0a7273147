// The pieces list windows and option pages are built of: a read-only report
// list of whole rows and a column of buttons beside it.
#pragma once

#include <QAbstractItemView>
#include <QSize>
#include <QStringList>

#include <initializer_list>

class QHBoxLayout;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

QTreeWidget* NewReportList(QWidget* parent, const QStringList& columns, QAbstractItemView::SelectionMode selection);

// Buttons made with these captions, stacked with room below them; none of
// them takes Enter from the window's default button.
QVBoxLayout* NewButtonColumn(QWidget* parent, std::initializer_list<std::pair<QPushButton**, QString>> buttons);

// Widens every column of the list to at least its heading and makes the
// window at least least and wide enough to show all columns side by side
// with room for a vertical scroll bar; the user may make it narrower again.
void SizeForColumns(QWidget& window, QTreeWidget& list, QSize least);

// The bottom row of a list window with its "Close" button at the right end.
QHBoxLayout* NewCloseRow(QWidget* parent, QPushButton*& close);
