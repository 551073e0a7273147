// The user's preferences: one global object, `Preferences`, built with every
// default before main runs. Its constructor makes no Qt object.
#pragma once

#include "lists/AliasesMgr.h"
#include "lists/CatcherSettings.h"
#include "lists/DblClickAction.h"
#include "lists/FavouritesMgr.h"
#include "lists/FileFilterMgr.h"
#include "lists/FilterMgr.h"
#include "lists/IgnoreMgr.h"
#include "lists/NotifyMgr.h"
#include "lists/ScriptsMgr.h"
#include "lists/SoundsMgr.h"
#include "platform/FlagSet.h"
#include "platform/RegistryTree.h"
#include "settings/ColorSet.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

class QDateTime;
class Registry;

inline constexpr std::uint32_t PREF_MINIMIZE_TRAY = 0x1;
inline constexpr std::uint32_t PREF_SHOW_ON_CONNECT = 0x2;
inline constexpr std::uint32_t PREF_SHOW_MODES = 0x4;
inline constexpr std::uint32_t PREF_LOG_TIMESTAMP = 0x8;
inline constexpr std::uint32_t PREF_LOG_STRIP_CODES = 0x10;
inline constexpr std::uint32_t PREF_LOG_CHANNELS = 0x20;
inline constexpr std::uint32_t PREF_LOG_QUERIES = 0x40;
inline constexpr std::uint32_t PREF_LOG_SERVERS = 0x80;
inline constexpr std::uint32_t PREF_ADAPTIVE_NICK = 0x100;
inline constexpr std::uint32_t PREF_SHOW_TIMESTAMP = 0x200;
inline constexpr std::uint32_t PREF_URL_CATCHER_ENABLE = 0x400;
inline constexpr std::uint32_t PREF_URL_NEW_BROWSER = 0x800;
inline constexpr std::uint32_t PREF_URL_SAVE = 0x1000;
inline constexpr std::uint32_t PREF_WHO_ON_JOIN = 0x2000;
inline constexpr std::uint32_t PREF_MISC_REJOIN = 0x4000;
inline constexpr std::uint32_t PREF_CONFIRM_QUIT = 0x8000;
inline constexpr std::uint32_t PREF_STRIP_COLORS = 0x10000;
inline constexpr std::uint32_t PREF_MAXIMIZED_CHILDREN = 0x20000;
inline constexpr std::uint32_t PREF_DCC_BIND_RANGE = 0x40000;
inline constexpr std::uint32_t PREF_NO_LAG_METER = 0x80000;
inline constexpr std::uint32_t PREF_RESTORE_ON_PRIVMSG = 0x100000;
inline constexpr std::uint32_t PREF_FLASH_STATUS_BAR = 0x200000;

// The flag word of a fresh object and of a store without "Flags".
inline constexpr std::uint32_t kDefaultPrefFlags = 0xF71D;

// The store key that holds every setting.
inline constexpr std::string_view kVelkoRootKey = "Software\\ZubSoftware\\Velko";

// A font as the windows will build it.
struct FontSetting {
    std::string Family = "Sans Serif";
    int PointSize = 10;

    bool operator==(const FontSetting&) const = default;
};

// Indexes of the double-click actions.
enum DblClickPlace : int { DblClickNickList = 0, DblClickChannel = 1, DblClickQuery = 2, DblClickServer = 3 };

class TPrefs : public CatcherSettings {
public:
    TPrefs();
    TPrefs(const TPrefs&) = delete;
    TPrefs& operator=(const TPrefs&) = delete;

    // Empties the eight lists and sets Flags to 0; everything else stays.
    void Clear();
    // A copy of other, except LogNameFormat, OnLumikoRequest, NotifyInterval,
    // PortRangeFrom and PortRangeTo, which keep this object's values.
    void Assign(const TPrefs& other);

    // From and to the store; Save commits once. Save writes only what
    // differs from what this object last read or wrote of that store: the
    // flags bit by bit, the lists record by record, so another instance's
    // other changes stay. Where both changed the same, the later save wins.
    void Load();
    void Load(Registry& registry);
    void Save();
    void Save(Registry& registry);

