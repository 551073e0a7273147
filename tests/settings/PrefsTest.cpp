/*
 * Tests TPrefs through its public accessors: the state of a fresh object, single-bit flag changes,
 * Clear, Assign and the choice of a download folder. A table ties an on/off setting to its getter,
 * setter, flag bit and default, and two tests loop over it, one reading the defaults and one
 * flipping them. Both measure against the default word 0xF71D, so a changed default has to be
 * altered there and in the table together. Settings are changed on local objects only; the global
 * Preferences is just read.
 */
#include "settings/Prefs.h"

#include <gtest/gtest.h>

namespace {

// The accessors are member pointers, so a loop can call them on whatever object it holds, as in
// (prefs.*g.get)(). A setting without a row is not reached by the loops.
struct BitGetter {
    const char* name;
    bool (TPrefs::*get)() const;
    void (TPrefs::*set)(bool);
    // The bit that changes in the flag word when the setting is flipped, whichever way its meaning
    // runs.
    std::uint32_t bit;
    // What the getter returns on a fresh object, not the state of the bit: for the lag meter this
    // is true while the bit is clear.
    bool onByDefault;
};

// The flag word shows the bit set when the getter says true, except for the
// lag meter, whose bit means "off".
const BitGetter kBitGetters[] = {
    {"MinimizeTray", &TPrefs::GetMinimizeTray, &TPrefs::SetMinimizeTray, PREF_MINIMIZE_TRAY, true},
    {"ShowOnConnect", &TPrefs::GetShowOnConnect, &TPrefs::SetShowOnConnect, PREF_SHOW_ON_CONNECT, false},
    {"ShowModes", &TPrefs::GetShowModes, &TPrefs::SetShowModes, PREF_SHOW_MODES, true},
    {"LogTimestamp", &TPrefs::GetLogTimestamp, &TPrefs::SetLogTimestamp, PREF_LOG_TIMESTAMP, true},
    {"LogStripCodes", &TPrefs::GetLogStripCodes, &TPrefs::SetLogStripCodes, PREF_LOG_STRIP_CODES, true},
    {"LogChannels", &TPrefs::GetLogChannels, &TPrefs::SetLogChannels, PREF_LOG_CHANNELS, false},
    {"LogQueries", &TPrefs::GetLogQueries, &TPrefs::SetLogQueries, PREF_LOG_QUERIES, false},
    {"LogServers", &TPrefs::GetLogServers, &TPrefs::SetLogServers, PREF_LOG_SERVERS, false},
    {"AdaptiveNick", &TPrefs::GetAdaptiveNick, &TPrefs::SetAdaptiveNick, PREF_ADAPTIVE_NICK, true},
    {"ShowTimestamp", &TPrefs::GetShowTimestamp, &TPrefs::SetShowTimestamp, PREF_SHOW_TIMESTAMP, true},
    {"URLCatcherEnable", &TPrefs::GetURLCatcherEnable, &TPrefs::SetURLCatcherEnable, PREF_URL_CATCHER_ENABLE, true},
    {"URLNewBrowser", &TPrefs::GetURLNewBrowser, &TPrefs::SetURLNewBrowser, PREF_URL_NEW_BROWSER, false},
    {"URLSave", &TPrefs::GetURLSave, &TPrefs::SetURLSave, PREF_URL_SAVE, true},
    {"WhoOnJoin", &TPrefs::GetWhoOnJoin, &TPrefs::SetWhoOnJoin, PREF_WHO_ON_JOIN, true},
    {"MiscRejoin", &TPrefs::GetMiscRejoin, &TPrefs::SetMiscRejoin, PREF_MISC_REJOIN, true},
    {"ConfirmQuit", &TPrefs::GetConfirmQuit, &TPrefs::SetConfirmQuit, PREF_CONFIRM_QUIT, true},
    {"StripColors", &TPrefs::GetStripColors, &TPrefs::SetStripColors, PREF_STRIP_COLORS, false},
    {"MaximizedChildren", &TPrefs::GetMaximizedChildren, &TPrefs::SetMaximizedChildren, PREF_MAXIMIZED_CHILDREN, false},
    {"DCCBindRange", &TPrefs::GetDCCBindRange, &TPrefs::SetDCCBindRange, PREF_DCC_BIND_RANGE, false},
    {"UseLagMeter", &TPrefs::GetUseLagMeter, &TPrefs::SetUseLagMeter, PREF_NO_LAG_METER, true},
    {"RestoreOnPrivMsg", &TPrefs::GetRestoreOnPrivMsg, &TPrefs::SetRestoreOnPrivMsg, PREF_RESTORE_ON_PRIVMSG, false},
    {"FlashStatusBar", &TPrefs::GetFlashStatusBar, &TPrefs::SetFlashStatusBar, PREF_FLASH_STATUS_BAR, false},
};

// The caller gets sole ownership, which the tests pass straight on to Add. A disabled filter still
// has its extensions, action and directory filled in, so the flag alone accounts for its having no
// effect.
std::unique_ptr<TFileFilter> FileFilter(std::string_view extensions, std::uint8_t action, std::string_view directory,
                                        bool enabled = true)
{
    auto filter = std::make_unique<TFileFilter>();
    filter->Extensions = extensions;
    filter->Action = action;
    filter->Directory = directory;
    filter->Flags.SetTo(kFileFilterEnabled, enabled);
    return filter;
}

}  // namespace

