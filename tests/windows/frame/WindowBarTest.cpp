/*
 * Checks the bar of window buttons, from the functions that compute order, widths and shortened
 * captions up to real buttons on a TWindowBar and in a TMainWin. The functions are fed tables of
 * plain numbers and strings, so their expected values can be worked out by hand. New buttons are
 * placed only when a layout pass runs, so tests call LayOutPending, or LaidOut for the frame's
 * bar, before they read geometry. The frame fixture puts back the sort and maximise preferences,
 * which outlive a single test.
 */
#include "tests/support/BoundedWait.h"
#include "session/IRCSession.h"
#include "tests/windows/FrameTestSupport.h"
#include "windows/ElideKeepingEnds.h"
#include "windows/MySpeedButton.h"
#include "windows/frame/WindowBar.h"
#include "windows/frame/WindowBarCaptions.h"
#include "windows/frame/WindowBarSort.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

WindowBarKey Key(std::string caption, WindowBarKind kind, std::optional<std::string> host)
{
    return {std::move(caption), kind, std::move(host)};
}

// WindowBarOrder returns positions in the given list, not keys; they are turned into captions here
// so that a failure prints readable names.
std::vector<std::string> SortedCaptions(const std::vector<WindowBarKey>& keys, int tabBarSort)
{
    std::vector<std::string> captions;
    for (std::size_t i : WindowBarOrder(keys, tabBarSort))
        captions.push_back(keys[i].caption);
    return captions;
}

TEST(WindowBarOrder, SortsByOpeningServerOrKind)
{
    // The hosts "Abc.net" and "abc.net" differ only in case and must form one group. Two windows
    // have no host at all.
    const std::vector<WindowBarKey> opened{
        Key("Scripting", WindowBarKind::ScriptingConsole, std::nullopt),
        Key("zed.net", WindowBarKind::Server, "zed.net"),
        Key("#beta", WindowBarKind::Channel, "zed.net"),
        Key("carol", WindowBarKind::Query, "Abc.net"),
        Key("abc.net", WindowBarKind::Server, "Abc.net"),
        Key("#Alpha", WindowBarKind::Channel, "abc.net"),
        Key("DCC transfers", WindowBarKind::DCCTransfers, std::nullopt),
        Key("#alpha2", WindowBarKind::Channel, "zed.net"),
    };
    const std::vector<std::string> asOpened{"Scripting", "zed.net", "#beta", "carol",
                                            "abc.net", "#Alpha", "DCC transfers", "#alpha2"};
    // Sort 1 groups by server, each server's own window first, then its channels, then its
    // queries. Sort 2 goes by kind across all servers. Both order captions without regard to case
    // and put the windows without a server last. An unknown value such as 7 keeps the opening
    // order, as 0 does.
    const struct {
        int tabBarSort;
        std::vector<std::string> expected;
    } cases[] = {
        {0, asOpened},
        {1, {"abc.net", "#Alpha", "carol", "zed.net", "#alpha2", "#beta", "DCC transfers", "Scripting"}},
        {2, {"abc.net", "zed.net", "#Alpha", "#alpha2", "#beta", "carol", "DCC transfers", "Scripting"}},
        {7, asOpened},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortedCaptions(opened, c.tabBarSort), c.expected) << "TabBarSort " << c.tabBarSort;
}

