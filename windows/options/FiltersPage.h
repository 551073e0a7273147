// The options page "Filters": the message filters as copies in a checked
// list, in the order they run, with a description of the chosen one.
#pragma once

#include "settings/Prefs.h"

#include <QWidget>

class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TFilter;

class TFiltersPage : public QWidget {
    Q_OBJECT

public:
    explicit TFiltersPage(QWidget* parent);

    void Fill(const TPrefs& prefs);
    // The filters in row order, each enabled by its check mark.
    void Store(TPrefs& prefs) const;

    void FiltersClick();
    void FiltersAddClick();
    void FiltersModClick();
    void FiltersDelClick();
    void FiltersUpClick();
    void FiltersDownClick();

    // The filter of a row.
    static TFilter* FilterOf(QTreeWidgetItem* row);
    QTreeWidgetItem* AddRow(std::unique_ptr<TFilter> filter);

    QTreeWidget* Filters;
    QTextEdit* FiltersShow;
    QPushButton* FiltersAdd;
    QPushButton* FiltersMod;
    QPushButton* FiltersDel;
    QPushButton* FiltersUp;
    QPushButton* FiltersDown;
};