    // The folder text for a received file of that name, ending in "/".
    std::string DownloadDirFor(std::string_view fileName) const;
    // Browser := "xdg-open" when that program is on the PATH.
    void DefaultBrowser();
    // Opens a link for the user, through the link gate.
    void OpenURL(std::string_view url) const override;
    // LogNameFormat expanded for a server and a target.
    std::string LogFileName(std::string_view serverName, std::string_view target) const;
    std::string LogFileName(std::string_view serverName, std::string_view target, const QDateTime& now) const;

    bool GetMinimizeTray() const { return Flags.IsSet(PREF_MINIMIZE_TRAY); }
    void SetMinimizeTray(bool on) { Flags.SetTo(PREF_MINIMIZE_TRAY, on); }
    bool GetShowOnConnect() const { return Flags.IsSet(PREF_SHOW_ON_CONNECT); }
    void SetShowOnConnect(bool on) { Flags.SetTo(PREF_SHOW_ON_CONNECT, on); }
    bool GetShowModes() const { return Flags.IsSet(PREF_SHOW_MODES); }
    void SetShowModes(bool on) { Flags.SetTo(PREF_SHOW_MODES, on); }
    bool GetLogTimestamp() const { return Flags.IsSet(PREF_LOG_TIMESTAMP); }
    void SetLogTimestamp(bool on) { Flags.SetTo(PREF_LOG_TIMESTAMP, on); }
    bool GetLogStripCodes() const { return Flags.IsSet(PREF_LOG_STRIP_CODES); }
    void SetLogStripCodes(bool on) { Flags.SetTo(PREF_LOG_STRIP_CODES, on); }
    bool GetLogChannels() const { return Flags.IsSet(PREF_LOG_CHANNELS); }
    void SetLogChannels(bool on) { Flags.SetTo(PREF_LOG_CHANNELS, on); }
    bool GetLogQueries() const { return Flags.IsSet(PREF_LOG_QUERIES); }
    void SetLogQueries(bool on) { Flags.SetTo(PREF_LOG_QUERIES, on); }
    bool GetLogServers() const { return Flags.IsSet(PREF_LOG_SERVERS); }
    void SetLogServers(bool on) { Flags.SetTo(PREF_LOG_SERVERS, on); }
    bool GetAdaptiveNick() const { return Flags.IsSet(PREF_ADAPTIVE_NICK); }
    void SetAdaptiveNick(bool on) { Flags.SetTo(PREF_ADAPTIVE_NICK, on); }
    bool GetShowTimestamp() const { return Flags.IsSet(PREF_SHOW_TIMESTAMP); }
    void SetShowTimestamp(bool on) { Flags.SetTo(PREF_SHOW_TIMESTAMP, on); }
    bool GetURLCatcherEnable() const override { return Flags.IsSet(PREF_URL_CATCHER_ENABLE); }
    void SetURLCatcherEnable(bool on) { Flags.SetTo(PREF_URL_CATCHER_ENABLE, on); }
    bool GetURLNewBrowser() const { return Flags.IsSet(PREF_URL_NEW_BROWSER); }
    void SetURLNewBrowser(bool on) { Flags.SetTo(PREF_URL_NEW_BROWSER, on); }
    bool GetURLSave() const { return Flags.IsSet(PREF_URL_SAVE); }
    void SetURLSave(bool on) { Flags.SetTo(PREF_URL_SAVE, on); }
    bool GetWhoOnJoin() const { return Flags.IsSet(PREF_WHO_ON_JOIN); }
    void SetWhoOnJoin(bool on) { Flags.SetTo(PREF_WHO_ON_JOIN, on); }
    bool GetMiscRejoin() const { return Flags.IsSet(PREF_MISC_REJOIN); }
    void SetMiscRejoin(bool on) { Flags.SetTo(PREF_MISC_REJOIN, on); }
    bool GetConfirmQuit() const { return Flags.IsSet(PREF_CONFIRM_QUIT); }
    void SetConfirmQuit(bool on) { Flags.SetTo(PREF_CONFIRM_QUIT, on); }
    bool GetStripColors() const { return Flags.IsSet(PREF_STRIP_COLORS); }
    void SetStripColors(bool on) { Flags.SetTo(PREF_STRIP_COLORS, on); }
    bool GetMaximizedChildren() const { return Flags.IsSet(PREF_MAXIMIZED_CHILDREN); }
    void SetMaximizedChildren(bool on) { Flags.SetTo(PREF_MAXIMIZED_CHILDREN, on); }
    bool GetDCCBindRange() const { return Flags.IsSet(PREF_DCC_BIND_RANGE); }
    void SetDCCBindRange(bool on) { Flags.SetTo(PREF_DCC_BIND_RANGE, on); }
    bool GetUseLagMeter() const { return !Flags.IsSet(PREF_NO_LAG_METER); }
    void SetUseLagMeter(bool on) { Flags.SetTo(PREF_NO_LAG_METER, !on); }
    bool GetRestoreOnPrivMsg() const { return Flags.IsSet(PREF_RESTORE_ON_PRIVMSG); }
    void SetRestoreOnPrivMsg(bool on) { Flags.SetTo(PREF_RESTORE_ON_PRIVMSG, on); }
    bool GetFlashStatusBar() const { return Flags.IsSet(PREF_FLASH_STATUS_BAR); }
    void SetFlashStatusBar(bool on) { Flags.SetTo(PREF_FLASH_STATUS_BAR, on); }

