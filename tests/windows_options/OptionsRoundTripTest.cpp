// Showing the options dialog and pressing OK without touching anything must
// store exactly what was stored: every inverted or re-mapped control shows
// up here as a changed value.
#include "tests/windows_options/OptionsTestSupport.h"

#include <QPushButton>

#include <functional>

namespace {

// Inverts each switch from its current value, whatever the default is, so a control that is shown
// the wrong way round or not written back ends up as a changed value.
void FlipEverySwitch(TPrefs& prefs)
{
    prefs.SetMinimizeTray(!prefs.GetMinimizeTray());
    prefs.SetShowModes(!prefs.GetShowModes());
    prefs.SetLogTimestamp(!prefs.GetLogTimestamp());
    prefs.SetLogStripCodes(!prefs.GetLogStripCodes());
    prefs.SetLogChannels(!prefs.GetLogChannels());
    prefs.SetLogQueries(!prefs.GetLogQueries());
    prefs.SetLogServers(!prefs.GetLogServers());
    prefs.SetAdaptiveNick(!prefs.GetAdaptiveNick());
    prefs.SetShowTimestamp(!prefs.GetShowTimestamp());
    prefs.SetURLCatcherEnable(!prefs.GetURLCatcherEnable());
    prefs.SetURLNewBrowser(!prefs.GetURLNewBrowser());
    prefs.SetURLSave(!prefs.GetURLSave());
    prefs.SetWhoOnJoin(!prefs.GetWhoOnJoin());
    prefs.SetMiscRejoin(!prefs.GetMiscRejoin());
    prefs.SetConfirmQuit(!prefs.GetConfirmQuit());
    prefs.SetStripColors(!prefs.GetStripColors());
    prefs.SetDCCBindRange(!prefs.GetDCCBindRange());
    prefs.SetUseLagMeter(!prefs.GetUseLagMeter());
    prefs.SetRestoreOnPrivMsg(!prefs.GetRestoreOnPrivMsg());
    prefs.SetFlashStatusBar(!prefs.GetFlashStatusBar());
    // No control of the dialog stands for these two.
    prefs.SetShowOnConnect(true);
    prefs.SetMaximizedChildren(true);
}

// Sets the multiple-choice settings by number. For send and chat requests 0 is auto, 1 ask and 2
// ignore; for existing files 0 is ask, 1 overwrite and 2 resume; for the pager 0 is off, 1 always
// and 2 away.
void Answers(TPrefs& prefs, int send, int chat, int exists, int page, int nickSort, int tabSort)
{
    prefs.SetOnSendRequest(static_cast<std::uint8_t>(send));
    prefs.SetOnChatRequest(static_cast<std::uint8_t>(chat));
    prefs.SetIfExists(static_cast<std::uint8_t>(exists));
    prefs.SetPageWhen(static_cast<std::uint8_t>(page));
    prefs.SetNickSort(static_cast<std::uint8_t>(nickSort));
    prefs.SetTabBarSort(static_cast<std::uint8_t>(tabSort));
}

// Fills the texts, fonts, colours and lists with values that a careless load or write-back would
// alter, such as quotes, spaces, raw bytes and switched-off entries.
void TextsAndLists(TPrefs& prefs)
{
    prefs.SetLogsDir("/var/log/irc-\xE9t\xE9");  // not UTF-8: kept as bytes
    prefs.SetLogNameFormat("%y-%m-%d_%t.log");
    prefs.SetBrowser("\"/opt/my browser\" --new-tab");
    prefs.SetURLCatcherFile("/tmp/urls.ini");
    prefs.SetPagerSound("/tmp/page.wav");
    prefs.SetDownloadsDir("/srv/downloads/");
    prefs.SetWhoOnJoinMaxUsers(7);
    prefs.SetPortRangeFrom(2000);
    prefs.SetPortRangeTo(3000);
    prefs.GetStatusFont() = {"DejaVu Sans", 13};
    prefs.GetInputFont() = {"Monospace", 9};
    prefs.GetColors().SetColor(EvJoin, 0x123456);
    prefs.GetColors().SetBold(EvKick, true);

    auto filter = std::make_unique<TFilter>();
    filter->Name = "first";
    filter->Filter = "hello";
    // FilterEnabled is left out here and set on the second filter, so both states of the check
    // mark pass through the dialog.
    filter->Actions.SetValue(FilterHighlight | FilterStop);
    filter->ApplyOn = ApplyOnAllMatching;
    filter->WinMatching = "^#help";
    prefs.GetFilters().Add(std::move(filter));
    filter = std::make_unique<TFilter>();
    filter->Name = "second";
    filter->Actions.SetValue(FilterEnabled | FilterPlaySound | FilterSoundBeep);
    filter->ColorToSet = 0x00FF00;
    prefs.GetFilters().Add(std::move(filter));

    auto fileFilter = std::make_unique<TFileFilter>();
    fileFilter->Name = "pictures";
    fileFilter->Extensions = "jpg;gif";
    fileFilter->Action = FileFilterSave;
    fileFilter->Directory = "/srv/pictures";
    fileFilter->Flags.SetValue(0);
    prefs.GetFileFilters().Add(std::move(fileFilter));

    // Already in the order the scripts page sorts by, with case folded; a plain byte order would
    // put "B" before "a".
    for (const auto& [file, enabled] : {std::pair("/home/me/a.vphp", true), std::pair("/home/me/B.vphp", false)}) {
        auto script = std::make_unique<TScript>();
        script->File = file;
        script->Enabled = enabled;
        prefs.GetScripts().Add(std::move(script));
    }
    for (const auto& [name, command] : {std::pair("go", "JOIN %1"), std::pair("hi", "MSG %1 hello %s")}) {
        auto alias = std::make_unique<TAlias>();
        alias->Name = name;
        alias->Command = command;
        prefs.GetAliases().Add(std::move(alias));
    }
    prefs.GetSounds().Set(SoundKick, "/tmp/kick.wav", true);
    // Disabled but with a file: the path must survive although the sound is off.
    prefs.GetSounds().Set(SoundQuery, "/tmp/query.wav", false);
    prefs.GetDblClickAction(DblClickNickList) = {DblClickCallCommand, "MSG %s hi"};
    // No button stands for this kind on the channel place, so both the kind and its command have
    // to come through unseen.
    prefs.GetDblClickAction(DblClickChannel) = {DblClickOpenQuery, "kept"};
    // The default kind does not use the command, yet the text must not be lost.
    prefs.GetDblClickAction(DblClickServer) = {DblClickDefault, "RAW STATS"};

    // The notify, ignore and favourites lists are not edited in this dialog, so OK must leave them
    // as they are.
    prefs.GetNotify().AddNick("alice");
    auto ignore = std::make_unique<TIgnore>();
    ignore->SetMask("*!*@spam.example");
    ignore->SetEvents(IgnoreChannel | IgnoreVideoChat);
    prefs.GetIgnore().Add(std::move(ignore));
    auto favourite = std::make_unique<TFavourite>();
    favourite->Channel = "#velko";
    prefs.GetFavourites().Add(std::move(favourite));
}

}  // namespace

