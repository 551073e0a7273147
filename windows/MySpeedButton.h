// One button of the window bar: the caption of its window, an optional Alt
// number in front of it, and a caption colour telling of new text. A caption
// too long for the button keeps its start and its end, first the end (or
// start) that tells it from the bar's other captions; the whole caption is
// the button's tooltip. Black stands for the palette's button text; red and
// green keep their hue but are made readable on the palette's button face.
// The colour is painted with a palette shared by every button of that
// colour: the style keeps its button pictures under the palette's key, and a
// palette of each button's own would leave pictures of every button that
// ever existed in the application's pixmap cache.
#pragma once

#include "irc/IrcEvent.h"
#include "windows/ElideKeepingEnds.h"
#include "windows/FrameChild.h"

#include <QColor>
#include <QPointer>
#include <QToolButton>

#include <cstdint>
#include <string>
#include <string_view>

// Caption colours, 0x00BBGGRR.
inline constexpr std::uint32_t kCaptionBlack = 0x000000;
inline constexpr std::uint32_t kCaptionRed = 0x0000FF;
inline constexpr std::uint32_t kCaptionGreen = 0x008000;

// The colour painted for a caption colour on a button face: the text colour
// for black, else the colour at a contrast of at least 3:1 to the face.
QColor ShownCaptionColor(std::uint32_t color, const QColor& face, const QColor& buttonText);

// The colour a line of the kind gives an inactive window's button: green
// for a highlight, else red; keepGreen leaves a green caption green.
std::uint32_t NewTextCaptionColor(std::uint32_t current, TIRCEvent kind, bool keepGreen);

class QStyleOptionToolButton;

class MySpeedButton : public QToolButton {
    Q_OBJECT

public:
    static constexpr int kDefaultWidth = 100;
    // The design height; the font may need more (HeightFor).
    static constexpr int kHeight = 21;
    static int HeightFor(const QFont& font);
    // The design width that still shows a few characters of a caption
    // (#c…101); the font may need more (ReadableWidthFor).
    static constexpr int kReadableWidth = 48;
    static int ReadableWidthFor(const QFont& font);

    MySpeedButton(QWidget* parent, TFrameChild* window, WindowBarKind kind);

    // -1 for none. The shown text is rebuilt from the caption each time.
    int GetAltNum() const { return AltNum; }
    void SetAltNum(int n);

    // Bytes, as the window names itself.
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string_view caption);
    // The caption as it is shown, without the Alt number.
    const QString& DisplayedCaption() const { return displayed_; }

    // What of the caption tells it from the others on the bar; the bar sets
    // it (EndsThatTellApart).
    void SetEndsThatTellApart(KeptEnds ends);
    // The width at which the caption, shortened, still shows them.
    int WidthToTellApart() const;

    // What the button shows at its width: the Alt number and the caption,
    // shortened in the middle when they do not fit.
    QString ShownText() const;
    // The same, for the button drawn with that option.
    QString ShownText(const QStyleOptionToolButton& option) const;

    std::uint32_t CaptionColor() const { return captionColor_; }
    void SetCaptionColor(std::uint32_t color);

    // The button's Tag: its window; null once the window has gone.
    TFrameChild* Window() const { return window_; }
    WindowBarKind Kind() const { return kind_; }

signals:
    void CaptionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateText();
    // The width the caption may take inside the frame.
    int TextRoom(const QStyleOptionToolButton& option) const;

    int AltNum = -1;
    std::string caption_;
    QString displayed_;
    QString shown_;  // before shortening, "&" as it is
    KeptEnds apart_{0, 0};
    std::uint32_t captionColor_ = kCaptionBlack;
    QPointer<TFrameChild> window_;
    WindowBarKind kind_;
};
