/*
 * Moves the preferences between the object and the registry store. One table of names and member
 * pointers drives both reading and writing of the single values, while fonts and lists have their
 * own load and save steps. Load clears the lists and flags, reads everything and ends with
 * RememberStored, which keeps a picture of the store in Stored. Save writes everything into the
 * registry object and then has KeepChangesAgainst reduce that to what differs from Stored, so the
 * result of a save depends on what was last loaded. Save(Registry&) leaves the commit to its
 * caller.
 */
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/RegistryMerge.h"
#include "platform/RegistryRecords.h"
#include "settings/Prefs.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

// In the order of TPrefs::Fonts, since one index picks both the font and its word.
constexpr const char* kFontWords[] = {"Status", "Channel", "Query", "Nicklist", "Topic", "Input"};

// Joins string literals at compile time, so the argument must be a literal. The prefix has to
// match kVelkoRootKey.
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
// The lists, each deleted and written whole by Save; a save still merges
// them with the store value by value, and record by record where they hold
// records.
struct ListKey {
    std::string_view key;
    std::string_view recordWord;  // empty: a table of values
};
// A new list needs an entry here as well as its calls in LoadLists and SaveLists, because
// SaveLists deletes by this table and MergePlaces and RememberStored read it. The double-click
// keys are not in it, so they are written without being deleted first.
constexpr ListKey kListKeys[] = {
    {kFiltersKey, TFilter::kRecordWord},
    {kFileFiltersKey, TFileFilter::kRecordWord},
    {kColorsKey, {}},
    {kFavouritesKey, TFavourite::kRecordWord},
    {kNotifyKey, TNotify::kRecordWord},
    {kIgnoreKey, TIgnore::kRecordWord},
    {kScriptsKey, TScript::kRecordWord},
    {kAliasesKey, TAlias::kRecordWord},
    {kSoundsKey, {}},
};

// Tells KeepChangesAgainst which values need more than a plain comparison. Flags merges by bits:
// if Stored has 0x1, another instance has since saved 0x3 and this object now holds 0, only bit
// 0x1 is this object's change and the store ends with 0x2.
const RegistryMergePlaces& MergePlaces()
{
    static const RegistryMergePlaces places = [] {
        RegistryMergePlaces made;
        made.bitWords.push_back({std::string(kVelkoRootKey), "Flags"});
        for (const ListKey& list : kListKeys)
            made.wholeKeys.push_back({std::string(list.key), std::string(list.recordWord)});
        return made;
    }();
    return places;
}
// By DblClickPlace.
constexpr std::string_view kDblClickKeys[] = {
    VELKO_KEY("DoubleClickActions\\NickList"),
    VELKO_KEY("DoubleClickActions\\Channel"),
    VELKO_KEY("DoubleClickActions\\Query"),
    VELKO_KEY("DoubleClickActions\\Server"),
};

#undef VELKO_KEY

// Whether values hold name with another type than value's.
bool HeldWithOtherType(const RegistryTree::Values* values, std::string_view name, const RegistryValue& value)
{
    if (!values)
        return false;
    const auto held = values->find(name);
    // An absent name gives false as well, so callers treat it like a value of the right type.
    return held != values->end() && held->second.type != value.type;
}

// A missing string, or one of another type, reads as empty.
std::string ReadText(const Registry& registry, std::string_view name)
{
    return registry.ReadString(name).value_or("");
}

// The overloads let the one LoadInto template handle flag words, 32-bit fields and byte fields.
void SetInteger(FlagSet& field, std::uint32_t value)
{
    field.SetValue(value);
}

void SetInteger(std::uint32_t& field, std::uint32_t value)
{
    field = value;
}

// The low byte.
void SetInteger(std::uint8_t& field, std::uint32_t value)
{
    // A stored 257 (0x101) becomes 1.
    field = static_cast<std::uint8_t>(value);
}

std::uint32_t IntegerOf(const FlagSet& field)
{
    return field.Value();
}

std::uint32_t IntegerOf(std::uint32_t field)
{
    return field;
}

// The two values of font i.
struct FontValues {
    std::string name;
    std::string size;
};

// i must be below 6; 0 gives StatusName and StatusSize.
FontValues FontValuesOf(std::size_t i)
{
    const std::string word = kFontWords[i];
    return {word + "Name", word + "Size"};
}

}  // namespace

struct TPrefs::StoredValue {
    using Field = std::variant<FlagSet TPrefs::*, std::uint32_t TPrefs::*, std::uint8_t TPrefs::*, std::string TPrefs::*>;

