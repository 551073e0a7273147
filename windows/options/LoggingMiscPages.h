// The options pages "Logging" and "Miscellaneous".
#pragma once

#include "settings/Prefs.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TFileEdit;

class TLoggingPage : public QWidget {
    Q_OBJECT

public:
    explicit TLoggingPage(QWidget* parent);

    // Sets the controls only; no handler has to follow, since none of them depends on another.
    void Fill(const TPrefs& prefs);
    void Store(TPrefs& prefs) const;

    // A folder, exchanged with the preferences as bytes.
    TFileEdit* LogDirectory;
    QLineEdit* LogNameFormat;
    QCheckBox* LogTimestamp;
    QCheckBox* LogStripCodes;
    QCheckBox* LogChannels;
    QCheckBox* LogQueries;
    QCheckBox* LogServers;
};

class TMiscPage : public QWidget {
    Q_OBJECT

public:
    explicit TMiscPage(QWidget* parent);

    // Then the enabling handlers run.
    void Fill(const TPrefs& prefs);
    void Store(TPrefs& prefs) const;

    // Also runs for clicks on URLSave, as the file field needs both boxes checked.
    void URLCatcherEnableClick();
    void URLNewBrowserClick();
    void WhoOnJoinClick();
    // Serves all three radio buttons; it looks at their state, not at which one was clicked.
    void PagerChoiceClick();
    // Plays the file now in the pager's edit.
    void PagerSoundTestClick();

    QCheckBox* URLCatcherEnable;
    QCheckBox* URLSave;
    TFileEdit* URLFile;
    QCheckBox* URLNewBrowser;
    TFileEdit* URLBrowser;
    QCheckBox* WhoOnJoin;
    // Limited to the int range, so Fill caps larger stored numbers.
    QSpinBox* WhoOnJoinMaxUsers;
    QCheckBox* MiscRejoin;
    // The three choices are stored as 0, 1 and 2, in this order.
    QRadioButton* PagerNever;
    QRadioButton* PagerAlways;
    QRadioButton* PagerAway;
    TFileEdit* PagerSound;
    QPushButton* PagerSoundTest;
};