// Narrower down to the readable width (48 here), then more rows, up to the
// last (8 here), before narrower still.
TEST(WindowBarOrder, ButtonWidthSharesTheBar)
{
    // Widths are whole pixels between 16 and 100. 1199 over 12 buttons gives 99, a single button
    // on 800 is held to 100, and 1000 buttons on 800 would get 6 each in eight rows, so the lower
    // limit of 16 applies.
    const struct {
        int barWidth;
        int buttons;
        int width;
    } cases[] = {
        {600, 12, 50},   {1200, 12, 100}, {1199, 12, 99}, {800, 1, 100},
        {1000, 20, 50},  // one row still readable
        {1000, 25, 76},  // 40 each in one row; two rows of 13
        {100, 12, 50},   // six rows of two
        {1000, 200, 40}, // every row in use: 25 in each
        {800, 1000, 16}, {0, 3, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowButtonWidth(c.barWidth, c.buttons, 48, 8), c.width) << c.barWidth << " / " << c.buttons;
}

// Buttons too narrow to tell their captions apart (37 here) take more rows,
// up to 12 here; where even those leave them too narrow, the rows stay 8.
TEST(WindowBarOrder, MoreRowsTellCaptionsApart)
{
    // The first case traced: eight rows need 26 buttons in a row, 800 / 26 = 30 wide; nine rows
    // need 23, 34 wide; ten rows need 21, 38 wide, the first to reach 37.
    const struct {
        int barWidth;
        int buttons;
        int apartWidth;
        WindowBarGrid grid;
    } cases[] = {
        {800, 201, 37, {38, 10}},   // 30 in 8 rows: ...14 for #ch014 and #ch114
        {1000, 201, 37, {38, 8}},   // apart within 8 rows
        {1200, 201, 37, {46, 8}},
        {800, 201, 0, {30, 8}},
        {800, 1000, 37, {16, 8}},   // 12 rows of 84 would still be 9 wide
        {1000, 20, 60, {100, 8}},   // two rows rather than one of 50
        {600, 12, 20, {50, 8}},
    };
    for (const auto& c : cases) {
        // The grid's maxRows is the limit that was settled on, not the rows in use: 20 buttons on
        // 1000 fill two rows and still report 8.
        const WindowBarGrid grid = WindowBarGridFor(c.barWidth, c.buttons, 48, c.apartWidth, 8, 12);
        EXPECT_EQ(grid.buttonWidth, c.grid.buttonWidth) << c.barWidth << " / " << c.buttons << " / " << c.apartWidth;
        EXPECT_EQ(grid.maxRows, c.grid.maxRows) << c.barWidth << " / " << c.buttons << " / " << c.apartWidth;
    }
}

TEST(WindowButton, CaptionKeepsAmpersandsAndAltNumber)
{
    MySpeedButton button(nullptr, nullptr, WindowBarKind::Channel);
    button.SetCaption("#rock&roll");
    // Qt takes a single & in button text as the mark of a shortcut letter, so it is doubled for
    // display. Caption() goes on giving the plain name.
    EXPECT_EQ(button.text(), QStringLiteral("#rock&&roll"));
    button.SetAltNum(1);
    EXPECT_EQ(button.text(), QStringLiteral("1 #rock&&roll"));
    // Renamed while Alt is held: the number comes off whole, the new name stays.
    button.SetCaption("newnick");
    EXPECT_EQ(button.text(), QStringLiteral("1 newnick"));
    // -1 stands for no number.
    button.SetAltNum(-1);
    EXPECT_EQ(button.text(), QStringLiteral("newnick"));
    EXPECT_EQ(button.Caption(), "newnick");
}

// Six pixels for each UTF-16 unit, the ellipsis one of them.
TEST(WindowButtonCaption, ShortensKeepingBothEnds)
{
    // With a fixed width for each unit the results do not depend on a font: "#ch101" is 36 wide
    // and fits 36 exactly, but not 35.
    const auto units = [](const QString& text) { return static_cast<int>(text.size()) * 6; };
    // The end gets its first three characters, then start and end take turns. At 66 there is room
    // for ten characters beside the ellipsis: three from the end, then seven in turn beginning
    // with the start, which makes "#ave" and "elname". A KeptEnds value replaces that first share,
    // so {2, 0} secures two from the start and then the end has its turn. The ellipsis stays even
    // at width 5, where it does not fit.
    const struct {
        const char* caption;
        int width;
        const char* shown;
        KeptEnds first = {};
    } cases[] = {
        {"#ch101", 36, "#ch101"},
        {"#ch101", 35, "#\u2026101"},  // the end first: neighbours differ there
        {"#ch101", 24, "\u2026101"},
        {"#ch101", 5, "\u2026"},
        {"#averyveryverylongchannelname", 66, "#ave\u2026elname"},  // then both ends in turn
        {"", 0, ""},
        {"#a\U0001F600\U0001F600b", 30, "#\u2026\U0001F600b"},  // no character is cut in two
        {"#a\U0001F600\U0001F600b", 24, "\u2026\U0001F600b"},
        {"#ch0145", 30, "#\u2026145"},
        {"#ch0145", 30, "\u20260145", {0, 4}},  // beside #ch1145
        {"##linux-offtopic", 36, "#\u2026opic"},
        {"#linux-offtopic", 36, "#\u2026opic"},
        {"##linux-offtopic", 36, "##l\u2026ic", {2, 0}},  // the start first, then the end's turn
        {"#linux-offtopic", 36, "#li\u2026ic", {2, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElideKeepingEnds(QString::fromUtf8(c.caption), c.width, units, c.first), QString::fromUtf8(c.shown))
            << c.caption << " in " << c.width;
}

TEST(WindowButtonCaption, EndsThatTellApart)
{
    // Each pair is how many characters from the start or the end set a caption apart from every
    // different one. "#ch014" and "#ch114" share "14", so they need three from the end, while the
    // last digit is enough for "#ch015". "#linux" is itself the end of "##linux", so those two
    // need "#l" and "##" from the start. With no different caption to compare against, nothing is
    // needed.
    const struct {
        std::vector<const char*> captions;
        std::vector<KeptEnds> ends;
    } cases[] = {
        {{"#ch014", "#ch114", "#ch015"}, {{0, 3}, {0, 3}, {0, 1}}},
        {{"#linux", "##linux", "#ubuntu"}, {{2, 0}, {2, 0}, {0, 1}}},  // the end cannot tell the first two apart
        {{"#velko", "bob", "#velko"}, {{0, 1}, {0, 1}, {0, 1}}},      // equal names read alike
        {{"ab", "abab"}, {{0, 2}, {0, 3}}},                           // nothing short of the whole
        {{"#a\U0001F600", "#b\U0001F600"}, {{0, 2}, {0, 2}}},         // counted in characters
        {{"alone"}, {{0, 0}}},
        {{"#same", "#same"}, {{0, 0}, {0, 0}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<QString> captions;
        for (const char* caption : c.captions)
            captions.push_back(QString::fromUtf8(caption));
        const std::vector<KeptEnds> ends = EndsThatTellApart(captions);
        ASSERT_EQ(ends.size(), c.ends.size());
        for (std::size_t i = 0; i < ends.size(); ++i)
            EXPECT_TRUE(ends[i] == c.ends[i]) << c.captions[i] << ": " << ends[i].head << ", " << ends[i].tail;
    }
}

// On a bar of real buttons: short captions whole, long ones with both ends
// and an ellipsis, within the button, the whole caption as the tooltip.
TEST(WindowButtonCaption, NarrowButtonsShowBothEndsAndTheWholeCaptionAsTooltip)
{
    // Appends all the buttons before the single layout, so the widths are computed for the full
    // set.
    const auto fill = [](TWindowBar& bar, const std::vector<std::string>& captions) {
        std::vector<MySpeedButton*> buttons;
        for (const std::string& caption : captions) {
            buttons.push_back(new MySpeedButton(&bar, nullptr, WindowBarKind::Channel));
            buttons.back()->SetCaption(caption);
            bar.Insert(buttons.back(), bar.Buttons().size());
        }
        bar.LayOutPending();
        return buttons;
    };
    // Strictly less, so the text never takes up the whole width of the button.
    const auto fits = [](const MySpeedButton& button) {
        return button.fontMetrics().horizontalAdvance(button.ShownText()) < button.width();
    };
    const QString ellipsis(QChar(0x2026));

    TWindowBar few;
    // 400 for three buttons would be 133 each, so they get the greatest width, 100, and the long
    // name still has to be cut.
    few.resize(400, MySpeedButton::kHeight);
    const std::vector<MySpeedButton*> named = fill(few, {"#a", "#averyveryverylongchannelname", "#<b>bold</b>"});
    EXPECT_EQ(named[0]->ShownText(), QStringLiteral("#a"));
    EXPECT_EQ(named[0]->toolTip(), QStringLiteral("#a"));
    const QString longName = named[1]->ShownText();
    EXPECT_TRUE(longName.startsWith(QStringLiteral("#av")) && longName.endsWith(QStringLiteral("name")) && longName.contains(ellipsis))
        << longName.toStdString();
    EXPECT_TRUE(fits(*named[1]));
    EXPECT_EQ(named[1]->toolTip(), QStringLiteral("#averyveryverylongchannelname"));
    // Qt shows a tooltip as rich text when it looks like markup, so the name has to be escaped to
    // appear literally.
    EXPECT_TRUE(named[2]->toolTip().contains(QStringLiteral("#&lt;b&gt;bold&lt;/b&gt;"))) << "a name is never read as markup";
    // The number changes the shown text without another layout pass, and the tooltip stays free of
    // it.
    named[1]->SetAltNum(2);
    EXPECT_TRUE(named[1]->ShownText().startsWith(QStringLiteral("2 #"))) << "the Alt number stays in view";
    EXPECT_EQ(named[1]->toolTip(), QStringLiteral("#averyveryverylongchannelname"));

    // 200 channels on a bar that holds 25 in each of its rows.
    TWindowBar many;
    many.resize(1000, MySpeedButton::kHeight);
    std::vector<std::string> channels;
    // Adding 1000 and dropping the first digit pads to three places: 14 becomes 1014 and then
    // "#ch014".
    for (int i = 0; i < 200; ++i)
        channels.push_back("#ch" + std::to_string(1000 + i).substr(1));
    const std::vector<MySpeedButton*> buttons = fill(many, channels);
    EXPECT_EQ(many.height(), TWindowBar::kMaxRows * MySpeedButton::kHeight);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const QString shown = buttons[i]->ShownText();
        // At 40 pixels a button must still show the last two digits, which is enough to tell
        // neighbours apart. Whether captions read alike across the whole bar is left to the test
        // at the frame's first size.
        EXPECT_TRUE(shown.endsWith(QString::fromStdString(channels[i]).right(2)) && fits(*buttons[i]))
            << channels[i] << " shows " << shown.toStdString();
        EXPECT_EQ(buttons[i]->toolTip(), QString::fromStdString(channels[i]));
        if (i > 0) {
            EXPECT_NE(shown, buttons[i - 1]->ShownText()) << channels[i] << " and the button before it";
        }
    }
}

TEST(WindowButton, NewTextColours)
{
    // A highlight turns the caption green and a message turns it red, except that with keepGreen
    // an already green caption stays green. The last row shows that a join leaves a red caption
    // red.
    const struct {
        std::uint32_t current;
        TIRCEvent kind;
        bool keepGreen;
        std::uint32_t expected;
    } cases[] = {
        {kCaptionBlack, EvNormal, false, kCaptionRed},
        {kCaptionBlack, EvHighlight, false, kCaptionGreen},
        {kCaptionGreen, EvMessage, false, kCaptionRed},   // a server window's button
        {kCaptionGreen, EvMessage, true, kCaptionGreen},  // a channel or query window's
        {kCaptionRed, EvHighlight, true, kCaptionGreen},
        {kCaptionRed, EvJoin, true, kCaptionRed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewTextCaptionColor(c.current, c.kind, c.keepGreen), c.expected);
}

// A shown, active frame with helpers to open windows on its bar. The windows and buttons vectors
// run in parallel, in the order of opening.
class WindowBarFrame : public testing::Test {
protected:
    WindowBarFrame() : frame(QuietSetup(&queries))
    {
        savedSort = Preferences.GetTabBarSort();
        savedMaximized = Preferences.GetMaximizedChildren();
        // Sort 0 keeps the opening order, so buttons[i] is also the button at place i on the bar.
        // Tests that index by position rely on it.
        Preferences.SetTabBarSort(0);
        frame.resize(900, 500);
        frame.show();
        frame.activateWindow();
        // Key events in the tests go to the focus widget, so the frame has to be active before any
        // are sent.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
    }
    ~WindowBarFrame() override
    {
        Preferences.SetTabBarSort(savedSort);
        Preferences.SetMaximizedChildren(savedMaximized);
    }

    // Children shown as they would be: each adds its button when shown.
    RecordingConversation* OpenWindow(const std::string& caption)
    {
        auto* window = new RecordingConversation(nullptr, WindowBarKind::Query, caption);
        QMdiSubWindow* sub = frame.AddChild(window);
        sub->show();
        // AddWindowButton comes after the sub-window is shown, because that call also settles
        // whether the frame's first child is maximised.
        buttons.push_back(frame.AddWindowButton(caption, window, WindowBarKind::Query, nullptr));
        window->frame = &frame;
        window->button = buttons.back();
        windows.push_back(window);
        return window;
    }

    void OpenWindows(int count)
    {
        for (int i = 1; i <= count; ++i)
            OpenWindow("w" + std::to_string(i));
    }

    TFrameChild* Active() const { return frame.ActiveChild(); }

    // The bar lays out in the next pass of the event loop.
    void LaidOut() { frame.TaskBar()->LayOutPending(); }

    // Ask for this again before every key, since switching children moves the focus. The frame
    // stands in when nothing has the focus; the cast is needed because QTest wants a widget it can
    // change.
    QWidget* FocusTarget() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget() : const_cast<TMainWin*>(&frame);
    }

    // The frame is set up with the address of this member, so it has to stay declared before the
    // frame: it is then built first and destroyed last.
    SilentQueries queries;
    TMainWin frame;
    std::vector<MySpeedButton*> buttons;
    std::vector<RecordingConversation*> windows;
    std::uint8_t savedSort = 1;
    bool savedMaximized = false;
};

TEST_F(WindowBarFrame, ButtonsShareTheBarWidth)
{
    OpenWindows(12);
    ASSERT_TRUE(frame.TaskBar()->isVisible());
    // Twelve buttons: 600 / 12 is 50 in one row, 100 takes six rows of two at 50, and 1300 / 12 is
    // 108, held to 100.
    const struct {
        int width;
        int buttonWidth;
    } cases[] = {{600, 50}, {100, 50}, {1300, 100}};
    for (const auto& c : cases) {
        frame.TaskBar()->resize(c.width, frame.TaskBar()->height());
        LaidOut();
        for (MySpeedButton* button : buttons)
            EXPECT_EQ(button->width(), c.buttonWidth) << c.width;
    }
}

// The frame at its first-start size with 200 channels: every caption reads
// unlike the others (...014 and ...114), each button in view, the whole name
// as its tooltip.
TEST_F(WindowBarFrame, TwoHundredChannelsAtTheFirstSizeNeverReadAlike)
{
    frame.resize(800, 600);
    // This server-like button takes place 0, so #ch014 is buttons[15] and #ch114 is buttons[115]
    // in the checks below.
    OpenWindow("irc.example.org");
    for (int i = 0; i < 200; ++i)
        OpenWindow("#ch" + std::to_string(1000 + i).substr(1));
    LaidOut();
    const TWindowBar& bar = *frame.TaskBar();
    ASSERT_GE(bar.ButtonWidth(), 16);
    std::map<QString, std::string> seen;
    for (const MySpeedButton* button : buttons) {
        const QString shown = button->ShownText();
        // When the text is already in the map, emplace leaves the old entry and returns it, so the
        // message can name both buttons that read alike.
        const auto [earlier, unseen] = seen.emplace(shown, button->Caption());
        EXPECT_TRUE(unseen) << button->Caption() << " and " << earlier->second << " both show " << shown.toStdString();
        EXPECT_LT(button->fontMetrics().horizontalAdvance(shown), button->width()) << button->Caption();
        EXPECT_EQ(button->toolTip(), QString::fromStdString(button->Caption()));
        EXPECT_TRUE(button->isVisibleTo(&frame) && bar.rect().contains(button->geometry())) << button->Caption();
    }
    EXPECT_EQ(buttons[15]->ShownText(), QStringLiteral("\u2026014"));
    EXPECT_EQ(buttons[115]->ShownText(), QStringLiteral("\u2026114"));

    // Wider, as before: eight rows, and more of the end in view.
    frame.resize(1200, 600);
    LaidOut();
    // Eight rows need 26 of the 201 buttons in each, which on the wider frame gives about 46
    // pixels apiece, room for one more character. The row height follows the bar's font.
    EXPECT_EQ(bar.height(), TWindowBar::kMaxRows * MySpeedButton::HeightFor(bar.font()));
    EXPECT_EQ(buttons[15]->ShownText(), QStringLiteral("\u2026h014"));
}

TEST_F(WindowBarFrame, HiddenWhileEmpty)
{
    EXPECT_FALSE(frame.TaskBar()->isVisible());
    OpenWindow("only");
    EXPECT_TRUE(frame.TaskBar()->isVisible());
    // Taking off the last button hides the bar at once, without waiting for a layout pass.
    frame.RemoveWindowButton(buttons[0]);
    EXPECT_FALSE(frame.TaskBar()->isVisible());
    frame.RemoveWindowButton(buttons[0]);  // no longer on the bar: ignored
    frame.RemoveWindowButton(nullptr);
}

TEST_F(WindowBarFrame, AltNumbersTheFirstTenAndSwitchesByDigit)
{
    OpenWindows(11);
    Activate(windows[0]);
    QTest::keyPress(FocusTarget(), Qt::Key_Alt, Qt::AltModifier);
    // The first nine buttons get 1 to 9 and the tenth gets 0, from (9 + 1) % 10. The eleventh has
    // no digit left and keeps -1.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->GetAltNum(), i < 10 ? static_cast<int>((i + 1) % 10) : -1) << i;
    EXPECT_EQ(buttons[9]->text(), QStringLiteral("0 w10"));

    // Alt with keypad digits is how Windows enters a character by its code, so it must not switch
    // windows.
    QTest::keyPress(FocusTarget(), Qt::Key_3, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(Active(), windows[0]);
    // Alt counts as still held after a switch: the next digits work without another press of it,
    // and the numbers go only on its release.
    QTest::keyPress(FocusTarget(), Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(Active(), windows[9]);
    EXPECT_TRUE(buttons[9]->isChecked());
    QTest::keyPress(FocusTarget(), Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(Active(), windows[1]);

    QTest::keyRelease(FocusTarget(), Qt::Key_Alt, Qt::AltModifier);
    for (MySpeedButton* button : buttons)
        EXPECT_EQ(button->GetAltNum(), -1);
    EXPECT_EQ(buttons[9]->text(), QStringLiteral("w10"));
    EXPECT_FALSE(frame.State().IsSet(MAINWIN_ALT_NUMBERS));
}

TEST_F(WindowBarFrame, CtrlTabStepsInBarOrderAndWraps)
{
    OpenWindows(3);
    // Stacking order differs from bar order: w2 on top.
    Activate(windows[1]);
    // Starting at index 1 of three: forward to 2, forward past the end to 0, back past the front
    // to 2, back to 1, forward to 2. Qt reports Shift+Tab as Key_Backtab, so the backward step
    // uses that key.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 2},
        {Qt::Key_Tab, Qt::ControlModifier, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {Qt::Key_F6, Qt::ControlModifier, 2},
    };
    for (const auto& step : steps) {
        QTest::keyPress(FocusTarget(), step.key, step.modifiers);
        EXPECT_EQ(Active(), windows[static_cast<std::size_t>(step.expected)]) << step.expected;
    }
}

TEST_F(WindowBarFrame, OnlyTheFirstWindowFollowsTheMaximisedBit)
{
    // Set before the first window opens, since only that one looks at the preference. The frame's
    // first-child flag must be cleared once it has.
    Preferences.SetMaximizedChildren(true);
    OpenWindow("first");
    auto* first = qobject_cast<QMdiSubWindow*>(windows[0]->parentWidget());
    EXPECT_TRUE(first->isMaximized());
    EXPECT_FALSE(frame.State().IsSet(MAINWIN_FIRST_CHILD));

    first->showNormal();
    // Set again after showNormal, so that the second window stays normal because it is the second
    // and not because the preference was off.
    Preferences.SetMaximizedChildren(true);
    OpenWindow("second");
    EXPECT_FALSE(qobject_cast<QMdiSubWindow*>(windows[1]->parentWidget())->isMaximized());
}

TEST(WindowBarFirstWindow, OpensNormalWithoutTheBit)
{
    SilentQueries queries;
    const bool saved = Preferences.GetMaximizedChildren();
    Preferences.SetMaximizedChildren(false);
    TMainWin frame(QuietSetup(&queries));
    frame.show();
    auto* window = new RecordingConversation(nullptr, WindowBarKind::Query, "q");
    QMdiSubWindow* sub = frame.AddChild(window);
    // The caller maximises the window itself; adding its button has to bring it back to normal
    // because the preference is off.
    sub->showMaximized();
    frame.AddWindowButton("q", window, WindowBarKind::Query, nullptr);
    EXPECT_FALSE(sub->isMaximized());
    Preferences.SetMaximizedChildren(saved);
}

// Passes of inserts and removals, at a width that changes or stays: after
// each layout every button sits at its place in the bar, shown.
TEST(WindowBarPlaces, EveryPassLeavesEachButtonAtItsPlace)
{
    TWindowBar bar;
    bar.resize(4000, MySpeedButton::kHeight);
    std::vector<MySpeedButton*> made;
    // Positions past the end are allowed: 99 is used on a bar of three buttons and adds the new
    // one at the end.
    const auto insert = [&](std::size_t position) {
        made.push_back(new MySpeedButton(&bar, nullptr, WindowBarKind::Query));
        bar.Insert(made.back(), position);
    };
    // The passes run on one bar, each starting from what the one before it left, so their order is
    // part of the test. The pass of 60 brings the bar to 66 buttons and narrows them from 100 to
    // 60. Its inserts all go among the first places, so buttons already laid out have to move.
    const struct {
        const char* pass;
        std::function<void()> change;
    } passes[] = {
        {"first buttons", [&] { insert(0); insert(1); insert(2); }},
        {"one at the end", [&] { insert(99); }},
        {"one in the middle", [&] { insert(2); }},
        {"one in front", [&] { insert(0); }},
        {"many, the bar narrowing", [&] { for (int i = 0; i < 60; ++i) insert(static_cast<std::size_t>(i % 7)); }},
        {"one removed", [&] { bar.Remove(bar.Buttons()[3]); }},
        {"the bar resized", [&] { bar.resize(900, MySpeedButton::kHeight); }},
        {"one more at its narrowest", [&] { insert(5); }},
    };
    for (const auto& p : passes) {
        p.change();
        bar.LayOutPending();
        const std::vector<MySpeedButton*>& buttons = bar.Buttons();
        const int perRow = bar.ButtonsPerRow();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const int index = static_cast<int>(i);
            // The remainder gives the column and the quotient the row: with 17 in a row, button 20
            // sits in row 1, column 3.
            EXPECT_EQ(buttons[i]->geometry(), QRect(index % perRow * bar.ButtonWidth(), index / perRow * MySpeedButton::kHeight,
                                                    bar.ButtonWidth(), MySpeedButton::kHeight))
                << p.pass << ", button " << i;
            EXPECT_FALSE(buttons[i]->isHidden()) << p.pass << ", button " << i;
        }
    }
}

// Buttons too narrow to read wrap into rows; the bar grows to them, up to
// its last row.
TEST(WindowBarPlaces, WrapsIntoRowsUpToTheLast)
{
    TWindowBar bar;
    bar.resize(800, MySpeedButton::kHeight);
    // On 800, 16 buttons are 50 wide in one row; 17 would be 47, so they wrap into two. For 50
    // buttons, three rows of 17 would again give 47, so it takes four rows of 13. The counts must
    // rise from case to case, because the loop only adds buttons.
    const struct {
        int buttons;
        int rows;
    } cases[] = {{8, 1}, {16, 1}, {17, 2}, {50, 4}, {200, 8}, {1000, TWindowBar::kMaxRows}};
    for (const auto& c : cases) {
        while (static_cast<int>(bar.Buttons().size()) < c.buttons)
            bar.Insert(new MySpeedButton(&bar, nullptr, WindowBarKind::Query), bar.Buttons().size());
        bar.LayOutPending();
        EXPECT_EQ(bar.height(), c.rows * MySpeedButton::kHeight) << c.buttons << " buttons";
        const MySpeedButton* last = bar.Buttons().back();
        // Checked only where the rows have room for every button; with 1000 the last one can lie
        // beyond the final row.
        if (c.buttons <= bar.ButtonsPerRow() * TWindowBar::kMaxRows) {
            EXPECT_TRUE(bar.rect().contains(last->geometry())) << c.buttons << " buttons";
        }
    }
}

TEST_F(WindowBarFrame, SortedByTabBarSortAsButtonsArrive)
{
    // All three are queries, so sorting by kind leaves only the captions to compare, without
    // regard to case: Mike goes between alpha and zulu.
    Preferences.SetTabBarSort(2);
    OpenWindow("zulu");
    OpenWindow("alpha");
    OpenWindow("Mike");
    std::vector<std::string> order;
    for (const MySpeedButton* button : frame.TaskBar()->Buttons())
        order.push_back(button->Caption());
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "Mike", "zulu"}));
    LaidOut();
    // Starts below zero because the first button sits at x 0.
    int x = -1;
    for (const MySpeedButton* button : frame.TaskBar()->Buttons()) {
        EXPECT_GT(button->x(), x);
        x = button->x();
    }
}

// A burst of new windows: each button goes in at its place, so the bar ends
// in the order one sort of all of them gives, and is laid out once, later.
TEST_F(WindowBarFrame, BurstInsertsInTheOrderOfOneSort)
{
    TServerWin* zed = frame.OpenServerWindow(ServerSettings("zed.example"));
    TServerWin* abc = frame.OpenServerWindow(ServerSettings("Abc.example"));
    // Pairs such as "Alpha" and "alpha" or "echo" and "ECHO" differ only in case, so the order
    // between equals is tested too. Of the 48 windows in a round, each of the 16 captions comes up
    // once with each of the three kinds.
    const std::vector<std::string> captions{"kilo", "Alpha", "bravo", "alpha", "#ops", "#Ops", "zulu", "Mike", "#a",
                                            "echo", "ECHO", "x", "#zz", "delta", "Delta", "golf"};
    const WindowBarKind kinds[] = {WindowBarKind::Query, WindowBarKind::Channel, WindowBarKind::DCCTransfers};
    for (const int tabBarSort : {0, 1, 2}) {
        Preferences.SetTabBarSort(static_cast<std::uint8_t>(tabBarSort));
        // Puts the two server buttons already on the bar in order under the new setting, since
        // each insert looks for its place among sorted buttons.
        frame.SortWindowButtons();
        // These windows are never added to the frame as children, so the test owns them and can
        // end them all at once.
        std::vector<std::unique_ptr<RecordingConversation>> burst;
        // In the order they arrived: the server windows' first.
        std::vector<const MySpeedButton*> arrived{zed->WindowButton(), abc->WindowButton()};
        for (std::size_t i = 0; i < captions.size() * 3; ++i) {
            const WindowBarKind kind = kinds[i % 3];
            // Transfer windows belong to no server. The others change server every two steps: i 0
            // and 1 go to abc, 3 to zed.
            TServerWin* server = kind == WindowBarKind::DCCTransfers ? nullptr : (i / 2) % 2 ? zed : abc;
            burst.push_back(std::make_unique<RecordingConversation>(server, kind, captions[i % captions.size()]));
            arrived.push_back(frame.AddWindowButton(captions[i % captions.size()], burst.back().get(), kind, nullptr));
        }
        // Nothing placed yet; everything placed in one pass.
        for (std::size_t i = 2; i < arrived.size(); ++i)
            EXPECT_TRUE(arrived[i]->isHidden());
        LaidOut();

        // The keys are taken in order of arrival and not from the bar, so one sort over all of
        // them is an independent answer to compare the step-by-step inserts with.
        std::vector<WindowBarKey> keys;
        for (const MySpeedButton* button : arrived) {
            const TIRCSession* session = TMainWin::SessionOfWindow(button->Window());
            keys.push_back({button->Caption(), button->Kind(),
                            session ? std::optional<std::string>(session->ServerHost) : std::nullopt});
        }
        std::vector<const MySpeedButton*> expected;
        for (std::size_t i : WindowBarOrder(keys, tabBarSort))
            expected.push_back(arrived[i]);
        const std::vector<MySpeedButton*> onBar = frame.TaskBar()->Buttons();
        EXPECT_EQ(std::vector<const MySpeedButton*>(onBar.begin(), onBar.end()), expected) << "TabBarSort " << tabBarSort;
        // In reading order: rows down, each left to right.
        std::pair<int, int> place{-1, -1};
        for (const MySpeedButton* button : onBar) {
            EXPECT_FALSE(button->isHidden());
            // Pairs compare y first and then x, so a greater pair means further right in the same
            // row or in a lower row. Being strict, it also rules out two buttons in one place.
            EXPECT_GT(std::make_pair(button->y(), button->x()), place);
            place = {button->y(), button->x()};
        }
        // The burst's windows go, and their buttons with them.
        burst.clear();
        // Only the two server buttons may remain, which also gives the next sort setting the same
        // start.
        EXPECT_EQ(frame.TaskBar()->Buttons().size(), 2u);
    }
}

}  // namespace
