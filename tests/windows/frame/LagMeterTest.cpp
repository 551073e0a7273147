/*
 * Checks the status bar's lag meter in two steps, first the layout worked out for a lag, then the
 * pixels painted from it, and after that how the status panels divide the bar's width. The layout
 * cases use a panel away from the origin, so a missing offset would show.
 */
#include "windows/frame/LagMeter.h"
#include "windows/frame/StatusPanels.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <optional>

namespace {

const QColor kFace(200, 200, 200);

TEST(LagMeter, LayoutAtEachLag)
{
    // The bar keeps 1 px clear of the panel's edge, so it starts at 101, 3 and is at most 58 wide.
    // The expected widths follow 60 * lag / 10 - 1: 17 for 3 s, 23 for 4 s and 53 for 9 s. From 10
    // s on the bar is full.
    const QRect panel(100, 2, 60, 20);
    const struct {
        int lag;
        bool on;
        QString text;
        std::optional<QRect> bar;
        QColor color;
    } cases[] = {
        {0, false, QString(), std::nullopt, QColor()},
        {5, false, QString(), std::nullopt, QColor()},
        {0, true, QStringLiteral("No lag"), std::nullopt, QColor()},
        {3, true, QStringLiteral("Lag: 3s"), QRect(101, 3, 17, 18), QColor(0, 128, 0)},
        {4, true, QStringLiteral("Lag: 4s"), QRect(101, 3, 23, 18), QColor(255, 255, 0)},
        {9, true, QStringLiteral("Lag: 9s"), QRect(101, 3, 53, 18), QColor(255, 0, 0)},
        {10, true, QStringLiteral("Lag: 10s"), QRect(101, 3, 58, 18), QColor(255, 0, 0)},
        {15, true, QStringLiteral("Lag: 15s"), QRect(101, 3, 58, 18), QColor(255, 0, 0)},
    };
    for (const auto& c : cases) {
        const LagMeterLook look = LagMeterLayout(panel, c.lag, c.on);
        EXPECT_EQ(look.text, c.text) << c.lag << " " << c.on;
        EXPECT_EQ(look.bar, c.bar) << c.lag << " " << c.on;
        if (c.bar) {
            EXPECT_EQ(look.barColor, c.color) << c.lag;
        }
    }
}

QImage Render(int lag, bool on)
{
    QImage image(60, 40, QImage::Format_RGB32);
    // White differs from the face colour, so a pixel the meter fails to paint is noticed.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawLagMeter(painter, QRect(0, 0, 60, 40), lag, on, kFace, 3);
    return image;
}

TEST(LagMeter, Drawn)
{
    const int row = 37;  // below the text
    const struct {
        int lag;
        bool on;
        QColor atStart;
        QColor atEnd;
    } cases[] = {
        {0, false, kFace, kFace},
        {0, true, kFace, kFace},
        {3, true, QColor(0, 128, 0), kFace},
        {9, true, QColor(255, 0, 0), kFace},
        {15, true, QColor(255, 0, 0), QColor(255, 0, 0)},
    };
    for (const auto& c : cases) {
        const QImage image = Render(c.lag, c.on);
        // Columns 1 and 58 are the first and last a bar can fill, 0 and 59 the edge around it. At
        // 9 s the bar ends at column 53, so 58 is still face.
        EXPECT_EQ(QColor(image.pixel(1, row)), c.atStart) << c.lag;
        EXPECT_EQ(QColor(image.pixel(58, row)), c.atEnd) << c.lag;
        EXPECT_EQ(QColor(image.pixel(0, row)), kFace) << c.lag;
        EXPECT_EQ(QColor(image.pixel(59, row)), kFace) << c.lag;
    }
    // Switched off nothing is written: the whole panel is face.
    const QImage off = Render(7, false);
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x)
            ASSERT_EQ(QColor(off.pixel(x, y)), kFace);
}

TEST(StatusPanels, FirstPanelTakesTheRest)
{
    // The other panels and the space after them need 332 px: 800 - 332 = 468. A narrower bar gives
    // 0, not a negative width.
    EXPECT_EQ(TStatusPanels::FirstPanelWidth(800), 468);
    EXPECT_EQ(TStatusPanels::FirstPanelWidth(332), 0);
    EXPECT_EQ(TStatusPanels::FirstPanelWidth(100), 0);
    TStatusPanels panels;
    panels.resize(800, panels.height());
    const int h = panels.height();
    EXPECT_EQ(panels.PanelRect(0), QRect(0, 0, 468, h));
    EXPECT_EQ(panels.PanelRect(3), QRect(648, 0, 60, h));
    EXPECT_EQ(panels.PanelRect(4), QRect(708, 0, 60, h));
}

}  // namespace
