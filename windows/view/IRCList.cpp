/*
 * Stores the message view's rows and keeps its scroll position, options and measurer, while Layout
 * does the wrapping later. A change sets changed_, mostly through Refresh, and new rows are
 * counted in pendingRows_ without entries_ until the next layout. When a laid-out row is dropped,
 * its lines leave entries_, and the selection and droppedLines_ move by the same number. SetScroll
 * and SetScrollPosition block the bar's signal, so its handler answers the user's own moves.
 */
#include "windows/view/IRCList.h"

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
    : QWidget(parent),
      server_(server),
      colours_(colours),
      scrollBar_(new QScrollBar(Qt::Vertical, this)),
      pacer_([this] { UpdateShownPart(); })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    QFont viewFont = font();
    viewFont.setPointSize(10);
    setFont(viewFont);

    scrollBar_->setRange(0, 0);
    // Its own background: a moving slider repaints the bar, not the view.
    scrollBar_->setAutoFillBackground(true);
    scrollBar_->installEventFilter(this);
    scrollBar_->setGeometry(width() - scrollBar_->sizeHint().width(), 0, scrollBar_->sizeHint().width(), height());
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this] {
        followBottom_ = scrollBar_->value() == scrollBar_->maximum();
        Refresh();
        FocusInput();
    });
}

TIRCList::~TIRCList() = default;

void TIRCList::AddRow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind)
{
    if (clock_) {
        AddDecoratedRow(DecorateNick(nick, kind), text, kind, clock_());
        return;
    }
    // The local time is worked out again only when the second changes.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != nowSecond_) {
        nowSecond_ = now;
        nowTime_ = QDateTime::fromSecsSinceEpoch(now);
    }
    AddDecoratedRow(DecorateNick(nick, kind), text, kind, nowTime_);
}

void TIRCList::AddDecoratedRow(std::string nick, std::string_view text, TIRCEvent kind, const QDateTime& time)
{
    // The second of the day is the key, 01:02:03 being 3723. The stamp shows no date, so the same
    // second of another day can reuse the text.
    const int second = time.time().msecsSinceStartOfDay() / 1000;
    if (second != stampSecond_) {
        stampSecond_ = second;
        stamp_ = time.time().toString(QStringLiteral("HH:mm:ss")).toStdString();
    }
    // Serials must rise by one a row: RowIndex finds a row's index by subtracting the front row's
    // serial. Clear leaves the counter running.
    rows_.emplace_back(std::move(nick), stamp_, std::string(text), kind, nextSerial_++);
    ++pendingRows_;
    // Scrolled up, the same lines stay in view while they exist.
    if (scrollBar_->value() == scrollBar_->maximum())
        followBottom_ = true;
    // One row comes and at most one goes, which holds the limit. The result counts wrapped lines,
    // not rows: an oldest row of three lines moves the selection and scroll position by three.
    const int dropped = RowCount() > kMaxRows ? DropOldestRow() : 0;
    ShiftSelection(dropped);
    droppedLines_ += dropped;
    Refresh();
}

int TIRCList::DropOldestRow()
{
    // With all rows still waiting for layout, the oldest has no entries, so only the waiting count
    // falls.
    if (pendingRows_ == rows_.size()) {
        rows_.pop_front();
        --pendingRows_;
        return 0;
    }
    const IRCListRow* oldest = &rows_.front();
    int dropped = 0;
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
    anchor_.line = std::max(anchor_.line - dropped, 0);
    current_.line = std::max(current_.line - dropped, 0);
}

void TIRCList::Clear()
{
    rows_.clear();
    entries_.clear();
    pendingRows_ = 0;
    droppedLines_ = 0;
    // The emptied bar has value and maximum both 0, so the next added row finds the view at its
    // bottom and sets this again.
    followBottom_ = false;
    visibleLines_.clear();
    bottomLine_ = -1;
    SetScroll(0, 0, 0);
    Refresh();
}

