/*
 * Builds the global preferences object, empties or copies it, and works out the folder for a
 * received file. Assign goes through Clear, so the target's lists are empty before the other
 * object's lists are copied in. DownloadDirFor lets a matching save filter replace the general
 * downloads folder, then tidies whichever text was chosen.
 */
#include "settings/Prefs.h"

TPrefs Preferences;

namespace {

// The same text stands in the LogNameFormat row of TPrefs::StoredKeys; change both together.
constexpr std::string_view kDefaultLogNameFormat = "%s_%t.txt";
constexpr std::string_view kDefaultDownloadsDir = "Downloads";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

}  // namespace

TPrefs::TPrefs() : LogNameFormat(kDefaultLogNameFormat), Flags(kDefaultPrefFlags) {}

void TPrefs::Clear()
{
    Filters.Clear();
    FileFilters.Clear();
    Favourites.Clear();
    Notify.Clear();
    Ignore.Clear();
    Scripts.Clear();
    Aliases.Clear();
    Sounds.Reset();
    Flags.ClearAll();
}

void TPrefs::Assign(const TPrefs& other)
{
    // Clear would empty the source too if both were the same object.
    if (&other == this)
        return;
    Clear();
    Flags = other.Flags;
    DownloadsDir = other.DownloadsDir;
    LogsDir = other.LogsDir;
    Browser = other.Browser;
    OnChatRequest = other.OnChatRequest;
    OnSendRequest = other.OnSendRequest;
    IfExists = other.IfExists;
    WhoOnJoinMaxUsers = other.WhoOnJoinMaxUsers;
    URLCatcherFile = other.URLCatcherFile;
    PagerSound = other.PagerSound;
    PageWhen = other.PageWhen;
    NickSort = other.NickSort;
    TabBarSort = other.TabBarSort;
    Fonts = other.Fonts;
    Colors = other.Colors;
    Filters.Assign(other.Filters);
    FileFilters.Assign(other.FileFilters);
    Favourites.Assign(other.Favourites);
    Notify.Assign(other.Notify);
    for (std::size_t i = 0; i < DblClickActions.size(); ++i)
        DblClickActions[i].Assign(other.DblClickActions[i]);
    Ignore.Assign(other.Ignore);
    Scripts.Assign(other.Scripts);
    Aliases.Assign(other.Aliases);
    Sounds.Assign(other.Sounds);
}

std::string TPrefs::DownloadDirFor(std::string_view fileName) const
{
    std::string folder = DownloadsDir;
    if (!fileName.empty()) {
        const TFileFilter* filter = FileFilters.FindFor(fileName);
        if (filter && filter->Action == FileFilterSave)
            folder = filter->Directory;
    }
    // The length check keeps a lone quote from counting as a pair. A bare pair of quotes becomes
    // empty here and so ends as "Downloads/".
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
        folder = folder.substr(1, folder.size() - 2);
    // Must come before the separator test, since back() needs a non-empty string.
    if (folder.empty())
        folder = kDefaultDownloadsDir;
    if (!IsSeparator(folder.back()))
        folder += '/';
    return folder;
}
