// One node of the server tree: a group (no Host) or a server, with every
// per-server setting. Each connection keeps a childless copy of its node.
#pragma once

#include "platform/FlagSet.h"
#include "settings/ServerTreeView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

class Registry;

inline constexpr std::uint32_t SRV_INHERIT_USER = 0x1;
inline constexpr std::uint32_t SRV_EXPANDED = 0x2;
inline constexpr std::uint32_t SRV_INHERIT_CONNECTION = 0x4;
inline constexpr std::uint32_t SRV_AUTO_CONNECT = 0x8;
inline constexpr std::uint32_t SRV_SHOW_MOTD = 0x10;
inline constexpr std::uint32_t SRV_INVISIBLE = 0x20;
inline constexpr std::uint32_t SRV_WALLOPS = 0x40;
inline constexpr std::uint32_t SRV_PART_RANDOM = 0x80;
inline constexpr std::uint32_t SRV_QUIT_RANDOM = 0x100;
inline constexpr std::uint32_t SRV_FINGER_RANDOM = 0x200;
inline constexpr std::uint32_t SRV_AWAY_RANDOM = 0x400;
inline constexpr std::uint32_t SRV_INHERIT_MESSAGES = 0x800;
inline constexpr std::uint32_t SRV_AWAY_CHANGE_NICK = 0x1000;
inline constexpr std::uint32_t SRV_INHERIT_ON_CONNECT = 0x2000;
inline constexpr std::uint32_t SRV_INHERIT_EVENTS = 0x4000;

// The flag bits that the connection and the messages groups carry.
inline constexpr std::uint32_t kConnectionGroupFlags = SRV_SHOW_MOTD | SRV_INVISIBLE | SRV_WALLOPS;
inline constexpr std::uint32_t kMessagesGroupFlags =
    SRV_PART_RANDOM | SRV_QUIT_RANDOM | SRV_FINGER_RANDOM | SRV_AWAY_RANDOM | SRV_AWAY_CHANGE_NICK;

// FailureAction values.
enum ServerFailureAction : std::uint8_t { FailureRetry = 0, FailureNextServer = 1, FailureNothing = 2 };

// The store key of the tree's root.
inline constexpr std::string_view kServersKey = "Software\\ZubSoftware\\Velko\\Servers";

inline constexpr std::size_t kEventDisplayCount = 8;

// The generator of the random message lines, seeded from the clock at first use.
std::mt19937& RandomLineGenerator();

class TServer {
public:
    TServer() = default;
    // A copy with its children and no parent.
    TServer(const TServer& other);
    TServer& operator=(const TServer&) = delete;

    // Tree.
    void ClearChildren() { Children.clear(); }
    // Empties Children and hands the nodes to the caller.
    [[nodiscard]] std::vector<std::unique_ptr<TServer>> DetachChildren();
    std::size_t ChildCount() const { return Children.size(); }
    // Null when i is not below the child count.
    TServer* ChildAt(std::size_t i) const { return i < Children.size() ? Children[i].get() : nullptr; }
    TServer* AddChild(std::unique_ptr<TServer> node);
    TServer* GetParent() const { return Parent; }
    void SetParent(TServer* parent) { Parent = parent; }
    // An item for the node under parent (its text Descr), then the items of
    // its children in order; then expands the item when SRV_EXPANDED is set.
    // The view takes the node and each child: they leave their Children.
    static void AddToTree(std::unique_ptr<TServer> node, ServerTreeView& view, ServerTreeView::Item parent);

    // Copies everything but Parent; the children become copies of other's.
    void Assign(const TServer& other);
    // The node's own fields, bits and setting groups; Children and Parent
    // stay as they are.
    void AssignSettings(const TServer& other);
    void AssignUser(const TServer& other);
    void AssignConnection(const TServer& other);
    void AssignOnConnect(const TServer& other);
    void AssignMessages(const TServer& other);
    void AssignEvents(const TServer& other);
    // Copies into every descendant the groups it inherits, top down.
    void PropagateInheritance();