    std::uint32_t GetFlags() const { return Flags.Value(); }

    std::string GetDownloadsDir() const { return DownloadsDir; }
    void SetDownloadsDir(std::string_view text) { DownloadsDir = text; }
    std::string GetLogsDir() const { return LogsDir; }
    void SetLogsDir(std::string_view text) { LogsDir = text; }
    std::string GetLogNameFormat() const { return LogNameFormat; }
    void SetLogNameFormat(std::string_view text) { LogNameFormat = text; }
    std::string GetBrowser() const { return Browser; }
    void SetBrowser(std::string_view text) { Browser = text; }
    std::string GetURLCatcherFile() const { return URLCatcherFile; }
    void SetURLCatcherFile(std::string_view text) { URLCatcherFile = text; }
    std::string GetPagerSound() const { return PagerSound; }
    void SetPagerSound(std::string_view text) { PagerSound = text; }

    std::uint8_t GetPageWhen() const { return PageWhen; }
    void SetPageWhen(std::uint8_t value) { PageWhen = value; }
    std::uint8_t GetNickSort() const { return NickSort; }
    void SetNickSort(std::uint8_t value) { NickSort = value; }
    std::uint8_t GetTabBarSort() const { return TabBarSort; }
    void SetTabBarSort(std::uint8_t value) { TabBarSort = value; }
    std::uint8_t GetOnChatRequest() const { return OnChatRequest; }
    void SetOnChatRequest(std::uint8_t value) { OnChatRequest = value; }
    std::uint8_t GetOnSendRequest() const { return OnSendRequest; }
    void SetOnSendRequest(std::uint8_t value) { OnSendRequest = value; }
    std::uint8_t GetOnLumikoRequest() const { return OnLumikoRequest; }
    void SetOnLumikoRequest(std::uint8_t value) { OnLumikoRequest = value; }
    std::uint8_t GetIfExists() const { return IfExists; }
    void SetIfExists(std::uint8_t value) { IfExists = value; }

    std::uint32_t GetWhoOnJoinMaxUsers() const { return WhoOnJoinMaxUsers; }
    void SetWhoOnJoinMaxUsers(std::uint32_t value) { WhoOnJoinMaxUsers = value; }
    std::uint32_t GetNotifyInterval() const { return NotifyInterval; }
    std::uint32_t GetPortRangeFrom() const { return PortRangeFrom; }
    void SetPortRangeFrom(std::uint32_t value) { PortRangeFrom = value; }
    std::uint32_t GetPortRangeTo() const { return PortRangeTo; }
    void SetPortRangeTo(std::uint32_t value) { PortRangeTo = value; }

