/*
 * Draws a row of one-letter toggle buttons within a single widget, with no child widget per
 * letter. PlaceLetters works out each letter's left edge and width from the font and style;
 * painting, hit testing and repaint areas all use those values. Mouse events are mapped to a
 * letter by IndexAt and tracked as indexes in hovered_ and pressed_, and a release over the
 * pressed letter ends in Click. Click toggles the letter and emits Clicked, while SetChecked sets
 * the state without that signal.
 */
#include "windows/conversation/ModeStrip.h"

#include "windows/conversation/ModeStripAccessible.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolTip>

#include <algorithm>

ModeStrip::ModeStrip(QWidget* parent) : QWidget(parent)
{
    InstallModeStripAccessible();
    setMouseTracking(true);
    // A click on a letter leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

ModeStrip::~ModeStrip() = default;

void ModeStrip::AddLetter(char letter, const QString& hint)
{
    letters_.push_back({letter, hint});
    PlaceLetters();
}

int ModeStrip::IndexOf(char letter) const
{
    // The first match wins: a letter added twice is drawn twice, but calls by letter reach just
    // the earlier entry.
    for (std::size_t i = 0; i < letters_.size(); ++i)
        if (letters_[i].letter == letter)
            return static_cast<int>(i);
    return -1;
}

int ModeStrip::IndexAt(const QPoint& pos) const
{
    // In a strip taller than its buttons, the space below them belongs to no letter.
    if (pos.y() < 0 || pos.y() >= std::min(height(), ButtonHeight()))
        return -1;
    for (std::size_t i = 0; i < letters_.size(); ++i) {
        const Letter& letter = letters_[i];
        // The right edge is exclusive: with two letters 20 pixels wide, x = 19 is the first and x
        // = 20 the second.
        if (letter.shown && pos.x() >= letter.left && pos.x() < letter.left + letter.width)
            return static_cast<int>(i);
    }
    return -1;
}

bool ModeStrip::IsChecked(char letter) const
{
    const int i = IndexOf(letter);
    return i >= 0 && letters_[static_cast<std::size_t>(i)].checked;
}

void ModeStrip::SetChecked(char letter, bool checked)
{
    const int i = IndexOf(letter);
    // An unknown letter or an unchanged state ends here, without a repaint or an accessibility
    // notice.
    if (i < 0 || letters_[static_cast<std::size_t>(i)].checked == checked)
        return;
    letters_[static_cast<std::size_t>(i)].checked = checked;
    update(LetterRect(letter));
    TellStateChanged(i);
}

bool ModeStrip::IsShown(char letter) const
{
    const int i = IndexOf(letter);
    return i >= 0 && letters_[static_cast<std::size_t>(i)].shown;
}

void ModeStrip::SetShown(char letter, bool shown)
{
    const int i = IndexOf(letter);
    if (i < 0 || letters_[static_cast<std::size_t>(i)].shown == shown)
        return;
    letters_[static_cast<std::size_t>(i)].shown = shown;
    // hovered_ and pressed_ must not stay on a letter that changes visibility. Clearing the hover
    // also clears the status tip, and clearing the press makes a later release do nothing instead
    // of clicking a hidden letter.
    if (hovered_ == i)
        SetHovered(-1);
    if (pressed_ == i)
        pressed_ = -1;
    PlaceLetters();
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

void ModeStrip::Click(char letter)
{
    const int i = IndexOf(letter);
    if (i < 0)
        return;
    Letter& item = letters_[static_cast<std::size_t>(i)];
    item.checked = !item.checked;
    update(LetterRect(letter));
    TellStateChanged(i);
    // Emitted last, when the new state is already stored, so a slot that calls IsChecked sees the
    // same value.
    emit Clicked(letter, item.checked);
}

QRect ModeStrip::LetterRect(char letter) const
{
    const int i = IndexOf(letter);
    // An empty rectangle makes the update calls for a hidden letter harmless no-ops.
    if (i < 0 || !letters_[static_cast<std::size_t>(i)].shown)
        return {};
    const Letter& item = letters_[static_cast<std::size_t>(i)];
    return {item.left, 0, item.width, ButtonHeight()};
}

void ModeStrip::SetButtonHeight(int height)
{
    // A height above 0 replaces the style's own in sizeHint; 0 or less goes back to measuring.
    buttonHeight_ = height;
    updateGeometry();
    update();
}

QString ModeStrip::Hint(char letter) const
{
    const int i = IndexOf(letter);
    return i < 0 ? QString() : letters_[static_cast<std::size_t>(i)].hint;
}

std::vector<char> ModeStrip::ShownLetters() const
{
    std::vector<char> shown;
    for (const Letter& letter : letters_)
        if (letter.shown)
            shown.push_back(letter.letter);
    return shown;
}

void ModeStrip::InitOption(QStyleOptionToolButton& option, const Letter& letter) const
{
    option.initFrom(this);
    // The pointer is over one letter, not over the whole strip.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    // The index comes from the element's address, so the argument must be a reference into
    // letters_, not a copy.
    const int index = static_cast<int>(&letter - letters_.data());
    if (index == hovered_)
        option.state |= QStyle::State_MouseOver;
    const int icon = style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, this);
    option.iconSize = QSize(icon, icon);
    option.text = QString(QChar(letter.letter));
    option.arrowType = Qt::NoArrow;
    option.toolButtonStyle = Qt::ToolButtonTextOnly;
    option.subControls = QStyle::SC_ToolButton;
    option.activeSubControls = QStyle::SC_None;
    option.features = QStyleOptionToolButton::None;
    option.font = font();
    // Dragging off a held letter lifts it again, though it stays the pressed one.
    const bool down = index == pressed_ && pressedInside_;
    if (down) {
        option.state |= QStyle::State_Sunken;
        option.activeSubControls |= QStyle::SC_ToolButton;
    }
    if (letter.checked)
        option.state |= QStyle::State_On;
    option.state |= QStyle::State_AutoRaise;
    if (!letter.checked && !down)
        option.state |= QStyle::State_Raised;
    option.rect = QRect(letter.left, 0, letter.width, ButtonHeight());
}

void ModeStrip::PlaceLetters()
{
    const QFontMetrics metrics = fontMetrics();
    int left = 0;
    for (Letter& letter : letters_) {
        // A hidden letter gets width 0 and does not advance the edge: widths 20, hidden, 22 give
        // left edges 0, 20, 20 and a total of 42.
        letter.left = left;
        if (!letter.shown) {
            letter.width = 0;
            continue;
        }
        // As QToolButton measures a text-only button.
        QStyleOptionToolButton option;
        // The rectangle filled in here still has the letter's old width; it is overwritten with
        // the text size before the style measures.
        InitOption(option, letter);
        QSize text = metrics.size(Qt::TextShowMnemonic, option.text);
        text.setWidth(text.width() + metrics.horizontalAdvance(QLatin1Char(' ')) * 2);
        option.rect.setSize(text);
        letter.width = style()->sizeFromContents(QStyle::CT_ToolButton, &option, text, this).width();
        left += letter.width;
    }
    totalWidth_ = left;
    // The horizontal policy is fixed, so the layout has to be told to read the new total width
    // from sizeHint.
    updateGeometry();
    update();
}

QSize ModeStrip::sizeHint() const
{
    if (buttonHeight_ > 0)
        return {totalWidth_, buttonHeight_};
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionToolButton option;
    option.initFrom(this);
    // Measured from blanks instead of a letter, so the height is the same even when no letter is
    // shown.
    const QSize text(metrics.horizontalAdvance(QLatin1Char(' ')) * 2, metrics.height());
    return {totalWidth_, style()->sizeFromContents(QStyle::CT_ToolButton, &option, text, this).height()};
}

QSize ModeStrip::minimumSizeHint() const
{
    return sizeHint();
}

void ModeStrip::SetHovered(int index)
{
    if (index == hovered_)
        return;
    const int previous = hovered_;
    hovered_ = index;
    // Both the letter left and the letter entered need repainting; -1 stands for none.
    for (const int i : {previous, index})
        if (i >= 0)
            update(LetterRect(letters_[static_cast<std::size_t>(i)].letter));
    // Sent with an empty text when no letter is hovered, which clears the hint shown before.
    QStatusTipEvent tip(index >= 0 ? letters_[static_cast<std::size_t>(index)].hint : QString());
    QCoreApplication::sendEvent(this, &tip);
}

void ModeStrip::TellStateChanged(int index)
{
    if (QAccessible::isActive())
        TellModeStripLetterChanged(*this, letters_[static_cast<std::size_t>(index)].letter);
}

bool ModeStrip::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int i = IndexAt(help->pos());
        if (i < 0) {
            // Past the last letter there is nothing to explain, so a tip left from a letter is
            // taken down.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const Letter& letter = letters_[static_cast<std::size_t>(i)];
        QToolTip::showText(help->globalPos(), letter.hint, this, LetterRect(letter.letter));
        return true;
    }
    case QEvent::Enter:
        // The pointer may come to rest right after entering, so the hover is set without waiting
        // for a move.
        SetHovered(IndexAt(static_cast<QEnterEvent*>(event)->position().toPoint()));
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ModeStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    for (const Letter& letter : letters_) {
        if (!letter.shown)
            continue;
        QStyleOptionToolButton option;
        InitOption(option, letter);
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
    }
}

void ModeStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored events go on to the parent widget, as does a left press beside the letters
        // below.
        event->ignore();
        return;
    }
    pressed_ = IndexAt(event->position().toPoint());
    pressedInside_ = pressed_ >= 0;
    if (pressed_ < 0) {
        event->ignore();
        return;
    }
    update(LetterRect(letters_[static_cast<std::size_t>(pressed_)].letter));
}

void ModeStrip::mouseMoveEvent(QMouseEvent* event)
{
    const int under = IndexAt(event->position().toPoint());
    // Mouse tracking is on, so this also runs with no button held.
    SetHovered(under);
    if (pressed_ < 0)
        return;
    // Held down, the letter looks pressed while the pointer is over it.
    if (const bool inside = under == pressed_; inside != pressedInside_) {
        pressedInside_ = inside;
        update(LetterRect(letters_[static_cast<std::size_t>(pressed_)].letter));
    }
}

void ModeStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressed_ < 0) {
        event->ignore();
        return;
    }
    // The press is copied and reset before Click, because slots on Clicked may call back into the
    // strip and should find no letter held.
    const int pressed = pressed_;
    const bool inside = IndexAt(event->position().toPoint()) == pressed;
    pressed_ = -1;
    pressedInside_ = false;
    const char letter = letters_[static_cast<std::size_t>(pressed)].letter;
    update(LetterRect(letter));
    if (inside)
        Click(letter);
}

void ModeStrip::leaveEvent(QEvent* event)
{
    SetHovered(-1);
    QWidget::leaveEvent(event);
}

void ModeStrip::changeEvent(QEvent* event)
{
    // Widths depend on both font and style, so either change makes the stored places stale.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        PlaceLetters();
    QWidget::changeEvent(event);
}