const IRCListRow* TIRCList::GetRow(int i) const
{
    LayOutIfChanged();
    return i >= 0 && i < RowCount() ? &rows_[static_cast<std::size_t>(i)] : nullptr;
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

void TIRCList::SetPopupMenuSource(std::function<QMenu*()> source)
{
    popupSource_ = std::move(source);
}

void TIRCList::SetTextMeasurer(std::unique_ptr<TextMeasurer> measurer)
{
    customMeasurer_ = std::move(measurer);
    // Rows keep nick widths for one generation, and Layout wraps old rows anew only when the width
    // differs. Both are made invalid here, as another measurer can break lines elsewhere at the
    // same width.
    ++measurerGeneration_;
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

void TIRCList::SetPaceTimer(std::unique_ptr<PaceTimer> timer)
{
    pacer_.SetTimer(std::move(timer));
}

const TextMeasurer& TIRCList::Measurer() const
{
    if (customMeasurer_)
        return *customMeasurer_;
    if (!fontMeasurer_)
        fontMeasurer_ = std::make_unique<FontMeasurer>(font());
    return *fontMeasurer_;
}

DrawBase TIRCList::BaseFor(const IRCListRow& row) const
{
    // A kind beyond the colour table is drawn as EvNormal, which keeps the lookups below the
    // table's end.
    const int kind = row.Kind() < kColorSetSize ? row.Kind() : EvNormal;
    return {colours_->GetColor(kind), colours_->IsBold(kind), colours_->IsItalic(kind), colours_->GetColor(ClrTextBackground)};
}

void TIRCList::WheelScroll(int delta, bool ctrl)
{
    LayOutIfChanged();
    // Turning the wheel up gives a positive delta but must lower the scroll value, hence the
    // minus. Parts of a notch add up: two deltas of 60 make one step up.
    wheelAccumulator_ -= delta;
    if (std::abs(wheelAccumulator_) < kWheelNotch)
        return;
    const int notches = wheelAccumulator_ / kWheelNotch;
    const int step = ctrl ? scrollBar_->pageStep() : QApplication::wheelScrollLines();
    SetScrollPosition(std::clamp(scrollBar_->value() + notches * step, scrollBar_->minimum(), scrollBar_->maximum()));
    // The rest keeps its sign: -150 scrolls one notch up and leaves -30.
    wheelAccumulator_ %= kWheelNotch;
    Refresh();
    FocusInput();
}

void TIRCList::SetScroll(int minimum, int maximum, int position)
{
    // Unblocked, valueChanged would ask for another repaint from inside Layout and move the focus
    // to the input. The range goes first, as the bar limits a value to its current range.
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setRange(minimum, maximum);
    scrollBar_->setValue(position);
}

void TIRCList::SetScrollPosition(int position)
{
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setValue(position);
    // The blocked signal's handler would have set this, so it is done by hand.
    followBottom_ = scrollBar_->value() == scrollBar_->maximum();
}

void TIRCList::FocusInput()
{
    if (input_)
        input_->setFocus();
}

void TIRCList::Refresh()
{
    // A hidden view asks for no repaint, but stays marked so that it lays out when painted or
    // questioned.
    changed_ = true;
    if (isVisible())
        pacer_.Request();
}

void TIRCList::UpdateShownPart()
{
    // What windows in front cover is theirs to paint: a view wholly covered
    // asks for nothing and is painted as it comes into view.
    const QRegion shown = visibleRegion();
    if (!shown.isEmpty())
        update(shown);
}

void TIRCList::resizeEvent(QResizeEvent* event)
{
    PlaceScrollBar();
    changed_ = true;
    QWidget::resizeEvent(event);
}

void TIRCList::PlaceScrollBar()
{
    const int barWidth = scrollBar_->sizeHint().width();
    const QRect place(width() - barWidth, 0, barWidth, height());
    // Updates that a caller has switched off must stay off; switching them on below would end
    // that.
    if (!updatesEnabled()) {
        scrollBar_->setGeometry(place);
        return;
    }
    // Qt marks a view whose opaque child moves inside an area already due
    // for repainting as moved, and never clears the mark unless the view
    // itself is repainted; the next update of a marked view skips the test
    // for windows covering it and paints over them. With the view's updates
    // off while the bar moves, no mark is made.
    setUpdatesEnabled(false);
    scrollBar_->setGeometry(place);
    setUpdatesEnabled(true);
}

void TIRCList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        fontMeasurer_.reset();
        ++measurerGeneration_;
        wrapWidth_ = kWrapAgain;
        changed_ = true;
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
        // True keeps the event from the bar, which would otherwise scroll by its own steps as
        // well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
