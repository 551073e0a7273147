/*
 * Keeps the rows of a text view and the line entries they wrap into, and ties both to a scroll bar
 * that counts lines. rows_ owns the rows while entries_ only points into them, so the two have to
 * change together. Changes to rows, options or measurer end in Refresh, which lays out a visible
 * view at once. The scroll bar is moved from code with its signals blocked, so that only the
 * user's moves reach the handler set in the constructor.
 */
#include "windows/IRCList.h"

#include "irc/NickDecoration.h"
#include "platform/DisplayText.h"
#include "settings/ColorSet.h"

#include <QApplication>
#include <QMenu>
#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// A wrap width no layout gives, so that the next layout wraps again.
constexpr int kWrapAgain = INT_MIN;
constexpr int kWheelNotch = 120;

}  // namespace

TIRCList::TIRCList(QWidget* parent, ServerLineSink* server, ColorSet* colours)
    : QWidget(parent), server_(server), colours_(colours), scrollBar_(new QScrollBar(Qt::Vertical, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    QFont viewFont = font();
    viewFont.setPointSize(10);
    setFont(viewFont);

    scrollBar_->setRange(0, 0);
    // The wheel over the bar goes through WheelScroll as well, so both places scroll by the same
    // steps.
    scrollBar_->installEventFilter(this);
    scrollBar_->setGeometry(width() - scrollBar_->sizeHint().width(), 0, scrollBar_->sizeHint().width(), height());
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this] {
        Refresh();
        FocusInput();
    });
}

TIRCList::~TIRCList() = default;

void TIRCList::AddRow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind)
{
    AddDecoratedRow(DecorateNick(nick, kind), text, kind, clock_ ? clock_() : QDateTime::currentDateTime());
}

void TIRCList::AddDecoratedRow(std::string nick, std::string_view text, TIRCEvent kind, const QDateTime& time)
{
    auto row = std::make_unique<IRCListRow>(std::move(nick), time.time().toString(QStringLiteral("HH:mm:ss")).toStdString(),
                                            std::string(text), kind, nextSerial_++);
    // Has to be read before the entries change, since it decides whether the view follows the new
    // row.
    const bool atBottom = scrollBar_->value() == scrollBar_->maximum();
    // The new row counts as one line until a layout wraps it.
    entries_.push_back({row.get(), 0});
    rows_.push_back(std::move(row));
    const int dropped = RowCount() > kMaxRows ? DropOldestRow() : 0;
    ShiftSelection(dropped);

    int position = LineEntryCount();
    if (!atBottom) {
        // Scrolled up: the same lines stay in view while they exist.
        const int old = scrollBar_->value();
        // With 3 lines dropped, position 50 becomes 47. Position 2 becomes 1 and not 0, while a
        // view that stood at 0 stays there.
        position = old == 0 ? 0 : std::max(old - dropped, 1);
    }
    SetScroll(LineEntryCount(), position);
    Refresh();
}

int TIRCList::DropOldestRow()
{
    const IRCListRow* oldest = rows_.front().get();
    int dropped = 0;
    // A wrapped row has several entries in sequence. They go before the row itself, because they
    // point to it.
    while (!entries_.empty() && entries_.front().row == oldest) {
        entries_.pop_front();
        ++dropped;
    }
    rows_.pop_front();
    return dropped;
}

void TIRCList::ShiftSelection(int dropped)
{
    if (dropped == 0 || !options_.IsSet(kSelecting))
        return;
    // Selection ends are line numbers, so they move up with the text; an end whose line was
    // dropped moves to the first line.
    anchor_.line = std::max(anchor_.line - dropped, 0);
    current_.line = std::max(current_.line - dropped, 0);
}

void TIRCList::Clear()
{
    rows_.clear();
    entries_.clear();
    visibleLines_.clear();
    bottomLine_ = -1;
    SetScroll(0, 0);
    update();
}

const IRCListRow* TIRCList::GetRow(int i) const
{
    return i >= 0 && i < RowCount() ? rows_[static_cast<std::size_t>(i)].get() : nullptr;
}

