// Small helpers the options pages share to build and read their controls.
#pragma once

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <cstdint>
#include <initializer_list>
#include <vector>

inline QCheckBox* AddCheckBox(QBoxLayout* layout, QWidget* parent, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    layout->addWidget(box);
    return box;
}

inline QRadioButton* AddRadio(QBoxLayout* layout, QWidget* parent, const QString& caption)
{
    auto* button = new QRadioButton(caption, parent);
    layout->addWidget(button);
    return button;
}

// A label above (or beside) a control, with its mnemonic going to it.
inline QLabel* BuddyLabel(QWidget* parent, const QString& caption, QWidget* buddy)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// Checks the button of a value; a value without a button checks none.
inline void CheckValue(const std::vector<std::pair<QAbstractButton*, int>>& buttons, int value)
{
    for (const auto& [button, buttonValue] : buttons) {
        button->setAutoExclusive(false);
        button->setChecked(buttonValue == value);
        button->setAutoExclusive(true);
    }
}

// The combo shows the item of a stored position; one past its items shows
// none and is kept on storing.
inline void ShowPosition(QComboBox* combo, int value)
{
    combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

template <typename Field>
void StorePosition(const QComboBox* combo, Field& field)
{
    if (combo->currentIndex() >= 0)
        field = static_cast<Field>(combo->currentIndex());
}
