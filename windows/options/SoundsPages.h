// The options pages "Sounds" (a file and a switch per event sound) and
// "Double click" (what a double-click does in four places).
#pragma once

#include "lists/SoundsMgr.h"
#include "settings/Prefs.h"

#include <QWidget>

#include <array>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFileEdit;

class TSoundsPage : public QWidget {
    Q_OBJECT

public:
    explicit TSoundsPage(QWidget* parent);

    // A box shows checked only for an active slot (enabled, with a file).
    void Fill(const TPrefs& prefs);
    // Every slot: the edit's file and the box.
    void Store(TPrefs& prefs) const;

    void SoundsClick(int slot);
    // Plays the edit's file now, whatever is saved.
    void SoundsPlayClick(int slot);

    std::array<QCheckBox*, kSoundSlotCount> Boxes{};
    std::array<TFileEdit*, kSoundSlotCount> Files{};
    std::array<QPushButton*, kSoundSlotCount> PlayButtons{};
};

// One place of the double-click page.
struct DblClickPlaceControls {
    // With the kind each button stands for; "Execute command" is kind 2.
    std::vector<std::pair<QAbstractButton*, int>> kinds;
    QRadioButton* callCommand = nullptr;
    QLineEdit* command = nullptr;
};

class TDoubleClickPage : public QWidget {
    Q_OBJECT

public:
    explicit TDoubleClickPage(QWidget* parent);

    // A stored kind without a button at its place checks none.
    void Fill(const TPrefs& prefs);
    // A place with no button checked keeps its kind; commands always go back.
    void Store(TPrefs& prefs) const;

    // The command edit is enabled exactly while "Execute command" is checked.
    void CallCmdClick(int place);

    std::array<DblClickPlaceControls, 4> Places{};
};
