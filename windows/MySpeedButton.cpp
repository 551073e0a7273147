/*
 * Keeps a button's caption in three forms: the bytes given, the decoded text, and that text with
 * the Alt number in front. UpdateText rebuilds the last two whenever the caption or the number
 * changes. Shortening is left to painting, which fits the text to the current width, so a change
 * of the kept ends or the colour needs only a repaint. Colours pass through ShownCaptionColor into
 * a palette cache that the buttons share.
 */
#include "windows/MySpeedButton.h"

#include "platform/DisplayText.h"
#include "windows/ElideKeepingEnds.h"
#include "windows/FontScale.h"
#include "windows/QtColors.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextDocument>

#include <algorithm>
#include <map>

namespace {

constexpr double kCaptionContrast = 3.0;

// A tool button reads "&" as a mnemonic: doubled, it is shown as it is.
QString WithoutMnemonics(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The palette a caption colour is painted with: the same one for every
// button on the same palette.
const QPalette& CaptionPalette(const QPalette& natural, std::uint32_t color)
{
    // One cache for the whole class, valid for one natural palette. Another palette key, as after
    // a theme change, empties it, so a returned reference must not be kept beyond the next call.
    static qint64 naturalKey = 0;
    static std::map<std::uint32_t, QPalette> palettes;
    if (natural.cacheKey() != naturalKey) {
        palettes.clear();
        naturalKey = natural.cacheKey();
    }
    auto found = palettes.find(color);
    if (found == palettes.end()) {
        QPalette palette = natural;
        // Given without a colour group, the colour is set for the active, inactive and disabled
        // groups alike.
        palette.setColor(QPalette::ButtonText,
                         ShownCaptionColor(color, natural.color(QPalette::Button), natural.color(QPalette::ButtonText)));
        found = palettes.emplace(color, palette).first;
    }
    return found->second;
}

// A caption that looks like markup is shown as it is in the tooltip too.
QString AsToolTip(const QString& caption)
{
    return Qt::mightBeRichText(caption) ? QStringLiteral("<qt>") + caption.toHtmlEscaped() + QStringLiteral("</qt>")
                                        : caption;
}

}  // namespace

QColor ShownCaptionColor(std::uint32_t color, const QColor& face, const QColor& buttonText)
{
    if (color == kCaptionBlack)
        return buttonText;
    return ReadableOn(ToQColor(color), face, kCaptionContrast);
}

int MySpeedButton::HeightFor(const QFont& font)
{
    return ScaledToFont(kHeight, QFontMetrics(font));
}

int MySpeedButton::ReadableWidthFor(const QFont& font)
{
    return ScaledToFont(kReadableWidth, QFontMetrics(font));
}

std::uint32_t NewTextCaptionColor(std::uint32_t current, TIRCEvent kind, bool keepGreen)
{
    // An ordinary line turns a green caption red unless keepGreen is set; a highlight gives green
    // whatever the current colour.
    if (kind == EvHighlight || (keepGreen && current == kCaptionGreen))
        return kCaptionGreen;
    return kCaptionRed;
}

// A null window is allowed and leaves the button's life to its parent. Passing the button as the
// connection's context ends the connection if the button is deleted first.
MySpeedButton::MySpeedButton(QWidget* parent, TFrameChild* window, WindowBarKind kind)
    : QToolButton(parent), window_(window), kind_(kind)
{
    setCheckable(true);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFixedSize(kDefaultWidth, HeightFor(font()));
    // However the window goes, its button goes with it.
    if (window)
        connect(window, &QObject::destroyed, this, [this] { delete this; });
}

void MySpeedButton::SetAltNum(int n)
{
    AltNum = n;
    UpdateText();
}

void MySpeedButton::SetCaption(std::string_view caption)
{
    caption_ = std::string(caption);
    UpdateText();
    // Emitted after UpdateText, so a slot already reads the new DisplayedCaption; setting the same
    // caption again emits too.
    emit CaptionChanged();
}

void MySpeedButton::SetEndsThatTellApart(KeptEnds ends)
{
    if (ends == apart_)
        return;
    apart_ = ends;
    update();
}

int MySpeedButton::WidthToTellApart() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    const int text = std::min(metrics.horizontalAdvance(displayed_),
                              metrics.horizontalAdvance(JoinEnds(displayed_, apart_)));
    // The width less the text room is what the frame takes. A button 100 wide with room for 94 and
    // ends measuring 40 needs 46. A caption shorter than its joined ends counts with its own
    // width.
    return width() - TextRoom(option) + text;
}

void MySpeedButton::SetCaptionColor(std::uint32_t color)
{
    if (color == captionColor_)
        return;
    captionColor_ = color;
    update();
}

QString MySpeedButton::ShownText() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return ShownText(option);
}

int MySpeedButton::TextRoom(const QStyleOptionToolButton& option) const
{
    const QRect face = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // Inside the frame; the glyphs' own bearings keep them off it.
    return face.width() - 2 * frame;
}

QString MySpeedButton::ShownText(const QStyleOptionToolButton& option) const
{
    KeptEnds first = apart_;
    // The ends are counted in the caption alone, while shown_ may begin with the Alt number: for
    // "3 " in front, a head of 4 becomes 6. With no head to keep, the tail is at least the default
    // one.
    if (first.head > 0)
        first.head += static_cast<int>(shown_.size() - displayed_.size());  // the Alt number in front
    else
        first.tail = std::max(first.tail, KeptEnds{}.tail);
    const QFontMetrics metrics = fontMetrics();
    return ElideKeepingEnds(shown_, TextRoom(option),
                            [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }, first);
}

void MySpeedButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Ampersands are doubled only after shortening; doubled earlier, they would be measured twice
    // and a cut could split a pair.
    option.text = WithoutMnemonics(ShownText(option));
    // The cached palette carries the colour group of the button it was first made for, so this
    // button's own group is put back after the swap.
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    option.palette = CaptionPalette(option.palette, captionColor_);
    option.palette.setCurrentColorGroup(group);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void MySpeedButton::UpdateText()
{
    // The Alt number is no mnemonic either: the bar switches on Alt+digit itself.
    displayed_ = DecodeForDisplay(caption_);
    // Zero is a number to show; only negative values mean none. For the caption "a&b" and number
    // 2, shown_ is "2 a&b", the button's text "2 a&&b" and the tooltip "a&b".
    shown_ = AltNum >= 0 ? QString::number(AltNum) + QLatin1Char(' ') + displayed_ : displayed_;
    setText(WithoutMnemonics(shown_));
    setToolTip(AsToolTip(displayed_));
}
