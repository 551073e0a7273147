// The options pages "Appearance" and "Fonts".
#pragma once

#include "settings/Prefs.h"

#include <QString>
#include <QWidget>

#include <array>
#include <string_view>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

class TAppearancePage : public QWidget {
    Q_OBJECT

public:
    explicit TAppearancePage(QWidget* parent);

    void Fill(const TPrefs& prefs);
    void Store(TPrefs& prefs) const;

    QCheckBox* ConfirmQuit;
    QCheckBox* MinimizeTray;
    QCheckBox* RestoreOnPrivMsg;
    QCheckBox* ShowModes;
    QCheckBox* ShowTimestamp;
    QCheckBox* AdaptiveNick;
    QCheckBox* StripColors;
    QCheckBox* UseLagMeter;
    QCheckBox* FlashStatusBar;
    QComboBox* SortNickList;
    QComboBox* SortTabBar;
};

// A font field's text: the family, "/" and the size in points.
QString FontFieldText(const FontSetting& font);
// The family before the first "/" and the decimal size after it; 11 when
// the size is not a number.
FontSetting FontFromField(std::string_view text);

enum FontField : int {
    FontFieldStatus,
    FontFieldChannel,
    FontFieldQuery,
    FontFieldNicklist,
    FontFieldTopic,
    FontFieldInput
};

class TFontsPage : public QWidget {
    Q_OBJECT

public:
    explicit TFontsPage(QWidget* parent);

    void Fill(const TPrefs& prefs);
    // Only family and size go back.
    void Store(TPrefs& prefs) const;

    // The font dialog for field i, starting at the field's font.
    void FontStatusButtonClick(int field);
    // What the font dialog gave back.
    void TakeChosenFont(int field, const QFont& font);

    std::array<QLineEdit*, 6> Fields{};
    std::array<QToolButton*, 6> Buttons{};
};