    std::string_view name;
    // A member pointer, so that one static table serves whichever TPrefs object is passed. The
    // member's type also picks the LoadInto and SaveFrom overload, and with it the stored type.
    Field field;
    // An integer's value when the key or the value is missing; without one
    // the field keeps what it holds.
    std::optional<std::uint32_t> byDefault = std::nullopt;
    // What a text that is empty after the load becomes.
    std::string (*whenEmpty)() = nullptr;

    // key is the registry with the value's key open, or null when the store
    // has no such key.
    void Load(TPrefs& prefs, const Registry* key) const
    {
        std::visit([&](auto member) { LoadInto(prefs.*member, key); }, field);
    }

    // False when the write failed.
    bool Save(const TPrefs& prefs, Registry& key) const
    {
        return std::visit([&](auto member) { return SaveFrom(prefs.*member, key); }, field);
    }

private:
    // Tries the stored value, then byDefault, then leaves the field alone. Flags needs byDefault
    // because Clear has just set it to 0; a missing NotifyInterval in a fresh object simply stays
    // 30.
    template <typename Integer>
    void LoadInto(Integer& integer, const Registry* key) const
    {
        std::optional<std::uint32_t> read = key ? key->ReadInteger(name) : std::nullopt;
        if (!read)
            read = byDefault;
        if (read)
            SetInteger(integer, *read);
    }

    // With the key open, a missing value empties the text even if the field held something;
    // without the key the old text stays. In both cases whenEmpty then fills an empty text, so
    // LogsDir becomes "Logs", while PagerSound has no whenEmpty and can stay empty.
    void LoadInto(std::string& text, const Registry* key) const
    {
        if (key)
            text = ReadText(*key, name);
        if (text.empty() && whenEmpty)
            text = whenEmpty();
    }

    template <typename Integer>
    bool SaveFrom(const Integer& integer, Registry& key) const
    {
        return key.WriteInteger(name, IntegerOf(integer));
    }

    bool SaveFrom(const std::string& text, Registry& key) const { return key.WriteString(name, text); }
};

struct TPrefs::StoredKey {
    std::string_view path;
    std::span<const StoredValue> values;
};

// One row here is enough for a single value to be loaded, saved and remembered. The whenEmpty
// functions run during a load, not when the tables are built, so DataFolder is asked only when
// URLCatcherFile comes out empty.
std::span<const TPrefs::StoredKey> TPrefs::StoredKeys()
{
    static const StoredValue main[] = {
        {.name = "Flags", .field = &TPrefs::Flags, .byDefault = kDefaultPrefFlags},
        {.name = "WhoOnJoinMaxUsers", .field = &TPrefs::WhoOnJoinMaxUsers},
        {.name = "NotifyInterval", .field = &TPrefs::NotifyInterval},
        {.name = "NickSort", .field = &TPrefs::NickSort},
        {.name = "TabBarSort", .field = &TPrefs::TabBarSort},
        {.name = "LogsDir", .field = &TPrefs::LogsDir, .whenEmpty = [] { return std::string("Logs"); }},
        {.name = "LogNameFormat", .field = &TPrefs::LogNameFormat, .whenEmpty = [] { return std::string("%s_%t.txt"); }},
        {.name = "Browser", .field = &TPrefs::Browser, .whenEmpty = &TPrefs::InstalledBrowser},
        {.name = "URLCatcherFile",
         .field = &TPrefs::URLCatcherFile,
         .whenEmpty = [] { return (DataFolder() / "Data" / "Urls.ini").string(); }},
    };
    static const StoredValue dcc[] = {
        {.name = "OnChatRequest", .field = &TPrefs::OnChatRequest},
        {.name = "OnSendRequest", .field = &TPrefs::OnSendRequest},
        {.name = "OnLumikoRequest", .field = &TPrefs::OnLumikoRequest},
        {.name = "IfExists", .field = &TPrefs::IfExists},
        {.name = "PortRangeFrom", .field = &TPrefs::PortRangeFrom},
        {.name = "PortRangeTo", .field = &TPrefs::PortRangeTo},
        {.name = "DownloadsDir", .field = &TPrefs::DownloadsDir, .whenEmpty = [] { return std::string("Downloads"); }},
    };
    static const StoredValue pager[] = {
        {.name = "PagerSound", .field = &TPrefs::PagerSound},
        {.name = "PageWhen", .field = &TPrefs::PageWhen},
    };
    static const StoredKey keys[] = {
        {kVelkoRootKey, main},
        {kDCCKey, dcc},
        {kPagerKey, pager},
    };
    return keys;
}

void TPrefs::Load()
{
    Registry registry;
    Load(registry);
}

void TPrefs::Load(Registry& registry)
{
    // Fonts and numbers are not reset by this, so on a repeated load a value the store lacks keeps
    // what the object held before.
    Clear();
    LoadValues(registry);
    LoadFonts(registry);
    LoadLists(registry);
    RememberStored(registry);
}

