#include "platform/Paths.h"
#include "platform/Registry.h"
#include "settings/Prefs.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kFontWords[] = {"Status", "Channel", "Query", "Nicklist", "Topic", "Input"};

#define VELKO_KEY(relative) "Software\\ZubSoftware\\Velko\\" relative

constexpr std::string_view kDCCKey = VELKO_KEY("DCC");
constexpr std::string_view kPagerKey = VELKO_KEY("Pager");
constexpr std::string_view kFontsKey = VELKO_KEY("Fonts");
constexpr std::string_view kColorsKey = VELKO_KEY("Colors");
constexpr std::string_view kFiltersKey = VELKO_KEY("Filters");
constexpr std::string_view kFileFiltersKey = VELKO_KEY("DCC\\Filters");
constexpr std::string_view kFavouritesKey = VELKO_KEY("Favourites");
constexpr std::string_view kNotifyKey = VELKO_KEY("Notify");
constexpr std::string_view kIgnoreKey = VELKO_KEY("Ignore");
constexpr std::string_view kScriptsKey = VELKO_KEY("Scripts");
constexpr std::string_view kAliasesKey = VELKO_KEY("Aliases");
constexpr std::string_view kSoundsKey = VELKO_KEY("Sounds");
// The lists, each deleted and written whole by Save.
constexpr std::string_view kListKeys[] = {kFiltersKey, kFileFiltersKey, kColorsKey, kFavouritesKey, kNotifyKey,
                                          kIgnoreKey, kScriptsKey, kAliasesKey, kSoundsKey};
// By DblClickPlace.
constexpr std::string_view kDblClickKeys[] = {
    VELKO_KEY("DoubleClickActions\\NickList"),
    VELKO_KEY("DoubleClickActions\\Channel"),
    VELKO_KEY("DoubleClickActions\\Query"),
    VELKO_KEY("DoubleClickActions\\Server"),
};

#undef VELKO_KEY

// Integer reads keep the field when the value is missing or not an integer.
void ReadInto(const Registry& registry, std::string_view name, std::uint32_t& field)
{
    if (const auto value = registry.ReadInteger(name))
        field = *value;
}

void ReadInto(const Registry& registry, std::string_view name, std::uint8_t& field)
{
    if (const auto value = registry.ReadInteger(name))
        field = static_cast<std::uint8_t>(*value);
}

// A missing string, or one of another type, reads as empty.
std::string ReadText(const Registry& registry, std::string_view name)
{
    return registry.ReadString(name).value_or("");
}

}  // namespace

void TPrefs::Load()
{
    Registry registry;
    Load(registry);
}

void TPrefs::Load(Registry& registry)
{
    Clear();
    LoadMain(registry);
    LoadDCC(registry);
    if (DownloadsDir.empty())
        DownloadsDir = "Downloads";
    LoadPager(registry);
    LoadFonts(registry);
    if (URLCatcherFile.empty())
        URLCatcherFile = (DataFolder() / "Data" / "Urls.ini").string();
    LoadLists(registry);
    RememberStored(registry);
}

void TPrefs::RememberStored(const Registry& registry)
{
    // What the store lacks counts as what this object would write there,
    // the defaults: a save writes it only once it is changed.
    StoredFile = registry.File();
    Stored = registry.Content();
    Registry written{RegistryTree()};
    SaveMain(written);
    SaveDCC(written);
    SavePager(written);
    SaveFonts(written);
    SaveLists(written);
    std::vector<std::string_view> storedLists;
    for (const std::string_view list : kListKeys)
        if (Stored.HasKey(list))
            storedLists.push_back(list);
    for (const auto& [path, values] : written.Content().AllKeys()) {
        // A list in the store stands as it is there.
        if (std::any_of(storedLists.begin(), storedLists.end(),
                        [&path](std::string_view list) { return IsKeyWithin(path, list); }))
            continue;
        Stored.CreateKey(path);
        const RegistryTree::Values& stored = *Stored.FindValues(path);
        for (const auto& [name, value] : values)
            if (stored.find(name) == stored.end())
                Stored.SetValue(path, name, value);
    }
}

void TPrefs::LoadMain(Registry& registry)
{
    if (registry.OpenKey(kVelkoRootKey, false)) {
        Flags.SetValue(registry.ReadInteger("Flags").value_or(kDefaultPrefFlags));
        ReadInto(registry, "WhoOnJoinMaxUsers", WhoOnJoinMaxUsers);
        ReadInto(registry, "NotifyInterval", NotifyInterval);
        ReadInto(registry, "NickSort", NickSort);
        ReadInto(registry, "TabBarSort", TabBarSort);
        LogsDir = ReadText(registry, "LogsDir");
        LogNameFormat = ReadText(registry, "LogNameFormat");
        Browser = ReadText(registry, "Browser");
        URLCatcherFile = ReadText(registry, "URLCatcherFile");
        registry.CloseKey();
    } else {
        Flags.SetValue(kDefaultPrefFlags);
    }
    if (Browser.empty())
        DefaultBrowser();
    if (LogsDir.empty())
        LogsDir = "Logs";
    if (LogNameFormat.empty())
        LogNameFormat = "%s_%t.txt";
}

void TPrefs::LoadDCC(Registry& registry)
{
    if (!registry.OpenKey(kDCCKey, false))
        return;
    ReadInto(registry, "OnChatRequest", OnChatRequest);
    ReadInto(registry, "OnSendRequest", OnSendRequest);
    ReadInto(registry, "OnLumikoRequest", OnLumikoRequest);
    ReadInto(registry, "IfExists", IfExists);
    ReadInto(registry, "PortRangeFrom", PortRangeFrom);
    ReadInto(registry, "PortRangeTo", PortRangeTo);
    DownloadsDir = ReadText(registry, "DownloadsDir");
    registry.CloseKey();
}

