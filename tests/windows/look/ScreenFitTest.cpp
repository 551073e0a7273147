/*
 * Checks that windows stay within the available screen area and that panel texts, window buttons
 * and caption colours fit or stay readable under the looks from Looks.h. Tests that vary the look
 * apply it before building the widget under test, so the widget starts with that font and palette
 * and is gone before the old ones return. Geometry is read only after posted events are delivered
 * or a layout is requested directly. FitIntoArea is also tested alone with plain rectangles, which
 * needs no window.
 */
#include "settings/Prefs.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "tests/windows/look/Looks.h"
#include "windows/QtColors.h"
#include "windows/forms/FormStorage.h"
#include "windows/frame/LagMeter.h"
#include "windows/frame/StatusPanels.h"
#include "windows/frame/WindowBar.h"
#include "windows/servers/ServersWin.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Compares the raw text, mnemonic ampersand included, so "&Add" is found but "Add" is not. Returns
// the first match, or null when there is none.
QPushButton* Button(const QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// A button the user can reach: shown, inside its window and on the screen.
void ExpectReachable(const QWidget& window, const QString& text, const std::string& look)
{
    const QPushButton* button = Button(window, text);
    // A missing button ends only this helper, so the caller goes on to check its remaining
    // buttons.
    ASSERT_TRUE(button) << text.toStdString();
    EXPECT_TRUE(button->isVisible()) << text.toStdString() << ", " << look;
    EXPECT_TRUE(OnScreen(window).contains(OnScreen(*button))) << text.toStdString() << ", " << look;
    EXPECT_TRUE(AvailableArea().contains(OnScreen(*button))) << text.toStdString() << ", " << look;
}

// Frames are locals of the test bodies and so are destroyed before queries, whose address they are
// given.
class ScreenFit : public testing::Test {
protected:
    TempHome home;
    SilentQueries queries;
};

}  // namespace

TEST(FitIntoArea, ShrinksAndMovesTheWindowWithItsFrameIntoTheArea)
{
    // The frame margins leave room for 800 - 2 - 2 = 796 by 500 - 20 - 2 = 478, starting at (2,
    // 20). A 300x200 window pushed back from the right and bottom edges lands at 800 - 2 - 300 =
    // 498 and 500 - 2 - 200 = 298. The minimum size wins over the area: a width of 850 is kept
    // although only 796 fit, and the window then stays at the left edge and runs over the right
    // one.
    const QRect area(0, 0, 800, 500);
    const QMargins frame(2, 20, 2, 2);
    const struct {
        const char* what;
        QRect window;
        QSize minimum;
        QRect fitted;
    } cases[] = {
        {"fits already", {100, 100, 400, 300}, {0, 0}, {100, 100, 400, 300}},
        {"too large", {0, 0, 800, 600}, {0, 0}, {2, 20, 796, 478}},
        {"past the right and bottom edges", {700, 400, 300, 200}, {0, 0}, {498, 298, 300, 200}},
        {"past the top left", {-50, -10, 300, 200}, {0, 0}, {2, 20, 300, 200}},
        {"minimum larger than the area", {0, 0, 900, 700}, {850, 100}, {2, 20, 850, 478}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitIntoArea(c.window, frame, c.minimum, area), c.fitted) << c.what;
}

TEST_F(ScreenFit, TheMainFrameOpensWithinTheScreen)
{
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        TMainWin frame(QuietSetup(&queries));
        frame.show();
        // Delivers the layout requests still queued after show(), so the geometry read below is
        // settled.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(AvailableArea().contains(frame.frameGeometry())) << look.name;
        const auto* panels = frame.findChild<TStatusPanels*>();
        ASSERT_TRUE(panels);
        EXPECT_TRUE(AvailableArea().contains(OnScreen(*panels))) << "the status bar, " << look.name;
    }
}

TEST_F(ScreenFit, AStoredPlacementLargerThanTheScreenIsFittedToIt)
{
    QWidget wide;
    // Twice the available size and starting left of the screen, so both size and position need
    // correcting. The placement is saved before the frame is constructed, under the name
    // "MainWin".
    wide.setGeometry(QRect(QPoint(-100, 50), AvailableArea().size() * 2));
    SaveFormPlacement(wide, "MainWin");
    TMainWin frame(QuietSetup(&queries));
    frame.show();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(AvailableArea().contains(frame.frameGeometry())) << frame.frameGeometry().width() << "x"
                                                                  << frame.frameGeometry().height();
}