TEST_F(OptionsFixture, OkWithoutChangesStoresWhatWasStored)
{
    struct Case {
        const char* what;
        std::function<void(TPrefs&)> set;
    };
    const Case cases[] = {
        {"defaults", [](TPrefs&) {}},
        {"every switch flipped", FlipEverySwitch},
        {"send auto, chat ignore, resume, pager away", [](TPrefs& p) { Answers(p, 0, 2, 2, 2, 1, 2); }},
        {"send ignore, chat auto, overwrite, pager always", [](TPrefs& p) { Answers(p, 2, 0, 1, 1, 0, 0); }},
        {"send ask, chat ask, ask, pager off", [](TPrefs& p) { Answers(p, 1, 1, 0, 0, 1, 1); }},
        {"texts, fonts, colours and every list", TextsAndLists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Preferences still holds the previous case's values, so each case starts again from
            // the defaults.
            const TPrefs defaults;
            Preferences.Assign(defaults);
        }
        // The downloads folder shows (and so goes back) with its final "/".
        Preferences.SetDownloadsDir("Downloads/");
        c.set(Preferences);
        // As a run stores them: saved, loaded with the defaults, saved.
        Preferences.Save();
        // Loading can bring values into the form the program works with. Saving once more makes
        // the stored text match that form, so any later difference comes from the dialog and not
        // from the load.
        Preferences.Load();
        Preferences.Save();
        const auto before = StoredValues();

        TOptionsWin* dialog = Open();
        dialog->Ok->click();
        // Shows that the click really closed the dialog; if OK did nothing, the comparison below
        // would pass without testing anything.
        EXPECT_EQ(OptionsWin, nullptr);
        // Compared with an empty list instead of checking for emptiness, so that a failure prints
        // each changed value.
        EXPECT_EQ(Changes(before, StoredValues()), std::vector<std::string>());
    }
}
