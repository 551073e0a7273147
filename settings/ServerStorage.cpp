/*
 * Saves and loads a server node as a registry key with nested keys: the node's own values, one key
 * each for channels, messages, commands and event display, and Child0, Child1 and so on for its
 * children. Loading and saving walk the tree in the same shape through a single Registry object,
 * and each step closes its key before the next one opens another. A failed write travels up as
 * false to SaveServerTree, which then discards the save. Inherited groups are stored in full with
 * each node.
 */
#include "platform/Registry.h"
#include "platform/Secrets.h"
#include "platform/Text.h"
#include "settings/Server.h"

#include <array>
#include <optional>

namespace {

std::string ReadText(const Registry& registry, std::string_view name)
{
    return registry.ReadString(name).value_or("");
}

// Sealed as binary; a plain string from older stores is still read. A blob
// that does not open reads as no password.
std::string ReadPassword(const Registry& registry)
{
    if (const auto blob = registry.ReadBinary("Password"))
        return blob->empty() ? std::string() : Unseal(*blob).value_or("");
    return ReadText(registry, "Password");
}

// An empty password needs no key.
std::optional<std::string> SealedPassword(const std::string& password)
{
    if (password.empty())
        return std::string();
    // No value here means sealing failed, which differs from the empty string above:
    // SaveToRegistry stops on the first and writes the second.
    return Seal(password);
}

// "a\r\nb\rc\nd\r\n" gives a, b, c, d: the last line end adds nothing.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // CR LF counts as one line end, while LF CR counts as two: "a\n\rb" gives a, an empty line
        // and b. At the last character of the text compare sees that one alone, so the skip is 1.
        const std::size_t skip = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        text.remove_prefix(end + skip);
    }
    return lines;
}

std::string Subkey(std::string_view key, std::string_view name)
{
    std::string path(key);
    path += '\\';
    path += name;
    return path;
}

std::string ChildKey(std::string_view key, std::size_t i)
{
    return Subkey(key, "Child" + std::to_string(i));
}

// The order has to match both MessageFields overloads, since index i pairs a name with a field.
// Moving one entry alone would load texts into the wrong fields.
constexpr const char* kMessageNames[] = {"Part", "Quit", "Finger", "Away", "PartFile", "QuitFile", "FingerFile", "AwayFile"};

std::array<std::string*, 8> MessageFields(TServer& node)
{
    return {&node.Part, &node.Quit, &node.Finger, &node.Away,
            &node.PartFile, &node.QuitFile, &node.FingerFile, &node.AwayFile};
}

std::array<const std::string*, 8> MessageFields(const TServer& node)
{
    return {&node.Part, &node.Quit, &node.Finger, &node.Away,
            &node.PartFile, &node.QuitFile, &node.FingerFile, &node.AwayFile};
}

// "Child" and a decimal index that loading no longer reaches (or never
// would, such as "Child07").
bool IsStaleChildKey(std::string_view name, std::size_t childCount)
{
    constexpr std::string_view prefix = "Child";
    if (name.size() <= prefix.size() || !EqualsNoCase(name.substr(0, prefix.size()), prefix))
        return false;
    const std::string_view digits = name.substr(prefix.size());
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    // "Child0" passes, being a single digit; "Child07" is stale because ChildKey writes no leading
    // zeros.
    if (digits.size() > 1 && digits.front() == '0')
        return true;
    // Nine digits at most reach stoul: 999999999 fits a 32-bit unsigned long, so the conversion
    // cannot throw.
    if (digits.size() > 9)
        return true;
    // With two children, index 1 is kept and index 2 is stale.
    return std::stoul(std::string(digits)) >= childCount;
}

std::string EventName(std::size_t i)
{
    return "Event" + std::to_string(i);
}

void LoadChannels(TServer& node, Registry& registry, std::string_view key)
{
    // As in the other loaders, a missing key leaves the node's present values in place.
    if (!registry.OpenKey(key, false))
        return;
    // A stored count of 0x80000000 or more turns negative, so the loop does not run and the list
    // ends up empty.
    const auto count = static_cast<std::int32_t>(registry.ReadInteger("Count").value_or(0));
    std::vector<std::string> channels;
    for (std::int32_t i = 0; i < count; ++i)
        channels.push_back(ReadText(registry, "Channel" + std::to_string(i)));
    node.SetChannels(std::move(channels));
    registry.CloseKey();
}

void LoadMessages(TServer& node, Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, false))
        return;
    const auto fields = MessageFields(node);
    // A missing value empties its field; LoadFromRegistry then lets ApplyMessageDefaults fill the
    // four texts, while the file names stay empty.
    for (std::size_t i = 0; i < fields.size(); ++i)
        *fields[i] = ReadText(registry, kMessageNames[i]);
    registry.CloseKey();
}

void LoadCommands(TServer& node, Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, false))
        return;
    node.SetCommands(SplitLines(ReadText(registry, "OnConnect")));
    registry.CloseKey();
}

void LoadEvents(TServer& node, Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, false))
        return;
    // Unlike the messages, an entry missing from the store keeps its present value.
    for (std::size_t i = 0; i < node.EventDisplay.size(); ++i)
        if (const auto value = registry.ReadInteger(EventName(i)))
            node.EventDisplay[i] = *value;
    registry.CloseKey();
}

bool SaveChannels(const TServer& node, Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, true))
        return false;
    bool written = registry.WriteInteger("Count", static_cast<std::uint32_t>(node.ChannelCount()));
    for (std::size_t i = 0; written && i < node.ChannelCount(); ++i)
        written = registry.WriteString("Channel" + std::to_string(i), node.Channel(i));
    registry.CloseKey();
    return written;
}

