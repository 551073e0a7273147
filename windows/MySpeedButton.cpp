#include "windows/MySpeedButton.h"

#include "platform/DisplayText.h"
#include "windows/FontScale.h"
#include "windows/QtColors.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <map>

namespace {

constexpr double kCaptionContrast = 3.0;

// The palette a caption colour is painted with: the same one for every
// button on the same palette.
const QPalette& CaptionPalette(const QPalette& natural, std::uint32_t color)
{
    static qint64 naturalKey = 0;
    static std::map<std::uint32_t, QPalette> palettes;
    if (natural.cacheKey() != naturalKey) {
        palettes.clear();
        naturalKey = natural.cacheKey();
    }
    auto found = palettes.find(color);
    if (found == palettes.end()) {
        QPalette palette = natural;
        palette.setColor(QPalette::ButtonText,
                         ShownCaptionColor(color, natural.color(QPalette::Button), natural.color(QPalette::ButtonText)));
        found = palettes.emplace(color, palette).first;
    }
    return found->second;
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

std::uint32_t NewTextCaptionColor(std::uint32_t current, TIRCEvent kind, bool keepGreen)
{
    if (kind == EvHighlight || (keepGreen && current == kCaptionGreen))
        return kCaptionGreen;
    return kCaptionRed;
}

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
}

void MySpeedButton::SetCaptionColor(std::uint32_t color)
{
    if (color == captionColor_)
        return;
    captionColor_ = color;
    update();
}

void MySpeedButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    option.palette = CaptionPalette(option.palette, captionColor_);
    option.palette.setCurrentColorGroup(group);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void MySpeedButton::UpdateText()
{
    // A tool button reads "&" as a mnemonic: double it, and give the Alt
    // number none, since the bar switches on Alt+digit itself.
    QString shown = DecodeForDisplay(caption_);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (AltNum >= 0)
        shown = QString::number(AltNum) + QLatin1Char(' ') + shown;
    setText(shown);
}
