// The options pages "Aliases" and "Scripts": copies of the records in
// lists kept in alphabetical order (by name, by file).
#pragma once

#include "settings/Prefs.h"

#include <QWidget>

#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAlias;
class TScript;

class TAliasesPage : public QWidget {
    Q_OBJECT

public:
    explicit TAliasesPage(QWidget* parent);

    void Fill(const TPrefs& prefs);
    // The aliases in the list's order, the index rebuilt.
    void Store(TPrefs& prefs) const;

    void AliasesClick();
    void AliasesAddClick();
    void AliasesEditClick();
    void AliasesRemoveClick();

    static TAlias* AliasOf(QTreeWidgetItem* row);
    QTreeWidgetItem* AddRow(std::unique_ptr<TAlias> alias);

    QTreeWidget* Aliases;
    QPushButton* AliasesAdd;
    QPushButton* AliasesEdit;
    QPushButton* AliasesRemove;
};

class TScriptsPage : public QWidget {
    Q_OBJECT

public:
    explicit TScriptsPage(QWidget* parent);

    void Fill(const TPrefs& prefs);
    // The scripts in the list's order, each enabled by its check mark.
    void Store(TPrefs& prefs) const;

    void ScriptsClick();
    // Asks for a ".vphp" file and lists it, enabled.
    void ScriptsAddClick();
    void AddScript(const std::string& file);
    void ScriptsRemoveClick();

    static TScript* ScriptOf(QTreeWidgetItem* row);

    QTreeWidget* Scripts;
    QPushButton* ScriptsAdd;
    QPushButton* ScriptsRemove;
};
