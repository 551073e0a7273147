/*
 * Checks how room is shared out in the frame. The first tests feed plain numbers to the functions
 * that work out cascade places and the nick list's width. The fixture tests then cascade, store,
 * restore and resize real child windows and compare their geometry with the same rules. Sizes that
 * depend on fonts or style are read from the widgets' hints, so those tests hold with other fonts.
 */
#include "tests/windows/ConversationTestSupport.h"
#include "windows/frame/CascadeChildren.h"
#include "windows/forms/FormStorage.h"
#include "windows/conversation/SideColumn.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>

namespace {

TEST(CascadePlaces, TwoThirdsOfTheAreaSteppedAndWrapped)
{
    const std::vector<QRect> places = CascadePlaces({900, 600}, 6, 30);
    ASSERT_EQ(places.size(), 6u);
    // 600 wide, 400 high: four steps of 30 fit below 200 px of room, then back to the top left.
    const int offsets[] = {0, 30, 60, 90, 120, 150};
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].size(), QSize(600, 400)) << i;
        EXPECT_EQ(places[i].topLeft(), QPoint(offsets[i], offsets[i])) << i;
    }
    // Two thirds of 300 by 150 is 200 by 100, which leaves 50 px of height: one step of 30 fits, a
    // second would need 60, so the third place is back at the corner.
    const std::vector<QRect> wrapped = CascadePlaces({300, 150}, 3, 30);
    EXPECT_EQ(wrapped[0].topLeft(), QPoint(0, 0));
    EXPECT_EQ(wrapped[1].topLeft(), QPoint(30, 30));
    EXPECT_EQ(wrapped[2].topLeft(), QPoint(0, 0));
}

TEST(CascadePlaces, NeverBelowTheMinimumNorBeyondTheArea)
{
    // Two thirds of the area is raised to the minimum first and cut to the area last. In the third
    // case 200 by 133 becomes 500 by 500 and then 300 by 200, so the area wins over the minimum.
    const struct {
        QSize area;
        QSize minimum;
        QSize size;
    } cases[] = {
        {{900, 600}, {0, 0}, {600, 400}},
        {{900, 600}, {700, 100}, {700, 400}},
        {{300, 200}, {500, 500}, {300, 200}},
        {{0, 0}, {}, {0, 0}},
    };
    for (const auto& c : cases) {
        const std::vector<QRect> places = CascadePlaces(c.area, 2, 20, c.minimum);
        EXPECT_EQ(places[0].size(), c.size) << c.area.width() << "x" << c.area.height();
    }
    EXPECT_TRUE(CascadePlaces({900, 600}, 0, 20).empty());
}

TEST(SideColumnWidth, TheSideColumnGivesWayFirst)
{
    const struct {
        int total;
        int expected;
    } cases[] = {
        {800, 140},  // room for both
        {340, 140},  // the text column just keeps its room
        {300, 100},  // the nick list shrinks first
        {240, 60},   // down to its minimum
        {100, 60},   // then the text column
    };
    for (const auto& c : cases)
        EXPECT_EQ(SideColumnWidth(c.total, 140, 60, 200), c.expected) << c.total;
}

class FrameArrange : public ConversationFixture {};

TEST_F(FrameArrange, CascadeGivesEveryChildAUsableSize)
{
    TChanWin* chan = Join("#a", "me bob");
    Feed(":bob!u@bob.host PRIVMSG me :hi");
    ASSERT_TRUE(chan && Query("bob"));
    QMdiArea* area = frame.MdiArea();
    // One child starts maximised, so the cascade has to restore it before a size can take hold.
    area->subWindowList().front()->showMaximized();
    CascadeChildren(*area);
    const QSize space = area->viewport()->size();
    for (QMdiSubWindow* sub : area->subWindowList()) {
        EXPECT_FALSE(sub->isMaximized());
        EXPECT_EQ(sub->width(), std::max(space.width() * 2 / 3, sub->minimumSizeHint().width()));
        EXPECT_EQ(sub->height(), std::max(space.height() * 2 / 3, sub->minimumSizeHint().height()));
        EXPECT_TRUE(QRect(QPoint(0, 0), space).contains(sub->geometry())) << sub->windowTitle().toStdString();
    }
}

TEST_F(FrameArrange, ATinyStoredPlacementIsNotApplied)
{
    QWidget* sub = server->parentWidget();
    const QRect usable = sub->geometry();
    // The geometry is put back before the restore, so a placement that is refused leaves `usable`
    // in force and one that is applied would show.
    sub->setGeometry(10, 10, 20, 12);
    SaveFormPlacement(*sub, "ArrangeProbe");
    sub->setGeometry(usable);
    RestoreFormPlacement(*sub, "ArrangeProbe");
    EXPECT_EQ(sub->geometry(), usable);

    // This placement differs from `usable` in position and in size, so the equality below can't
    // hold unless it was really applied.
    sub->setGeometry(40, 30, usable.width() - 10, usable.height() - 10);
    SaveFormPlacement(*sub, "ArrangeProbe");
    sub->setGeometry(usable);
    RestoreFormPlacement(*sub, "ArrangeProbe");
    EXPECT_EQ(sub->geometry(), QRect(40, 30, usable.width() - 10, usable.height() - 10));
}

TEST_F(FrameArrange, ANarrowChannelKeepsItsTextColumn)
{
    TChanWin* chan = Join("#a", "me bob");
    ASSERT_TRUE(chan);
    auto* sub = qobject_cast<QMdiSubWindow*>(chan->parentWidget());
    auto* splitter = chan->findChild<QSplitter*>();
    ASSERT_TRUE(splitter);
    QWidget* nicks = splitter->widget(1);
    sub->showNormal();
    sub->resize(900, 500);
    // The width the nick list takes when there is plenty of room, which it must return to at the
    // end.
    const int wanted = nicks->width();
    EXPECT_GT(chan->View()->width(), 600);
    for (const int width : {600, 400, 300, 260, 200}) {
        sub->resize(width, 400);
        // The handle belongs to neither column, so the two widths must add up to the splitter's
        // width without it.
        const int total = splitter->width() - splitter->handleWidth();
        const int minimum = nicks->minimumSizeHint().width();
        EXPECT_EQ(chan->View()->width() + nicks->width(), total) << width;
        // Three cases by what is left for the text: enough beside the full list, enough once the
        // list shrinks, or too little even beside the list at its minimum. In the last one the
        // text column gives way.
        if (total - wanted >= kMainColumnRoom) {
            EXPECT_EQ(nicks->width(), wanted) << width;
        } else if (total - minimum >= kMainColumnRoom) {
            // The nick list gives way first: the text column keeps its room.
            EXPECT_LT(nicks->width(), wanted) << width;
            EXPECT_EQ(chan->View()->width(), kMainColumnRoom) << width;
        } else {
            EXPECT_EQ(nicks->width(), minimum) << width;
            EXPECT_GT(chan->View()->width(), 0) << width;
            // At its narrowest the list still shows the short nicks whole.
            EXPECT_GE(chan->Users()->viewport()->width(), chan->Users()->sizeHintForColumn(0)) << width;
        }
    }
    // The list's minimum is a short nick's room, not a fixed share.
    EXPECT_LT(nicks->minimumSizeHint().width(), wanted);
    EXPECT_LE(chan->Users()->minimumSizeHint().width(),
              chan->Users()->fontMetrics().averageCharWidth() * (TNickListView::kShortNickChars + 10));
    // Wide again: the nick list has its width back.
    sub->resize(900, 500);
    EXPECT_EQ(nicks->width(), wanted);
}

}  // namespace
