// What the view puts on the screen, read back from grab() with a font drawn
// without antialiasing.
#include "tests/windows/ViewFixture.h"

#include <QImage>

namespace {

// Without antialiasing a glyph has no blended edge pixels, so Count can look for the exact text
// colour.
QFont SharpFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"), 14);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Pixels of exactly that colour inside the area.
int Count(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence <= in both
    // loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour)
                ++count;
        }
    }
    return count;
}

}  // namespace

class ViewPixels : public ViewTest {
protected:
    ViewPixels()
    {
        view->SetTextMeasurer(nullptr);
        view->setFont(SharpFont());
    }

    // RGB32 has no transparency, so the pixels compare equal to opaque QColor values.
    QImage Grab() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Stops 2 pixels short of kTextWidth, which leaves out the strip that the last test looks at.
    QRect TextArea() const { return QRect(TextLeft(), 0, kTextWidth - 2 - TextLeft(), kHeight - 1); }
};

TEST_F(ViewPixels, PaletteColourWithAnIgnoredBackground)
{
    // The literal is split because a hex escape takes all hex digits that follow: unsplit, the 5
    // would become part of the character code.
    view->AddRow("bob", "\x03" "5,99MMMM", EvMessage);
    const QImage image = Grab();
    EXPECT_GT(Count(image, TextArea(), QColor(128, 0, 0)), 20);
    EXPECT_EQ(Count(image, TextArea(), QColor(0, 0, 0)), 0) << "nothing drawn in the kind's colour";
}

TEST_F(ViewPixels, ReverseWithoutABackgroundDrawsABlockOfTheTextColour)
{
    view->AddRow("bob", "\x16MMMM", EvMessage);
    const QImage image = Grab();
    const int black = Count(image, TextArea(), QColor(0, 0, 0));
    // 400 pixels, or 100 for each of the four letters; the white counted below is the glyphs
    // inside the block.
    EXPECT_GT(black, 4 * 10 * 10) << "a block, not just glyphs";
    EXPECT_GT(Count(image, TextArea(), QColor(255, 255, 255)), 0);
}

TEST_F(ViewPixels, DirectColourIsRedInTheLowestByte)
{
    // Read as the number 0xFF0000 with red in the lowest byte, this is red 0, green 0, blue 255.
    view->AddRow("bob", "\x04" "FF0000MMMM", EvMessage);
    const QImage image = Grab();
    EXPECT_GT(Count(image, TextArea(), QColor(0, 0, 255)), 20);
    EXPECT_EQ(Count(image, TextArea(), QColor(255, 0, 0)), 0);
}

TEST_F(ViewPixels, SelectingFromTheTimestampColumnDrawsItsCellWhiteOnBlue)
{
    view->AddRow("bob", "hello", EvMessage);
    // The only row lies at the bottom of the view, so its cell is measured upwards from kHeight.
    const QRect cell(2, kHeight - 2 - view->LineHeight(), view->TimestampWidth() - 2, view->LineHeight());
    // Counted before the drag as well, to show that the blue comes from the selection.
    EXPECT_EQ(Count(Grab(), cell, QColor(0, 0, 255)), 0);

    Press(view.get(), {5, kHeight - 5});
    MoveWithButton(view.get(), {TextLeft() + 20, kHeight - 5});
    const QImage image = Grab();
    // Only over half the cell, since the timestamp's white glyphs cover some of the blue.
    EXPECT_GT(Count(image, cell, QColor(0, 0, 255)), cell.width() * cell.height() / 2);
    EXPECT_GT(Count(image, cell, QColor(255, 255, 255)), 10);
}

TEST_F(ViewPixels, TheStripBesideTheScrollBarIsTextBackground)
{
    colours.SetColor(ClrTextBackground, Rgb(10, 200, 30));
    view->AddRow("bob", "hello", EvMessage);
    const QImage image = Grab();
    // Equality, not a minimum: all pixels of the strip, 2 wide and kHeight high, must have the
    // colour.
    EXPECT_EQ(Count(image, QRect(kTextWidth - 2, 0, 2, kHeight), QColor(10, 200, 30)), 2 * kHeight);
}
