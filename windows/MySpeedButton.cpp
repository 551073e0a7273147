#include "windows/MySpeedButton.h"

#include "platform/DisplayText.h"
#include "windows/QtColors.h"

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
    setFixedSize(kDefaultWidth, kHeight);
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
    captionColor_ = color;
    QPalette colors = palette();
    colors.setColor(QPalette::ButtonText, ToQColor(color));
    setPalette(colors);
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
