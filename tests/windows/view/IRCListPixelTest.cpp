// What the view puts on the screen, read back from grab() with a font drawn
// without antialiasing.
#include "tests/windows/ViewFixture.h"

#include "windows/view/RunSink.h"

#include <QImage>
#include <QPainter>

namespace {

// Antialiasing would blend the glyph edges with the background, and the tests count pixels of one
// exact colour.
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
        // Without the fixture's measurer the view measures with its own font, so the layout fits
        // the glyphs that are really drawn.
        view->SetTextMeasurer(nullptr);
        view->setFont(SharpFont());
    }

    QImage Grab() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Leaves out the two-pixel strip beside the scroll bar, which has its own test.
    QRect TextArea() const { return QRect(TextLeft(), 0, kTextWidth - 2 - TextLeft(), kHeight - 1); }
};

TEST_F(ViewPixels, PaletteColourWithAnIgnoredBackground)
{
    // The literal is split after \x03 because a hex escape takes in every hex digit that follows,
    // and the 5 would become part of it.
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
    // Four characters of at least 10 by 10 pixels make 400, more than thin strokes would fill.
    EXPECT_GT(black, 4 * 10 * 10) << "a block, not just glyphs";
    EXPECT_GT(Count(image, TextArea(), QColor(255, 255, 255)), 0);
}

TEST_F(ViewPixels, DirectColourIsRedInTheLowestByte)
{
    // Read as a number, FF0000 has FF in its third byte and 00 in its lowest. With red in the
    // lowest byte that is pure blue.
    view->AddRow("bob", "\x04" "FF0000MMMM", EvMessage);
    const QImage image = Grab();
    EXPECT_GT(Count(image, TextArea(), QColor(0, 0, 255)), 20);
    EXPECT_EQ(Count(image, TextArea(), QColor(255, 0, 0)), 0);
}

TEST_F(ViewPixels, SelectingFromTheTimestampColumnDrawsItsCellWhiteOnBlue)
{
    view->AddRow("bob", "hello", EvMessage);
    // The timestamp cell of the bottom line, which ends two pixels above the lower edge of the
    // view.
    const QRect cell(2, kHeight - 2 - view->LineHeight(), view->TimestampWidth() - 2, view->LineHeight());
    EXPECT_EQ(Count(Grab(), cell, QColor(0, 0, 255)), 0);

    // The button is not released, so the selection is still shown when the image is grabbed.
    Press(view.get(), {5, kHeight - 5});
    MoveWithButton(view.get(), {TextLeft() + 20, kHeight - 5});
    const QImage image = Grab();
    EXPECT_GT(Count(image, cell, QColor(0, 0, 255)), cell.width() * cell.height() / 2);
    EXPECT_GT(Count(image, cell, QColor(255, 255, 255)), 10);
}

TEST_F(ViewPixels, TheStripBesideTheScrollBarIsTextBackground)
{
    colours.SetColor(ClrTextBackground, Rgb(10, 200, 30));
    view->AddRow("bob", "hello", EvMessage);
    const QImage image = Grab();
    // The count equals the area of the strip, so a single pixel of another colour fails the test.
    EXPECT_EQ(Count(image, QRect(kTextWidth - 2, 0, 2, kHeight), QColor(10, 200, 30)), 2 * kHeight);
}

namespace {

// Draws each text in black at its own x on a white image, all with the same top and style.
QImage DrawnRuns(const std::vector<std::pair<int, QString>>& runs, TextStyle style = {})
{
    QImage image(200, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterRunSink sink(painter, SharpFont());
    for (const auto& [x, text] : runs)
        sink.DrawRun(x, 4, image.rect(), text, style, Qt::black);
    return image;
}

}  // namespace

TEST(RunPixels, ARunLooksTheSameDrawnWholeOrInPiecesAtTheMeasuredAdvances)
{
    FontMeasurer measurer(SharpFont());
    const struct {
        QString left, right;
        TextStyle style;
    } cases[] = {
        {QStringLiteral("hello "), QStringLiteral("world"), {}},
        {QStringLiteral("Wi"), QStringLiteral("ll AV.;"), {true, false, false}},
        {QStringLiteral("caf\u00e9 "), QStringLiteral("na\u00efve"), {}},
    };
    for (const auto& c : cases) {
        // The second piece starts at 10 plus the measured advances of the left part. If measuring
        // and drawing disagreed by a pixel, the two images would differ.
        int split = 10;
        for (QChar ch : c.left)
            split += measurer.Advance(ch.unicode(), c.style);
        const QImage whole = DrawnRuns({{10, c.left + c.right}}, c.style);
        EXPECT_EQ(whole, DrawnRuns({{10, c.left}, {split, c.right}}, c.style)) << c.left.toStdString();
        // Some pixel must not be white, otherwise two blank images would pass as equal.
        EXPECT_LT(Count(whole, whole.rect(), QColor(Qt::white)), whole.width() * whole.height());
    }
}

TEST(RunPixels, AnUnderlinedRunHasALineUnderItsWholeWidth)
{
    // The longest dark row below the glyphs' middle, in pixels.
    const auto longestRow = [](const QImage& image) {
        int longest = 0;
        for (int y = image.height() / 2; y < image.height(); ++y)
            longest = std::max(longest, Count(image, QRect(0, y, image.width(), 1), QColor(Qt::black)));
        return longest;
    };
    FontMeasurer measurer(SharpFont());
    // The spaces keep the letters' own rows under half the width, so only an underline that also
    // runs below the spaces can reach the full width.
    const QString text = QStringLiteral("a a a a");
    int width = 0;
    for (QChar c : text)
        width += measurer.Advance(c.unicode(), {false, false, true});
    EXPECT_LT(longestRow(DrawnRuns({{10, text}})), width / 2);
    EXPECT_GE(longestRow(DrawnRuns({{10, text}}, {false, false, true})), width - 2);
}

TEST(RunPixels, ASoftHyphenDrawsNothing)
{
    // The image starts out white, so one drawn pixel is enough to fail.
    const QImage image = DrawnRuns({{10, QStringLiteral("\u00ad\u00ad\u00ad")}});
    EXPECT_EQ(Count(image, image.rect(), QColor(Qt::white)), image.width() * image.height());
}
