/*
 * Holds the buttons in a list and gathers changes into one deferred layout. Each change lowers
 * firstMoved_ to the earliest position affected where places may shift, and asks RequestLayout to
 * arm a single-shot timer. LayOutPending, run by the timer or called directly, lets PlaceButtons
 * compute the grid and move the buttons from that position on. A button destroyed elsewhere
 * reports through its destroyed signal to Forget, so the list keeps no dangling pointer.
 */
#include "windows/frame/WindowBar.h"

#include "windows/frame/WindowBarCaptions.h"
#include "windows/frame/WindowBarSort.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

TWindowBar::TWindowBar(QWidget* parent) : QWidget(parent)
{
    group_.setExclusive(true);
    deferredLayout_.setSingleShot(true);
    connect(&deferredLayout_, &QTimer::timeout, this, &TWindowBar::LayOutPending);
    setFixedHeight(MySpeedButton::HeightFor(font()));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

TWindowBar::~TWindowBar()
{
    // Child buttons are deleted by the QWidget base, after this class's members are gone; a
    // destroyed signal reaching Forget then would touch a dead list.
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
    connect(button, &MySpeedButton::CaptionChanged, this, &TWindowBar::RequestLayout);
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
    // Without this the deferred deletion would call Forget a second time.
    disconnect(button, &QObject::destroyed, this, &TWindowBar::Forget);
    disconnect(button, &MySpeedButton::CaptionChanged, this, &TWindowBar::RequestLayout);
    button->hide();
    // Later: the removal may come from inside one of the button's own signals.
    button->deleteLater();
    // The button is already out of the list, so null matches nothing; the call is for hiding an
    // empty bar and asking for a layout.
    Forget(nullptr);
}

void TWindowBar::Forget(QObject* button)
{
    MovedFrom(0);
    // The button is being destroyed and may be compared by address but not used as a
    // MySpeedButton.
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
    // Buttons not on the bar were filtered out above; a result of another length than the bar's
    // list is dropped.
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
    // Cleared before placing, so that a change arriving during the layout can ask for another one.
    layoutPending_ = false;
    deferredLayout_.stop();
    PlaceButtons();
    sinceLayout_.start();
}

bool TWindowBar::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        MovedFrom(0);
        RequestLayout();
    }
    return QWidget::event(event);
}

void TWindowBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bar's own growth to its rows moves nothing.
    if (event->size().width() == event->oldSize().width())
        return;
    MovedFrom(0);
    RequestLayout();
}

void TWindowBar::RequestLayout()
{
    if (layoutPending_)
        return;
    layoutPending_ = true;
    // Before the first layout the wait is 0. Later, a request 20 ms after a layout waits 30 ms,
    // and one 200 ms after waits 0.
    const qint64 since = sinceLayout_.isValid() ? sinceLayout_.elapsed() : kLayoutInterval;
    deferredLayout_.start(static_cast<int>(std::max<qint64>(0, kLayoutInterval - since)));
}

void TWindowBar::MovedFrom(std::size_t position)
{
    firstMoved_ = std::min(firstMoved_, position);
}

int TWindowBar::SetEndsThatTellApart()
{
    std::vector<QString> captions;
    captions.reserve(buttons_.size());
    for (const MySpeedButton* button : buttons_)
        captions.push_back(button->DisplayedCaption());
    const std::vector<KeptEnds> ends = EndsThatTellApart(captions);
    int width = 0;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // ends runs parallel to buttons_, as the captions were gathered in bar order.
        buttons_[i]->SetEndsThatTellApart(ends[i]);
        width = std::max(width, buttons_[i]->WidthToTellApart());
    }
    return width;
}

void TWindowBar::PlaceButtons()
{
    const int count = static_cast<int>(buttons_.size());
    const WindowBarGrid grid = WindowBarGridFor(this->width(), count, MySpeedButton::ReadableWidthFor(font()),
                                                SetEndsThatTellApart(), kMaxRows, kMaxRowsApart);
    const int width = grid.buttonWidth;
    // A bar narrower than one button still gets one per row, which keeps the divisions below
    // valid.
    const int perRow = std::max(1, this->width() / width);
    // At an unchanged width the buttons before the first that moved stay where they are.
    const bool samePlaces = width == buttonWidth_ && perRow == perRow_;
    // firstMoved_ may be kNoneMoved, as after a mere caption change; capped to the size, it makes
    // the loop place nothing. A new width or row length shifts all places, so it starts at 0.
    const std::size_t first = samePlaces ? std::min(firstMoved_, buttons_.size()) : 0;
    buttonWidth_ = width;
    perRow_ = perRow;
    firstMoved_ = kNoneMoved;
    const int height = MySpeedButton::HeightFor(font());
    // Rounded up: 23 buttons at 10 per row take 3 rows. An empty bar keeps one row; past
    // grid.maxRows buttons are still placed, but below the bar's edge.
    const int rows = std::clamp((count + perRow - 1) / perRow, 1, grid.maxRows);
    if (this->height() != rows * height)
        setFixedHeight(rows * height);
    for (std::size_t i = first; i < buttons_.size(); ++i) {
        MySpeedButton* button = buttons_[i];
        const int index = static_cast<int>(i);
        // With 10 per row, index 12 lands in the third column of the second row.
        button->setGeometry(index % perRow * width, index / perRow * height, width, height);
        button->setFixedSize(width, height);
        // Shown after it has its place, so a new button doesn't flash at the old one. isHidden
        // stays meaningful while the bar itself isn't visible.
        if (button->isHidden())
            button->show();
    }
}