void TPrefs::RememberStored(const Registry& registry)
{
    // What this object would write now counts as stored, over what the store
    // holds: a value the load normalised, or one the store lacks, is written
    // only once it is changed. A value stored with another type (a plain
    // channel key, a mistyped value) stays, for the next save to rewrite, and
    // so does what the lists hold beyond their values, for it to remove.
    StoredFile = registry.File();
    Stored = registry.Content();
    // A scratch registry over an empty tree: the save steps fill it without touching the store. If
    // the store has no LogsDir, the load gave "Logs" and "Logs" is written here, so Stored holds
    // it too and the next save sees no change.
    Registry written{RegistryTree()};
    SaveValues(written);
    SaveFonts(written);
    SaveLists(written);
    const RegistryTree& own = written.Content();
    for (const auto& [path, values] : own.AllKeys()) {
        Stored.CreateKey(path);
        for (const auto& [name, value] : values)
            if (!HeldWithOtherType(Stored.FindValues(path), name, value))
                Stored.SetValue(path, name, value);
    }
    for (const ListKey& list : kListKeys) {
        if (list.recordWord.empty())
            continue;
        // Read from the registry, not from Stored, whose list keys the loop above has already
        // overlaid with this object's values.
        const StoredRecords held = ReadStoredRecords(registry.Content(), list.key, list.recordWord);
        StoredRecords records = ReadStoredRecords(own, list.key, list.recordWord);
        // Records are paired by position up to the shorter count. Where the store holds a value
        // with another type, the held value goes back in, so that the next save sees a difference.
        for (std::size_t i = 0; i < records.size() && i < held.size(); ++i)
            for (auto& [name, value] : records[i])
                if (HeldWithOtherType(&held[i], name, value))
                    value = held[i].find(name)->second;
        WriteStoredRecords(Stored, list.key, list.recordWord, records);
    }
}

void TPrefs::LoadValues(Registry& registry)
{
    for (const StoredKey& key : StoredKeys()) {
        // When the key is missing, the rows still run, with null, so that byDefault and whenEmpty
        // apply.
        const bool opened = registry.OpenKey(key.path, false);
        for (const StoredValue& value : key.values)
            value.Load(*this, opened ? &registry : nullptr);
        if (opened)
            registry.CloseKey();
    }
}

void TPrefs::LoadFonts(Registry& registry)
{
    if (!registry.OpenKey(kFontsKey, false))
        return;
    for (std::size_t i = 0; i < Fonts.size(); ++i) {
        const FontValues values = FontValuesOf(i);
        // A name of another type ends this font; a missing one keeps the face.
        const RegistryType nameType = registry.GetDataType(values.name);
        if (nameType != RegistryType::Missing && nameType != RegistryType::String)
            continue;
        const std::string face = ReadText(registry, values.name);
        if (!face.empty())
            Fonts[i].Family = face;
        // Reached without a face too: a store with only StatusSize changes the size and keeps the
        // family.
        if (const auto size = registry.ReadInteger(values.size))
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
    SaveValues(registry);
    SaveFonts(registry);
    SaveLists(registry);
    // Stored describes another file here, so an empty tree replaces it: compared with nothing, the
    // values this object holds count as changes.
    if (StoredFile != registry.File()) {
        StoredFile = registry.File();
        Stored = RegistryTree();
    }
    registry.KeepChangesAgainst(Stored, MergePlaces());
}

void TPrefs::SaveValues(Registry& registry) const
{
    // A failed write ends the writes of its key.
    for (const StoredKey& key : StoredKeys()) {
        if (!registry.OpenKey(key.path, true))
            continue;
        for (const StoredValue& value : key.values)
            if (!value.Save(*this, registry))
                break;
        registry.CloseKey();
    }
}

void TPrefs::SaveFonts(Registry& registry) const
{
    if (!registry.OpenKey(kFontsKey, true))
        return;
    for (std::size_t i = 0; i < Fonts.size(); ++i) {
        const FontValues values = FontValuesOf(i);
        // A failed name write skips the size of that font only; the loop goes on.
        registry.WriteString(values.name, Fonts[i].Family)
            && registry.WriteInteger(values.size, static_cast<std::uint32_t>(Fonts[i].PointSize));
    }
    registry.CloseKey();
}

void TPrefs::SaveLists(Registry& registry) const
{
    // Must come before the saves below, so that records no longer in the object do not linger. The
    // file filters lie under the DCC key, but only their own subtree goes, and the DCC values from
    // SaveValues stay.
    for (const ListKey& list : kListKeys)
        DeleteRegistryKeyTree(registry, list.key);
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