TEST_F(ScreenFit, TheServersDialogFitsWithItsButtonsInReach)
{
    TMainWin frame(QuietSetup(&queries));
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        TServersWin dialog(frame);
        dialog.show();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(AvailableArea().contains(dialog.frameGeometry())) << look.name;
        for (const char* text : {"Connect", "Switch server", "Close", "Cancel", "&Add", "&Delete"})
            ExpectReachable(dialog, QString::fromLatin1(text), look.name);
    }
    frame.DestroyServerWindows();
}

// Texts each panel shows: for the network and the nick, ones that fill most
// of the panel at the default font.
TEST(StatusPanelsFit, NoPanelTextIsWiderThanItsPanel)
{
    // The clock texts and lag values use different digits because digits may differ in width in a
    // proportional font.
    const struct {
        int panel;
        QString text;
    } texts[] = {
        {1, QStringLiteral("ExampleNet")},      {2, QStringLiteral("velko_bot")},
        {3, LagMeterText(0)},                   {3, LagMeterText(10)},
        {3, LagMeterText(99)},                  {4, QStringLiteral("23:59:59")},
        {4, QStringLiteral("00:00:00")},        {4, QStringLiteral("18:48:08")},
    };
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        TStatusPanels panels;
        panels.resize(AvailableArea().width(), panels.height());
        const QFontMetrics metrics(panels.font());
        EXPECT_GE(panels.height(), metrics.height()) << look.name;
        for (const auto& t : texts)
            EXPECT_LE(metrics.horizontalAdvance(t.text) + 4, panels.PanelRect(t.panel).width())
                << t.text.toStdString() << " in panel " << t.panel << ", " << look.name;
        // The other panels could pass the checks above by taking the whole width; this makes sure
        // they leave panel 0 some.
        EXPECT_GT(panels.PanelRect(0).width(), 0) << "the hint keeps room, " << look.name;
    }
}

TEST(WindowBarFit, ButtonsAreTallEnoughForTheirCaption)
{
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        TWindowBar bar;
        auto* button = new MySpeedButton(&bar, nullptr, WindowBarKind::Channel);
        button->SetCaption("#velko");
        bar.Insert(button, 0);
        bar.resize(800, bar.height());
        // The bar is never shown and no events are delivered here, so the layout is run directly
        // before the heights are read.
        bar.LayOutPending();
        EXPECT_GE(button->height(), button->sizeHint().height()) << look.name;
        EXPECT_EQ(bar.height(), button->height()) << look.name;
    }
}

// Black stands for the palette's text; red and green keep their hue and
// are readable on every face.
TEST(CaptionColours, ReadableOnTheButtonFace)
{
    struct Face {
        const char* name;
        QColor face;
        QColor text;
    };
    std::vector<Face> faces{{"mid grey", QColor(128, 128, 128), Qt::black},
                            {"black", Qt::black, Qt::white},
                            {"white", Qt::white, Qt::black},
                            {"dark green", QColor(0, 60, 0), Qt::white}};
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        const QPalette palette = QApplication::palette();
        // The name pointer stays valid after the loop because Looks() returns a static vector; the
        // colours are copied while the look is still applied.
        faces.push_back({look.name.c_str(), palette.color(QPalette::Button), palette.color(QPalette::ButtonText)});
    }
    for (const Face& f : faces) {
        EXPECT_EQ(ShownCaptionColor(kCaptionBlack, f.face, f.text), f.text) << f.name;
        for (const std::uint32_t colour : {kCaptionRed, kCaptionGreen}) {
            const QColor shown = ShownCaptionColor(colour, f.face, f.text);
            EXPECT_GE(ContrastRatio(shown, f.face), 3.0) << f.name << ", " << colour;
            // The hue may move by one degree at most, so the contrast has to come from changing
            // something other than the hue.
            EXPECT_NEAR(shown.hslHue(), ToQColor(colour).hslHue(), 1) << f.name << ", " << colour;
        }
    }
}
