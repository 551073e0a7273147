#include "windows/frame/WindowBar.h"

#include "windows/frame/WindowBarSort.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

TWindowBar::TWindowBar(QWidget* parent) : QWidget(parent)
{
    group_.setExclusive(true);
    setFixedHeight(MySpeedButton::kHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TWindowBar::Insert(MySpeedButton* button, std::size_t position)
{
    position = std::min(position, buttons_.size());
    buttons_.insert(buttons_.begin() + static_cast<std::ptrdiff_t>(position), button);
    group_.addButton(button);
    // A button that goes with its window leaves the bar at once.
    connect(button, &QObject::destroyed, this, &TWindowBar::Forget);
    // Shown by the next layout, in its place.
    button->hide();
    show();
    RequestLayout();
}

void TWindowBar::Remove(MySpeedButton* button)
{
    const auto it = std::find(buttons_.begin(), buttons_.end(), button);
    if (!button || it == buttons_.end())
        return;
    buttons_.erase(it);
    group_.removeButton(button);
    disconnect(button, &QObject::destroyed, this, &TWindowBar::Forget);
    button->hide();
    // Later: the removal may come from inside one of the button's own signals.
    button->deleteLater();
    Forget(nullptr);
}

void TWindowBar::Forget(QObject* button)
{
    std::erase_if(buttons_, [button](const MySpeedButton* b) { return static_cast<const QObject*>(b) == button; });
    if (buttons_.empty())
        hide();
    RequestLayout();
}

const std::vector<MySpeedButton*>& TWindowBar::Buttons() const
{
    return buttons_;
}

void TWindowBar::SetOrder(const std::vector<MySpeedButton*>& buttons)
{
    std::vector<MySpeedButton*> order;
    for (MySpeedButton* button : buttons)
        if (Contains(button))
            order.push_back(button);
    if (order.size() == buttons_.size())
        buttons_ = std::move(order);
    RequestLayout();
}

bool TWindowBar::Contains(const MySpeedButton* button) const
{
    return button && std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end();
}

void TWindowBar::LayOutPending()
{
    if (!layoutPending_)
        return;
    layoutPending_ = false;
    PlaceButtons();
}

bool TWindowBar::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        LayOutPending();
    return QWidget::event(event);
}

void TWindowBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RequestLayout();
}

void TWindowBar::RequestLayout()
{
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void TWindowBar::PlaceButtons()
{
    const std::vector<MySpeedButton*> buttons = Buttons();
    buttonWidth_ = WindowButtonWidth(width(), static_cast<int>(buttons.size()));
    int x = 0;
    for (MySpeedButton* button : buttons) {
        button->setGeometry(x, 0, buttonWidth_, MySpeedButton::kHeight);
        button->setFixedSize(buttonWidth_, MySpeedButton::kHeight);
        if (button->isHidden())
            button->show();
        x += buttonWidth_;
    }
}