bool SaveMessages(const TServer& node, Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, true))
        return false;
    const auto fields = MessageFields(node);
    bool written = true;
    for (std::size_t i = 0; written && i < fields.size(); ++i)
        written = registry.WriteString(kMessageNames[i], *fields[i]);
    registry.CloseKey();
    return written;
}

bool SaveCommands(const TServer& node, Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, true))
        return false;
    std::string text;
    // Each command gets a line end, the last one too: a and an empty command give "a\r\n\r\n",
    // which SplitLines turns back into the same two. Without the last line end the empty command
    // would be lost.
    for (std::size_t i = 0; i < node.CommandCount(); ++i)
        text += node.Command(i) + "\r\n";
    const bool written = registry.WriteString("OnConnect", text);
    registry.CloseKey();
    return written;
}

bool SaveEvents(const TServer& node, Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, true))
        return false;
    bool written = true;
    for (std::size_t i = 0; written && i < node.EventDisplay.size(); ++i)
        written = registry.WriteInteger(EventName(i), node.EventDisplay[i]);
    registry.CloseKey();
    return written;
}

}  // namespace

void TServer::LoadFromRegistry(Registry& registry, std::string_view key)
{
    // The block depends on the key: without it the node keeps its fields and children, as a preset
    // root does.
    if (registry.OpenKey(key, false)) {
        Host = ReadText(registry, "Host");
        Descr = ReadText(registry, "Descr");
        Port = ReadText(registry, "Port");
        Password = ReadPassword(registry);
        Username = ReadText(registry, "Username");
        Realname = ReadText(registry, "Realname");
        AwayNick = ReadText(registry, "AwayNick");
        SetNicks(ReadText(registry, "Nicks"));
        Flags.SetValue(registry.ReadInteger("Flags").value_or(0));
        ReconnectDelay = registry.ReadInteger("ReconnectDelay").value_or(0);
        FailureAction = static_cast<std::uint8_t>(registry.ReadInteger("FailureAction").value_or(FailureNothing));
        const auto children = static_cast<std::int32_t>(registry.ReadInteger("Children").value_or(0));
        // The children and the four loaders open keys on this same object, so this one is closed
        // first.
        registry.CloseKey();

        ClearChildren();
        const std::string path(key);
        for (std::int32_t i = 0; i < children; ++i) {
            auto child = std::make_unique<TServer>();
            child->LoadFromRegistry(registry, ChildKey(path, static_cast<std::size_t>(i)));
            AddChild(std::move(child));
        }
        LoadChannels(*this, registry, Subkey(path, "Channels"));
        LoadMessages(*this, registry, Subkey(path, "Messages"));
        LoadCommands(*this, registry, Subkey(path, "Commands"));
        LoadEvents(*this, registry, Subkey(path, "EventDisplay"));
    }
    ApplyMessageDefaults();
}

bool TServer::SaveToRegistry(Registry& registry, std::string_view key) const
{
    // Sealing comes first, so a password that cannot be sealed stops the save before this node's
    // key is touched.
    const std::optional<std::string> sealed = SealedPassword(Password);
    if (!sealed || !registry.OpenKey(key, true))
        return false;
    const bool written = registry.WriteString("Host", Host) && registry.WriteString("Descr", Descr)
        && registry.WriteString("Port", Port) && registry.WriteBinary("Password", *sealed)
        && registry.WriteString("Username", Username) && registry.WriteString("Realname", Realname)
        && registry.WriteString("Nicks", NicksText()) && registry.WriteString("AwayNick", AwayNick)
        && registry.WriteInteger("Flags", Flags.Value()) && registry.WriteInteger("ReconnectDelay", ReconnectDelay)
        && registry.WriteInteger("FailureAction", FailureAction)
        && registry.WriteInteger("Children", static_cast<std::uint32_t>(Children.size()));
    // Three children cut to one leave Child1 and Child2 among these names; they are deleted, with
    // the keys below them, once the remaining child is saved. The names have to be read while the
    // key is open.
    const std::vector<std::string> subkeys = registry.GetKeyNames();
    registry.CloseKey();
    if (!written)
        return false;

    const std::string path(key);
    for (std::size_t i = 0; i < Children.size(); ++i)
        if (!Children[i]->SaveToRegistry(registry, ChildKey(path, i)))
            return false;
    // Keys of removed children would keep their passwords for ever.
    for (const std::string& name : subkeys)
        if (IsStaleChildKey(name, Children.size()))
            DeleteRegistryKeyTree(registry, Subkey(path, name));
    return SaveSubkeys(registry, path);
}

bool TServer::SaveSubkeys(Registry& registry, const std::string& key) const
{
    // Writing alone would leave old entries behind: going from five channels to two would keep
    // Channel2 to Channel4. The keys are therefore deleted and written anew.
    for (const char* name : {"Channels", "Messages", "Commands", "EventDisplay"})
        DeleteRegistryKeyTree(registry, Subkey(key, name));
    return SaveChannels(*this, registry, Subkey(key, "Channels"))
        && SaveMessages(*this, registry, Subkey(key, "Messages"))
        && SaveCommands(*this, registry, Subkey(key, "Commands"))
        && SaveEvents(*this, registry, Subkey(key, "EventDisplay"));
}

void LoadServerTree(TServer& root)
{
    Registry registry;
    root.LoadFromRegistry(registry, kServersKey);
}

bool SaveServerTree(const TServer& root)
{
    Registry registry;
    // A failure deep in the tree comes after the nodes above it have been written to registry, so
    // those writes have to be dropped.
    if (!root.SaveToRegistry(registry, kServersKey)) {
        registry.Discard();
        return false;
    }
    return registry.Commit();
}
