/*
 * Keeps the window buttons in bar order and sets them side by side from the left edge. Changes to
 * the list or the width end in PlaceButtons, which works on the buttons that still exist. A resize
 * moves nothing here and only emits Resized.
 */
#include "windows/WindowBar.h"

#include <algorithm>

TWindowBar::TWindowBar(QWidget* parent) : QWidget(parent)
{
    group_.setExclusive(true);
    setFixedHeight(MySpeedButton::kHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TWindowBar::Append(MySpeedButton* button)
{
    buttons_.emplace_back(button);
    group_.addButton(button);
    button->show();
    PlaceButtons();
}

void TWindowBar::Remove(MySpeedButton* button)
{
    const auto it = std::find(buttons_.begin(), buttons_.end(), button);
    if (it == buttons_.end())
        return;
    buttons_.erase(it);
    group_.removeButton(button);
    button->hide();
    PlaceButtons();
}

std::vector<MySpeedButton*> TWindowBar::Buttons() const
{
    std::vector<MySpeedButton*> list;
    // A destroyed button leaves a null entry behind; skipping it lets the next placing close the
    // gap.
    for (const QPointer<MySpeedButton>& button : buttons_)
        if (button)
            list.push_back(button);
    return list;
}

void TWindowBar::SetOrder(const std::vector<MySpeedButton*>& buttons)
{
    // The button group is not touched, so the list must hold the same buttons as before.
    buttons_.assign(buttons.begin(), buttons.end());
    PlaceButtons();
}

bool TWindowBar::Contains(const MySpeedButton* button) const
{
    // The null test is needed because the entry of a destroyed button would compare equal to null.
    return button && std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end();
}

void TWindowBar::SetButtonWidth(int width)
{
    buttonWidth_ = width;
    PlaceButtons();
}

void TWindowBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit Resized();
}

void TWindowBar::PlaceButtons()
{
    int x = 0;
    for (MySpeedButton* button : Buttons()) {
        button->setFixedSize(buttonWidth_, MySpeedButton::kHeight);
        button->move(x, 0);
        // At a width of 120, three buttons start at 0, 120 and 240.
        x += buttonWidth_;
    }
}
