// The options pages "DCC" (the listening ports), "Send" (downloads folder,
// answers to file offers, the DCC file filters) and "Chat".
#pragma once

#include "settings/Prefs.h"

#include <QWidget>

#include <memory>

class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TFileEdit;
class TFileFilter;

class TDCCPage : public QWidget {
    Q_OBJECT

public:
    explicit TDCCPage(QWidget* parent);

    void Fill(const TPrefs& prefs);
    // The smaller port always goes to PortRangeFrom.
    void Store(TPrefs& prefs) const;

    void DCCBindRangeClick();

    QRadioButton* DCCBindAny;
    QRadioButton* DCCBindRange;
    QSpinBox* DCCBindFrom;
    QSpinBox* DCCBindTo;
};

class TDCCSendPage : public QWidget {
    Q_OBJECT

public:
    explicit TDCCSendPage(QWidget* parent);

    void Fill(const TPrefs& prefs);
    void Store(TPrefs& prefs) const;

    // The if-exists buttons are enabled only while "Auto accept" is chosen.
    void DCCSendAcceptClick();
    void DCCSendFiltersClick();
    void DCCSendAddClick();
    void DCCSendEditClick();
    void DCCSendDelClick();

    static TFileFilter* FileFilterOf(QTreeWidgetItem* row);
    QTreeWidgetItem* AddRow(std::unique_ptr<TFileFilter> filter);

    TFileEdit* DCCSendDir;
    QRadioButton* DCCSendAsk;
    QRadioButton* DCCSendAccept;
    QRadioButton* DCCSendIgnore;
    QRadioButton* DCCSendAsk2;
    QRadioButton* DCCSendOverwrite;
    QRadioButton* DCCSendResume;
    QTreeWidget* DCCSendFilters;
    QPushButton* DCCSendAdd;
    QPushButton* DCCSendEdit;
    QPushButton* DCCSendDel;
};

class TDCCChatPage : public QWidget {
    Q_OBJECT

public:
    explicit TDCCChatPage(QWidget* parent);

    void Fill(const TPrefs& prefs);
    void Store(TPrefs& prefs) const;

    QRadioButton* DCCChatAsk;
    QRadioButton* DCCChatAccept;
    QRadioButton* DCCChatIgnore;
};
