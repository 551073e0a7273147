// Every width and height the message view, the input line and the topic bar
// lay out with. The font measurer serves the screen; tests give their own.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <memory>
#include <vector>

struct TextStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const TextStyle&) const = default;
};

// The font with the style's bold, italic and underline applied.
QFont StyledFont(const QFont& base, TextStyle style);

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual int Width(const QString& text, TextStyle style) const = 0;
    // The height of a line of text.
    virtual int Height() const = 0;
    // One character's width, so that runs are measured as sums of these;
    // by default the character measured alone with Width.
    virtual int Advance(char32_t c, TextStyle style) const;
};

class CharAdvances;

class FontMeasurer : public TextMeasurer {
public:
    explicit FontMeasurer(const QFont& font);

    int Width(const QString& text, TextStyle style) const override;
    int Height() const override;
    int Advance(char32_t c, TextStyle style) const override;

private:
    std::shared_ptr<CharAdvances> advances_;
};

// The text when it fits in width, else its longest head that fits with an
// ellipsis after it (never cut inside a character); just the ellipsis when
// nothing else fits.
QString ElideToWidth(const TextMeasurer& measurer, const QString& text, int width, TextStyle style = {});
