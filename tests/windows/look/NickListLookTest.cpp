#include "irc/IrcEvent.h"
#include "session/channel/NickList.h"
#include "settings/ColorSet.h"
#include "tests/windows/look/Looks.h"
#include "windows/QtColors.h"
#include "windows/conversation/ConversationColours.h"
#include "windows/conversation/IRCTopic.h"
#include "windows/conversation/NickListView.h"
#include "windows/conversation/StatusGlyphs.h"

#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <string>

namespace {

QImage Shot(QWidget& widget)
{
    return widget.grab().toImage();
}

// A channel window's topic bar and nick list side by side, in a window of
// the look's palette.
struct ChannelSurfaces {
    ChannelSurfaces()
    {
        window.resize(300, 200);
        topic = new TIRCTopic(&window);
        topic->setGeometry(0, 0, 300, 24);
        topic->SetTopic("topic");
        list = new TNickListView(&window);
        list->setGeometry(0, 30, 120, 160);
        list->SetNickList(&nicks);
        nicks.Add("@op");
        window.show();
    }
    ~ChannelSurfaces() { list->SetNickList(nullptr); }

    NickList nicks;
    QWidget window;
    TIRCTopic* topic;
    TNickListView* list;
};

}  // namespace

// A nick wider than the list ends in an ellipsis at its edge, and the list
// never scrolls sideways for it.
TEST(NickListLook, ALongNickIsElidedAtTheEdge)
{
    const std::string longNick = "a_very_long_nickname_that_never_fits_" + std::string(40, 'x');
    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        ChannelSurfaces shown;
        shown.nicks.Add(longNick);
        shown.list->doItemsLayout();
        EXPECT_EQ(shown.list->horizontalScrollBar()->maximum(), 0) << look.name;
        QModelIndex row = shown.list->model()->index(0, 0);
        if (row.data().toString().toStdString() != longNick)
            row = shown.list->model()->index(1, 0);
        ASSERT_EQ(row.data().toString().toStdString(), longNick);
        EXPECT_LE(shown.list->visualRect(row).right(), shown.list->viewport()->rect().right()) << look.name;

        // The row painted with the long nick is the row painted with what
        // the width leaves of it and an ellipsis.
        const QImage whole = Shot(*shown.list->viewport());
        const QFontMetrics metrics(shown.list->font());
        const QString elided = metrics.elidedText(QString::fromStdString(longNick), Qt::ElideRight,
                                                  shown.list->visualRect(row).width() - kStatusGlyphSize - 2);
        ASSERT_TRUE(elided.endsWith(QChar(0x2026))) << elided.toStdString();
        shown.nicks.Rename(longNick, elided.toStdString());
        EXPECT_EQ(Shot(*shown.list->viewport()), whole) << look.name;
    }
}

TEST(ConversationColours, TheTopicAndNickListFollowTheColourSet)
{
    ColorSet darkSet;
    darkSet.SetColor(ClrTextBackground, Rgb(20, 20, 30));
    darkSet.SetColor(EvNormal, Rgb(220, 220, 200));
    darkSet.SetColor(ClrNick, Rgb(180, 200, 255));
    ColorSet backgroundOnly;
    backgroundOnly.SetColor(ClrTextBackground, Rgb(250, 240, 200));
    const ColorSet defaults;

    for (const Look& look : Looks()) {
        AppliedLook applied(look);
        const QPalette desktop = QApplication::palette();
        const struct {
            const char* name;
            const ColorSet& set;
            bool listFollows;
        } sets[] = {{"a dark set", darkSet, true}, {"a new text background", backgroundOnly, true},
                    {"the default set", defaults, false}};
        ChannelSurfaces shown;
        for (const auto& s : sets) {
            ApplyConversationColours(s.set, *shown.topic, *shown.list);
            const QImage topic = Shot(*shown.topic);
            EXPECT_EQ(QColor(topic.pixel(topic.width() - 2, 2)), ToQColor(s.set.GetColor(ClrTextBackground)))
                << s.name << ", " << look.name;
            const QPalette list = shown.list->palette();
            const QColor base = s.listFollows ? ToQColor(s.set.GetColor(ClrTextBackground)) : desktop.color(QPalette::Base);
            const QColor text = s.listFollows ? ToQColor(s.set.GetColor(ClrNick)) : desktop.color(QPalette::Text);
            EXPECT_EQ(list.color(QPalette::Base), base) << s.name << ", " << look.name;
            EXPECT_EQ(list.color(QPalette::Text), text) << s.name << ", " << look.name;
            EXPECT_EQ(list.color(QPalette::Highlight), desktop.color(QPalette::Highlight)) << s.name << ", " << look.name;
        }
    }
}

// The topic's text takes the Normal colour of the set: with the default set
// black, as before; reversed text is the background colour on a block of
// the Normal colour.
TEST(ConversationColours, TheTopicTextTakesTheNormalColour)
{
    ColorSet set;
    set.SetColor(ClrTextBackground, Rgb(0, 0, 64));
    set.SetColor(EvNormal, Rgb(255, 255, 0));
    for (const ColorSet& colours : {ColorSet(), set}) {
        ChannelSurfaces shown;
        ApplyConversationColours(colours, *shown.topic, *shown.list);
        // A full block between blanks: the block takes the ink, the blanks
        // show what is behind the text.
        for (const char* topic : {"  \xE2\x96\x88  ", "\x16  \xE2\x96\x88  "}) {
            const bool reversed = topic[0] == '\x16';
            shown.topic->SetTopic(topic);
            const QImage image = Shot(*shown.topic);
            const int textBackground = ClrTextBackground;
            const int normal = EvNormal;
            const QColor ink = ToQColor(colours.GetColor(reversed ? textBackground : normal));
            const QColor paper = ToQColor(colours.GetColor(reversed ? normal : textBackground));
            int inked = 0;
            int papered = 0;
            for (int x = 0; x < 30; ++x)
                for (int y = 0; y < image.height() - 1; ++y) {
                    inked += QColor(image.pixel(x, y)) == ink;
                    papered += QColor(image.pixel(x, y)) == paper;
                }
            EXPECT_GT(inked, 10) << topic;
            EXPECT_GT(papered, 10) << topic;
        }
    }
}