void TPrefs::LoadPager(Registry& registry)
{
    if (!registry.OpenKey(kPagerKey, false))
        return;
    PagerSound = ReadText(registry, "PagerSound");
    ReadInto(registry, "PageWhen", PageWhen);
    registry.CloseKey();
}

void TPrefs::LoadFonts(Registry& registry)
{
    if (!registry.OpenKey(kFontsKey, false))
        return;
    for (std::size_t i = 0; i < Fonts.size(); ++i) {
        const std::string word = kFontWords[i];
        const std::string nameValue = word + "Name";
        // A name of another type ends this font; a missing one keeps the face.
        const RegistryType nameType = registry.GetDataType(nameValue);
        if (nameType != RegistryType::Missing && nameType != RegistryType::String)
            continue;
        const std::string face = ReadText(registry, nameValue);
        if (!face.empty())
            Fonts[i].Family = face;
        if (const auto size = registry.ReadInteger(word + "Size"))
            Fonts[i].PointSize = static_cast<int>(*size);
    }
    registry.CloseKey();
}

void TPrefs::LoadLists(Registry& registry)
{
    Colors.LoadFromRegistry(registry, kColorsKey);
    Filters.Load(registry, kFiltersKey);
    FileFilters.Load(registry, kFileFiltersKey);
    Favourites.Load(registry, kFavouritesKey);
    Notify.Load(registry, kNotifyKey);
    Ignore.Load(registry, kIgnoreKey);
    Scripts.Load(registry, kScriptsKey);
    Aliases.Load(registry, kAliasesKey);
    Sounds.Load(registry, kSoundsKey);
    for (const int place : {DblClickNickList, DblClickQuery, DblClickChannel, DblClickServer})
        DblClickActions[static_cast<std::size_t>(place)].Load(registry, kDblClickKeys[place]);
}

void TPrefs::Save()
{
    Registry registry;
    Save(registry);
    registry.Commit();
}

void TPrefs::Save(Registry& registry)
{
    SaveMain(registry);
    SaveDCC(registry);
    SavePager(registry);
    SaveFonts(registry);
    SaveLists(registry);
    if (StoredFile != registry.File()) {
        StoredFile = registry.File();
        Stored = RegistryTree();
    }
    registry.KeepChangesAgainst(Stored);
}

void TPrefs::SaveMain(Registry& registry) const
{
    if (!registry.OpenKey(kVelkoRootKey, true))
        return;
    registry.WriteInteger("Flags", Flags.Value()) && registry.WriteInteger("WhoOnJoinMaxUsers", WhoOnJoinMaxUsers)
        && registry.WriteInteger("NotifyInterval", NotifyInterval) && registry.WriteInteger("NickSort", NickSort)
        && registry.WriteInteger("TabBarSort", TabBarSort) && registry.WriteString("LogsDir", LogsDir)
        && registry.WriteString("LogNameFormat", LogNameFormat) && registry.WriteString("Browser", Browser)
        && registry.WriteString("URLCatcherFile", URLCatcherFile);
    registry.CloseKey();
}

void TPrefs::SaveDCC(Registry& registry) const
{
    if (!registry.OpenKey(kDCCKey, true))
        return;
    registry.WriteInteger("OnChatRequest", OnChatRequest) && registry.WriteInteger("OnSendRequest", OnSendRequest)
        && registry.WriteInteger("OnLumikoRequest", OnLumikoRequest) && registry.WriteInteger("IfExists", IfExists)
        && registry.WriteInteger("PortRangeFrom", PortRangeFrom) && registry.WriteInteger("PortRangeTo", PortRangeTo)
        && registry.WriteString("DownloadsDir", DownloadsDir);
    registry.CloseKey();
}

void TPrefs::SavePager(Registry& registry) const
{
    if (!registry.OpenKey(kPagerKey, true))
        return;
    registry.WriteString("PagerSound", PagerSound) && registry.WriteInteger("PageWhen", PageWhen);
    registry.CloseKey();
}

void TPrefs::SaveFonts(Registry& registry) const
{
    if (!registry.OpenKey(kFontsKey, true))
        return;
    for (std::size_t i = 0; i < Fonts.size(); ++i) {
        const std::string word = kFontWords[i];
        registry.WriteString(word + "Name", Fonts[i].Family)
            && registry.WriteInteger(word + "Size", static_cast<std::uint32_t>(Fonts[i].PointSize));
    }
    registry.CloseKey();
}

void TPrefs::SaveLists(Registry& registry) const
{
    for (const std::string_view key : kListKeys)
        DeleteRegistryKeyTree(registry, key);
    Filters.Save(registry, kFiltersKey);
    FileFilters.Save(registry, kFileFiltersKey);
    Colors.SaveToRegistry(registry, kColorsKey);
    Favourites.Save(registry, kFavouritesKey);
    Notify.Save(registry, kNotifyKey);
    Ignore.Save(registry, kIgnoreKey);
    Scripts.Save(registry, kScriptsKey);
    Aliases.Save(registry, kAliasesKey);
    Sounds.Save(registry, kSoundsKey);
    for (const int place : {DblClickNickList, DblClickQuery, DblClickChannel, DblClickServer})
        DblClickActions[static_cast<std::size_t>(place)].Save(registry, kDblClickKeys[place]);
}
