/*
 * Checks how the topic line turns a formatted string into drawing calls, pixels and a change of
 * focus. The drawing tests paint into a recording sink with fixed character widths, so positions
 * can be worked out by hand, while the pixel test grabs the real widget.
 */
#include "tests/windows/WindowsTestSupport.h"
#include "windows/conversation/IRCTopic.h"

#include <QImage>
#include <QLineEdit>
#include <gtest/gtest.h>

TEST(Topic, DrawsOneFormattedLine)
{
    TIRCTopic topic;
    topic.resize(300, 20);
    // Code 02 switches bold on and off and 16 reverses. The literal is split because the "b" of
    // "bold" would otherwise be read as part of the hex escape.
    topic.SetTopic("\x02" "bold\x02 plain \x16" "rev");
    RecordingSink sink;
    topic.Paint(sink, FixedMeasurer(6, 8, 12));
    ASSERT_EQ(sink.runs.size(), 3u);
    EXPECT_EQ(sink.runs[0].text, QStringLiteral("bold"));
    EXPECT_TRUE(sink.runs[0].style.bold);
    EXPECT_EQ(sink.runs[0].colour, QColor(Qt::black));
    EXPECT_EQ(sink.runs[1].text, QStringLiteral(" plain "));
    EXPECT_FALSE(sink.runs[1].style.bold);
    // Four bold characters of 8 pixels each; the codes themselves take no width.
    EXPECT_EQ(sink.runs[1].x, 4 * 8);
    EXPECT_EQ(sink.runs[2].colour, QColor(Qt::white)) << "reversed without a background turns white";
    EXPECT_EQ(sink.runs[0].top, 0);
    EXPECT_EQ(sink.fills.front().rect, QRect(0, 0, 300, 20));
    EXPECT_EQ(sink.fills.front().colour, QColor(Qt::white));
}

TEST(Topic, LongRunsDrawWhole)
{
    TIRCTopic topic;
    topic.resize(300, 20);
    const std::string topicText(2000, 'y');
    topic.SetTopic(topicText);
    RecordingSink sink;
    topic.Paint(sink, FixedMeasurer(6, 8, 12));
    ASSERT_EQ(sink.runs.size(), 1u);
    EXPECT_EQ(sink.runs[0].text.size(), 2000);
    EXPECT_EQ(sink.runs[0].clip, QRect(0, 0, 300, 20)) << "clipped, never wrapped";
}

TEST(Topic, PixelsAndTheBackground)
{
    TIRCTopic topic;
    QFont font(QStringLiteral("DejaVu Sans Mono"), 14);
    // Without smoothing the strokes are pure red, so exact colours can be counted.
    font.setStyleStrategy(QFont::NoAntialias);
    topic.setFont(font);
    topic.resize(200, 24);
    // Red is in the lowest byte, hence yellow from 00FFFF.
    topic.SetBackground(0x00FFFF);  // yellow
    topic.SetTopic("\x03" "4MMM");
    const QImage image = topic.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0;
    // Leaves out the bottom row, which is drawn in the button colour.
    for (int y = 0; y < image.height() - 1; ++y) {
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(image.pixelColor(199, 1), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(100, 23), topic.palette().color(QPalette::Button));
}

TEST(Topic, AReleasedButtonGivesTheFocusToTheInputLine)
{
    QWidget window;
    auto* topic = new TIRCTopic(&window);
    auto* input = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    topic->setGeometry(0, 0, 200, 20);
    input->setGeometry(0, 30, 200, 20);
    other->setGeometry(0, 60, 200, 20);
    topic->SetInputCtrl(input);
    window.show();
    other->setFocus();
    // The focus moves from the other edit to the one given to SetInputCtrl.
    Press(topic, {5, 5});
    Release(topic, {5, 5});
    EXPECT_EQ(window.focusWidget(), input);
}