TEST(Prefs, FreshObjectHasEveryDefault)
{
    TPrefs prefs;
    // Eleven rows besides the lag meter default to true, and 0xF71D has eleven bits set (4 + 3 + 1
    // + 3 by hex digit). The lag meter is the twelfth true row, and its bit is clear.
    EXPECT_EQ(prefs.GetFlags(), 0xF71Du);
    for (const BitGetter& g : kBitGetters)
        EXPECT_EQ((prefs.*g.get)(), g.onByDefault) << g.name;
    EXPECT_EQ(prefs.GetDownloadsDir(), "");
    EXPECT_EQ(prefs.GetLogsDir(), "");
    EXPECT_EQ(prefs.GetLogNameFormat(), "%s_%t.txt");
    EXPECT_EQ(prefs.GetBrowser(), "");
    EXPECT_EQ(prefs.GetURLCatcherFile(), "");
    EXPECT_EQ(prefs.GetTabBarSort(), 1);
    EXPECT_EQ(prefs.GetOnChatRequest(), 1);
    EXPECT_EQ(prefs.GetOnSendRequest(), 1);
    EXPECT_EQ(prefs.GetOnLumikoRequest(), 1);
    EXPECT_EQ(prefs.GetIfExists(), 0);
    EXPECT_EQ(prefs.GetWhoOnJoinMaxUsers(), 150u);
    EXPECT_EQ(prefs.GetNotifyInterval(), 30u);
    EXPECT_EQ(prefs.GetPortRangeFrom(), 1024u);
    EXPECT_EQ(prefs.GetPortRangeTo(), 65535u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(prefs.GetInputFont(), (FontSetting{"Sans Serif", 10}));
    EXPECT_EQ(prefs.GetColors(), ColorSet());
}

TEST(Prefs, GlobalObjectExistsBeforeMainWithDefaults)
{
    // Nothing is constructed or set here, so the values come from the global's own construction. A
    // test that changed this object would leave its change to later tests in the same process.
    EXPECT_EQ(Preferences.GetLogNameFormat(), "%s_%t.txt");
    EXPECT_EQ(Preferences.GetStatusFont().Family, "Sans Serif");
}

TEST(Prefs, EachSetterMovesOnlyItsBit)
{
    for (const BitGetter& g : kBitGetters) {
        // A new object for each row keeps earlier flips out of the comparison with the default
        // word.
        TPrefs prefs;
        (prefs.*g.set)(!g.onByDefault);
        EXPECT_EQ((prefs.*g.get)(), !g.onByDefault) << g.name;
        // XOR leaves just the bits that differ from the default, in either direction. Switching
        // URLSave off clears its bit and switching the lag meter off sets PREF_NO_LAG_METER, yet
        // both show up as exactly g.bit.
        EXPECT_EQ(prefs.GetFlags() ^ 0xF71Du, g.bit) << g.name;
    }
}

TEST(Prefs, ClearEmptiesListsAndFlagsOnly)
{
    TPrefs prefs;
    prefs.SetLogsDir("mine");
    prefs.GetFilters().Add(std::make_unique<TFilter>());
    prefs.GetSounds().Set(SoundKick, "kick.wav", true);
    prefs.GetDblClickAction(DblClickServer).Command = "RAW STATS";
    prefs.Clear();
    // Zero is not the default word: after Clear the settings that start on read as off, while the
    // lag meter reads as on, because its bit means the opposite.
    EXPECT_EQ(prefs.GetFlags(), 0u);
    EXPECT_EQ(prefs.GetFilters().Count(), 0u);
    EXPECT_EQ(prefs.GetSounds().GetFile(SoundKick), "");
    EXPECT_FALSE(prefs.GetSounds().IsEnabled(SoundKick));
    // Plain text settings and double-click actions are outside what Clear resets, so both keep the
    // values given above.
    EXPECT_EQ(prefs.GetLogsDir(), "mine");
    EXPECT_EQ(prefs.GetDblClickAction(DblClickServer).Command, "RAW STATS");
}

TEST(Prefs, AssignCopiesAllButFiveFields)
{
    TPrefs source;
    // Where the fresh-object test pins a default, the value set here differs from it, for example
    // 40 users against 150. An equal value in the copy therefore shows that Assign carried it
    // over.
    source.SetURLNewBrowser(true);
    source.SetDownloadsDir("in");
    source.SetLogsDir("logs");
    source.SetBrowser("firefox");
    source.SetURLCatcherFile("urls.ini");
    source.SetPagerSound("page.wav");
    source.SetPageWhen(2);
    source.SetNickSort(1);
    source.SetTabBarSort(2);
    source.SetOnChatRequest(2);
    source.SetOnSendRequest(0);
    source.SetIfExists(2);
    source.SetWhoOnJoinMaxUsers(40);
    source.GetTopicFont() = {"Serif", 14};
    source.GetColors().SetColor(3, 0x123456);
    source.GetDblClickAction(DblClickQuery).Kind = DblClickCallCommand;
    source.GetSounds().Set(SoundNotify, "n.wav", true);
    source.SetLogNameFormat("%y.txt");
    source.SetPortRangeFrom(5000);
    source.SetPortRangeTo(5100);

    TPrefs copy;
    // Three distinct values tell the outcomes apart: for the start of the port range 1024 would
    // mean reset, 5000 copied and 7000 left alone.
    copy.SetLogNameFormat("%t.log");
    copy.SetPortRangeFrom(7000);
    copy.Assign(source);

    EXPECT_EQ(copy.GetFlags(), source.GetFlags());
    EXPECT_EQ(copy.GetDownloadsDir(), "in");
    EXPECT_EQ(copy.GetLogsDir(), "logs");
    EXPECT_EQ(copy.GetBrowser(), "firefox");
    EXPECT_EQ(copy.GetURLCatcherFile(), "urls.ini");
    EXPECT_EQ(copy.GetPagerSound(), "page.wav");
    EXPECT_EQ(copy.GetPageWhen(), 2);
    EXPECT_EQ(copy.GetNickSort(), 1);
    EXPECT_EQ(copy.GetTabBarSort(), 2);
    EXPECT_EQ(copy.GetOnChatRequest(), 2);
    EXPECT_EQ(copy.GetOnSendRequest(), 0);
    EXPECT_EQ(copy.GetIfExists(), 2);
    EXPECT_EQ(copy.GetWhoOnJoinMaxUsers(), 40u);
    EXPECT_EQ(copy.GetTopicFont(), (FontSetting{"Serif", 14}));
    EXPECT_EQ(copy.GetColors(), source.GetColors());
    EXPECT_EQ(copy.GetDblClickAction(DblClickQuery).Kind, DblClickCallCommand);
    EXPECT_TRUE(copy.GetSounds().IsActive(SoundNotify));

    EXPECT_EQ(copy.GetLogNameFormat(), "%t.log");
    EXPECT_EQ(copy.GetPortRangeFrom(), 7000u);
    // The source holds 5100, but the copy keeps its default end, so it finishes with the range
    // 7000 to 65535, both ends its own.
    EXPECT_EQ(copy.GetPortRangeTo(), 65535u);
    EXPECT_EQ(copy.GetNotifyInterval(), 30u);
    EXPECT_EQ(copy.GetOnLumikoRequest(), 1);
}

TEST(Prefs, AssignGivesIndependentRecords)
{
    TPrefs source;
    source.GetFilters().Add(std::make_unique<TFilter>());
    source.GetFilters().Add(std::make_unique<TFilter>());
    source.GetFileFilters().Add(FileFilter("jpg", FileFilterSave, "Pictures"));
    source.GetScripts().Add(std::make_unique<TScript>());

    TPrefs copy;
    // One record is already present, so a count of 2 after Assign means the list was replaced;
    // appending would give 3.
    copy.GetFilters().Add(std::make_unique<TFilter>());
    copy.Assign(source);
    ASSERT_EQ(copy.GetFilters().Count(), 2u);
    // Different addresses show that the records themselves were duplicated, not shared between the
    // two lists.
    EXPECT_NE(copy.GetFilters().Get(0), source.GetFilters().Get(0));
    EXPECT_EQ(copy.GetScripts().Count(), 1u);

    // Changing a record and emptying a list in the copy must leave the source as it was, which
    // covers both the records and the lists.
    copy.GetFileFilters().Get(0)->Directory = "Elsewhere";
    copy.GetFilters().Clear();
    EXPECT_EQ(source.GetFilters().Count(), 2u);
    EXPECT_EQ(source.GetFileFilters().Get(0)->Directory, "Pictures");
}

TEST(Prefs, DownloadDirFor)
{
    struct Case {
        const char* downloadsDir;
        const char* fileName;
        const char* expected;
    };
    // Filters, in order: jpg ignored, jpg;png saved to Pictures, zip saved
    // to a quoted folder, txt saved without a folder, gif saved but disabled.
    const Case cases[] = {
        {"\"My Files\"", "notes.doc", "My Files/"},
        {"Incoming/", "notes.doc", "Incoming/"},
        {"C:\\Incoming\\", "notes.doc", "C:\\Incoming\\"},
        {"Incoming", "", "Incoming/"},
        {"", "notes.doc", "Downloads/"},
        {"\"\"", "notes.doc", "Downloads/"},
        {"Incoming", "photo.jpg", "Incoming/"},
        {"Incoming", "photo.png", "Pictures/"},
        {"Incoming", "archive.zip", "Zips/"},
        {"Incoming", "readme.txt", "Downloads/"},
        {"Incoming", "anim.gif", "Incoming/"},
        {"Incoming", "png", "Incoming/"},
    };
    TPrefs prefs;
    // The order of these Add calls matters. photo.jpg fits this filter and the next, and its
    // expected folder is Incoming/, so the first match decides and an ignoring filter ends the
    // search with the general folder.
    prefs.GetFileFilters().Add(FileFilter("jpg", FileFilterIgnore, "Ignored"));
    prefs.GetFileFilters().Add(FileFilter("jpg;png", FileFilterSave, "Pictures"));
    prefs.GetFileFilters().Add(FileFilter("zip", FileFilterSave, "\"Zips\""));
    // A matching filter with no folder leads to Downloads/, not to the configured Incoming: the
    // fallback is the built-in name, as for an empty downloads setting.
    prefs.GetFileFilters().Add(FileFilter("txt", FileFilterSave, ""));
    prefs.GetFileFilters().Add(FileFilter("gif", FileFilterSave, "Gifs", false));
    for (const Case& c : cases) {
        // The filters stay the same for all rows and only the general folder changes. The results
        // end in a separator: one is added to Incoming, while an existing slash or backslash is
        // kept.
        prefs.SetDownloadsDir(c.downloadsDir);
        EXPECT_EQ(prefs.DownloadDirFor(c.fileName), c.expected) << c.downloadsDir << " " << c.fileName;
    }
}