    FontSetting& GetStatusFont() { return Fonts[0]; }
    FontSetting& GetChannelFont() { return Fonts[1]; }
    FontSetting& GetQueryFont() { return Fonts[2]; }
    FontSetting& GetNicklistFont() { return Fonts[3]; }
    FontSetting& GetTopicFont() { return Fonts[4]; }
    FontSetting& GetInputFont() { return Fonts[5]; }
    ColorSet& GetColors() { return Colors; }
    FilterMgr& GetFilters() { return Filters; }
    FileFilterMgr& GetFileFilters() { return FileFilters; }
    FavouritesMgr& GetFavourites() { return Favourites; }
    NotifyMgr& GetNotify() { return Notify; }
    IgnoreMgr& GetIgnore() { return Ignore; }
    ScriptsMgr& GetScripts() { return Scripts; }
    AliasesMgr& GetAliases() { return Aliases; }
    SoundsMgr& GetSounds() { return Sounds; }
    // i from 0 to 3 (DblClickPlace).
    DblClickAction& GetDblClickAction(int i) { return DblClickActions[static_cast<std::size_t>(i)]; }

    const FontSetting& GetStatusFont() const { return Fonts[0]; }
    const FontSetting& GetChannelFont() const { return Fonts[1]; }
    const FontSetting& GetQueryFont() const { return Fonts[2]; }
    const FontSetting& GetNicklistFont() const { return Fonts[3]; }
    const FontSetting& GetTopicFont() const { return Fonts[4]; }
    const FontSetting& GetInputFont() const { return Fonts[5]; }
    const ColorSet& GetColors() const { return Colors; }
    const FilterMgr& GetFilters() const { return Filters; }
    const FileFilterMgr& GetFileFilters() const { return FileFilters; }
    const FavouritesMgr& GetFavourites() const { return Favourites; }
    const NotifyMgr& GetNotify() const { return Notify; }
    const IgnoreMgr& GetIgnore() const { return Ignore; }
    const ScriptsMgr& GetScripts() const { return Scripts; }
    const AliasesMgr& GetAliases() const { return Aliases; }
    const SoundsMgr& GetSounds() const { return Sounds; }
    const DblClickAction& GetDblClickAction(int i) const { return DblClickActions[static_cast<std::size_t>(i)]; }

private:
    // A single value of the store: its name, the field it loads into and
    // saves from, and what a load gives without it.
    struct StoredValue;
    // A store key with its single values, in the order they are written.
    struct StoredKey;
    static std::span<const StoredKey> StoredKeys();
    // "xdg-open" when that program is on the PATH, else empty.
    static std::string InstalledBrowser();

    void LoadValues(Registry& registry);
    void LoadFonts(Registry& registry);
    void LoadLists(Registry& registry);
    void SaveValues(Registry& registry) const;
    void SaveFonts(Registry& registry) const;
    void SaveLists(Registry& registry) const;
    // Stored := what the registry holds, with this object's values over it.
    void RememberStored(const Registry& registry);

    std::string DownloadsDir;
    std::string LogsDir;
    std::string LogNameFormat;
    std::string Browser;
    std::string URLCatcherFile;
    std::string PagerSound;
    std::uint8_t PageWhen = 0;
    std::uint8_t NickSort = 0;
    std::uint8_t TabBarSort = 1;
    std::uint8_t OnChatRequest = 1;
    std::uint8_t OnSendRequest = 1;
    std::uint8_t OnLumikoRequest = 1;
    std::uint8_t IfExists = 0;
    // Status, Channel, Query, Nicklist, Topic, Input.
    std::array<FontSetting, 6> Fonts;
    ColorSet Colors;
    FilterMgr Filters;
    FileFilterMgr FileFilters;
    FavouritesMgr Favourites;
    NotifyMgr Notify;
    IgnoreMgr Ignore;
    ScriptsMgr Scripts;
    AliasesMgr Aliases;
    SoundsMgr Sounds;
    FlagSet Flags;
    std::uint32_t WhoOnJoinMaxUsers = 150;
    std::uint32_t NotifyInterval = 30;
    std::uint32_t PortRangeFrom = 1024;
    std::uint32_t PortRangeTo = 65535;
    std::array<DblClickAction, 4> DblClickActions;
    // What this object last read or wrote of the store in StoredFile.
    std::filesystem::path StoredFile;
    RegistryTree Stored;
};

extern TPrefs Preferences;