void TIRCList::ShowTimestamp(bool on)
{
    options_.SetTo(kShowTimestamp, on);
    Refresh();
}

void TIRCList::ShowNick(bool on)
{
    options_.SetTo(kShowNick, on);
    Refresh();
}

void TIRCList::SetAdaptToNick(bool on)
{
    options_.SetTo(kAdaptToNick, on);
    Refresh();
}

void TIRCList::SetInputCtrl(QWidget* input)
{
    input_ = input;
}

void TIRCList::SetPopupMenu(QMenu* menu)
{
    popupMenu_ = menu;
}

void TIRCList::SetTextMeasurer(std::unique_ptr<TextMeasurer> measurer)
{
    customMeasurer_ = std::move(measurer);
    ++measurerGeneration_;
    // Widths measured before no longer hold, so the next layout must wrap even if the view's width
    // is the same.
    wrapWidth_ = kWrapAgain;
    Refresh();
}

void TIRCList::SetClock(ViewClock clock)
{
    clock_ = std::move(clock);
}

void TIRCList::SetLinkOpener(LinkOpener* opener)
{
    linkOpener_ = opener;
}

const TextMeasurer& TIRCList::Measurer() const
{
    // A measurer that was set takes precedence; the one for the font is made on first use and kept
    // until the font changes.
    if (customMeasurer_)
        return *customMeasurer_;
    if (!fontMeasurer_)
        fontMeasurer_ = std::make_unique<FontMeasurer>(font());
    return *fontMeasurer_;
}

DrawBase TIRCList::BaseFor(const IRCListRow& row) const
{
    // A kind beyond the colour set has no entry of its own and is drawn as a normal line.
    const int kind = row.Kind() < kColorSetSize ? row.Kind() : EvNormal;
    return {colours_->GetColor(kind), colours_->IsBold(kind), colours_->IsItalic(kind), colours_->GetColor(ClrTextBackground)};
}

void TIRCList::WheelScroll(int delta, bool ctrl)
{
    // Turning the wheel up gives a positive delta but a smaller position, hence the minus. Small
    // deltas add up: three of 50 make -150, which scrolls one notch up on the third and keeps -30
    // for the next.
    wheelAccumulator_ -= delta;
    if (std::abs(wheelAccumulator_) < kWheelNotch)
        return;
    const int notches = wheelAccumulator_ / kWheelNotch;
    const int step = ctrl ? scrollBar_->pageStep() : QApplication::wheelScrollLines();
    SetScrollPosition(std::clamp(scrollBar_->value() + notches * step, 0, scrollBar_->maximum()));
    wheelAccumulator_ %= kWheelNotch;
    Refresh();
    FocusInput();
}

void TIRCList::SetScroll(int maximum, int position)
{
    // Without the blocker each new row would run the bar's handler, which moves the focus to the
    // input.
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setRange(0, maximum);
    scrollBar_->setValue(position);
}

void TIRCList::SetScrollPosition(int position)
{
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setValue(position);
}

void TIRCList::FocusInput()
{
    if (input_)
        input_->setFocus();
}

// Lays out at once; the pixels follow with the next paint.
void TIRCList::Refresh()
{
    // A hidden view skips the layout.
    if (isVisible())
        Layout();
    update();
}

void TIRCList::resizeEvent(QResizeEvent* event)
{
    const int barWidth = scrollBar_->sizeHint().width();
    scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
    QWidget::resizeEvent(event);
}

void TIRCList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The measurer was made for the old font.
        fontMeasurer_.reset();
        ++measurerGeneration_;
        wrapWidth_ = kWrapAgain;
    }
    QWidget::changeEvent(event);
}

void TIRCList::wheelEvent(QWheelEvent* event)
{
    WheelScroll(event->angleDelta().y(), event->modifiers().testFlag(Qt::ControlModifier));
    event->accept();
}

bool TIRCList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollBar_ && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        WheelScroll(wheel->angleDelta().y(), wheel->modifiers().testFlag(Qt::ControlModifier));
        // Stops the event here; otherwise the bar would scroll a second time on its own.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
