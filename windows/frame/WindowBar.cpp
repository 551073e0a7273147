#include "windows/frame/WindowBar.h"

#include "windows/frame/WindowBarSort.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

TWindowBar::TWindowBar(QWidget* parent) : QWidget(parent)
{
    group_.setExclusive(true);
    setFixedHeight(MySpeedButton::HeightFor(font()));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

TWindowBar::~TWindowBar()
{
    for (MySpeedButton* button : buttons_)
        disconnect(button, &QObject::destroyed, this, &TWindowBar::Forget);
}

void TWindowBar::Insert(MySpeedButton* button, std::size_t position)
{
    position = std::min(position, buttons_.size());
    buttons_.insert(buttons_.begin() + static_cast<std::ptrdiff_t>(position), button);
    // With an id of its own a button joins the group without a search of the others.
    group_.addButton(button, nextId_++);
    MovedFrom(position);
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
    MovedFrom(0);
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
    MovedFrom(0);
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
    if (event->type() == QEvent::FontChange) {
        setFixedHeight(MySpeedButton::HeightFor(font()));
        MovedFrom(0);
        RequestLayout();
    }
    return QWidget::event(event);
}

void TWindowBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    MovedFrom(0);
    RequestLayout();
}

void TWindowBar::RequestLayout()
{
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void TWindowBar::MovedFrom(std::size_t position)
{
    firstMoved_ = std::min(firstMoved_, position);
}

void TWindowBar::PlaceButtons()
{
    const int width = WindowButtonWidth(this->width(), static_cast<int>(buttons_.size()));
    // At an unchanged width the buttons before the first that moved stay where they are.
    const std::size_t first = width == buttonWidth_ ? std::min(firstMoved_, buttons_.size()) : 0;
    buttonWidth_ = width;
    firstMoved_ = kNoneMoved;
    const int height = MySpeedButton::HeightFor(font());
    int x = static_cast<int>(first) * buttonWidth_;
    for (std::size_t i = first; i < buttons_.size(); ++i) {
        MySpeedButton* button = buttons_[i];
        button->setGeometry(x, 0, buttonWidth_, height);
        button->setFixedSize(buttonWidth_, height);
        if (button->isHidden())
            button->show();
        x += buttonWidth_;
    }
}