    // Nicks: "a, b ,c" and "a b  c" give a, b, c; "a,,b" gives a, "", b;
    // Nick(i) cycles; an empty list gives "".
    void SetNicks(std::string_view text);
    void AddNick(std::string_view nick);
    std::size_t NickCount() const { return Nicks.size(); }
    std::string Nick(std::size_t i) const;
    std::string NicksText() const;

    void SetChannels(std::vector<std::string> list) { Channels = std::move(list); }
    void ClearChannels() { Channels.clear(); }
    std::size_t ChannelCount() const { return Channels.size(); }
    std::string Channel(std::size_t i) const { return i < Channels.size() ? Channels[i] : std::string(); }
    void SetCommands(std::vector<std::string> list) { Commands = std::move(list); }
    std::size_t CommandCount() const { return Commands.size(); }
    std::string Command(std::size_t i) const { return i < Commands.size() ? Commands[i] : std::string(); }

    // The text to use now: a random line of the file when the node asks for
    // one and the line is not empty, else the fixed text.
    std::string PartMessage(std::mt19937& random = RandomLineGenerator()) const;
    std::string QuitMessage(std::mt19937& random = RandomLineGenerator()) const;
    std::string FingerMessage(std::mt19937& random = RandomLineGenerator()) const;
    std::string AwayMessage(std::mt19937& random = RandomLineGenerator()) const;

    bool HasHost() const { return !Host.empty(); }

    // Depth first, a node before its children: openWindow for each node
    // marked for connecting at start-up.
    void AutoConnect(const std::function<void(const TServer&)>& openWindow) const;
    // The stored server after this one in its group, cycling, skipping
    // groups; null when this Host and Port are not in the tree.
    TServer* FindNextServer(const TServer& root) const;
    // Becomes a childless copy of the next server of the stored tree; stays
    // as it is when there is none.
    void NextServer();
    void NextServer(Registry& registry);

    // The node and its subtree under a store key; the message defaults fill
    // empty fixed texts whether or not the key exists.
    void LoadFromRegistry(Registry& registry, std::string_view key);
    // False when the tree cannot be written whole (a password could not be
    // sealed): the caller must then discard the registry object.
    bool SaveToRegistry(Registry& registry, std::string_view key) const;

    // The servers dialog's root before it loads the tree.
    void ApplyRootDefaults();

    std::string Descr;
    std::string Host;
    std::string Port;
    std::string Password;
    std::string Username;
    std::string Realname;
    FlagSet Flags;
    std::uint32_t ReconnectDelay = 0;
    std::uint8_t FailureAction = FailureNothing;
    std::string Part;
    std::string Quit;
    std::string Finger;
    std::string Away;
    std::string PartFile;
    std::string QuitFile;
    std::string FingerFile;
    std::string AwayFile;
    std::string AwayNick;
    std::vector<std::string> Nicks;
    std::vector<std::string> Channels;
    std::vector<std::string> Commands;
    std::array<std::uint32_t, kEventDisplayCount> EventDisplay{};

    std::uint32_t GetEventDisplay(std::size_t i) const { return i < EventDisplay.size() ? EventDisplay[i] : 0; }

private:
    void ApplyMessageDefaults();
    bool SaveSubkeys(Registry& registry, const std::string& key) const;

    std::vector<std::unique_ptr<TServer>> Children;
    TServer* Parent = nullptr;
};

// The whole stored tree into a fresh root (or the servers dialog's).
void LoadServerTree(TServer& root);
// One transaction: the whole tree, or nothing when it cannot be written whole.
bool SaveServerTree(const TServer& root);

// The fixed texts a node gets when its own are empty.
std::string DefaultPartMessage();
std::string DefaultQuitMessage();
std::string DefaultFingerMessage();
std::string DefaultAwayMessage();
