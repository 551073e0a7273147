/*
 * Keeps a tree of server nodes in which each node owns its children and points back to its parent.
 * Settings move between nodes in groups: Assign copies a node with its subtree, while
 * PropagateInheritance pushes single groups down to the children that ask for them. NextServer
 * reloads the stored tree, finds this node in it by Host and Port and takes over the settings of
 * the neighbour found. The message methods draw a line from a text file and fall back to the
 * node's fixed text.
 */
#include "settings/Server.h"

#include "BuildInfo.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "settings/VersionInfo.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// The file's lines, split at LF, each without one trailing CR.
std::vector<std::string> ReadLines(std::string_view fileText)
{
    std::string content;
    std::vector<std::string> lines;
    if (!ReadWholeFile(ResolveDataPath(fileText), content))
        return lines;
    std::string_view rest = content;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        // After the last LF rest is empty and the loop ends, so "a\r\n\nb\n" gives a, an empty
        // line and b, with no fourth line.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return lines;
}

std::string ChooseMessage(const TServer& node, std::uint32_t randomBit, const std::string& file,
                          const std::string& fixed, std::mt19937& random)
{
    if (!node.Flags.IsSet(randomBit))
        return fixed;
    const std::vector<std::string> lines = ReadLines(file);
    if (lines.empty())
        return fixed;
    std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
    const std::string& line = lines[pick(random)];
    return line.empty() ? fixed : line;
}

// Ports are compared as text, so "6667" and "06667" count as different.
bool SameHostAndPort(const TServer& a, const TServer& b)
{
    return EqualsNoCase(a.Host, b.Host) && EqualsNoCase(a.Port, b.Port);
}

}  // namespace

std::mt19937& RandomLineGenerator()
{
    static std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

std::string DefaultPartMessage()
{
    return "Guess what? I'm leaving this channel!";
}

std::string DefaultQuitMessage()
{
    const VersionInfo& version = TheVersionInfo();
    return version.GetProductName() + " " + version.GetVersionText() + " - Get it at " + VELKO_HOME_PAGE;
}

std::string DefaultFingerMessage()
{
    return "I'm a proud " + TheVersionInfo().GetProductName() + " user!";
}

std::string DefaultAwayMessage()
{
    return "I guess I'm not here right now";
}

TServer::TServer(const TServer& other)
{
    Assign(other);
}

// The nodes' Parent pointers are not reset here; AddChild sets them when a node gets a new owner.
std::vector<std::unique_ptr<TServer>> TServer::DetachChildren()
{
    return std::exchange(Children, {});
}

TServer* TServer::AddChild(std::unique_ptr<TServer> node)
{
    node->SetParent(this);
    Children.push_back(std::move(node));
    return Children.back().get();
}

void TServer::AddToTree(std::unique_ptr<TServer> node, ServerTreeView& view, ServerTreeView::Item parent)
{
    // The children and the flag both have to be taken before AddItem, since node is null once it
    // has been moved.
    std::vector<std::unique_ptr<TServer>> children = node->DetachChildren();
    const bool expanded = node->Flags.IsSet(SRV_EXPANDED);
    const ServerTreeView::Item item = view.AddItem(parent, std::move(node));
    for (auto& child : children)
        AddToTree(std::move(child), view, item);
    if (expanded)
        view.Expand(item);
}

void TServer::AssignSettings(const TServer& other)
{
    if (&other == this)
        return;
    Descr = other.Descr;
    Host = other.Host;
    Port = other.Port;
    Password = other.Password;
    Flags = other.Flags;
    AssignUser(other);
    AssignConnection(other);
    AssignOnConnect(other);
    AssignMessages(other);
    AssignEvents(other);
}

void TServer::Assign(const TServer& other)
{
    if (&other == this)
        return;
    AssignSettings(other);
    // Copy first: other may be one of this node's own descendants.
    std::vector<std::unique_ptr<TServer>> copies;
    for (const auto& child : other.Children)
        copies.push_back(std::make_unique<TServer>(*child));
    ClearChildren();
    for (auto& copy : copies)
        AddChild(std::move(copy));
}

void TServer::AssignUser(const TServer& other)
{
    Username = other.Username;
    Realname = other.Realname;
    Nicks = other.Nicks;
}

void TServer::AssignConnection(const TServer& other)
{
    // Only the bits of the group change, so a node keeps its own inherit bits: 0x14 with 0x60 from
    // other clears to 0x04 and becomes 0x64.
    Flags.Clear(kConnectionGroupFlags);
    Flags.Set(other.Flags.Value() & kConnectionGroupFlags);
    FailureAction = other.FailureAction;
    ReconnectDelay = other.ReconnectDelay;
}

void TServer::AssignOnConnect(const TServer& other)
{
    Channels = other.Channels;
    Commands = other.Commands;
}

void TServer::AssignMessages(const TServer& other)
{
    Flags.Clear(kMessagesGroupFlags);
    Flags.Set(other.Flags.Value() & kMessagesGroupFlags);
    Part = other.Part;
    Quit = other.Quit;
    Finger = other.Finger;
    Away = other.Away;
    PartFile = other.PartFile;
    QuitFile = other.QuitFile;
    FingerFile = other.FingerFile;
    AwayFile = other.AwayFile;
    AwayNick = other.AwayNick;
}

void TServer::AssignEvents(const TServer& other)
{
    EventDisplay = other.EventDisplay;
}

void TServer::PropagateInheritance()
{
    for (const auto& child : Children) {
        if (child->Flags.IsSet(SRV_INHERIT_USER))
            child->AssignUser(*this);
        if (child->Flags.IsSet(SRV_INHERIT_CONNECTION))
            child->AssignConnection(*this);
        if (child->Flags.IsSet(SRV_INHERIT_ON_CONNECT))
            child->AssignOnConnect(*this);
        if (child->Flags.IsSet(SRV_INHERIT_MESSAGES))
            child->AssignMessages(*this);
        if (child->Flags.IsSet(SRV_INHERIT_EVENTS))
            child->AssignEvents(*this);
        // Goes down only after the child has its groups, so a grandchild that inherits from an
        // inheriting child gets this node's values; a child without the bit passes on its own.
        child->PropagateInheritance();
    }
}

void TServer::SetNicks(std::string_view text)
{
    Nicks.clear();
    text = TrimBlanks(text);
    const auto addItem = [this](std::string_view item) {
        item = TrimBlanks(item);
        // An empty item between two commas is an empty nick; blanks inside
        // one separate nicks as commas do.
        do {
            // The cast keeps bytes from 0x80 up from counting as blanks, which they would where
            // char is signed and they are negative.
            const auto blank = std::find_if(item.begin(), item.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
            const std::size_t length = static_cast<std::size_t>(blank - item.begin());
            AddNick(item.substr(0, length));
            item = TrimBlanks(item.substr(length));
        } while (!item.empty());
    };
    // For "a,b c,,d" the loop adds a, then b and c from one item, then an empty nick; d is left
    // for the step after the loop. Text ending in a comma leaves nothing there, so "a," gives a
    // alone.
    for (std::size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
        addItem(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    if (!text.empty())
        addItem(text);
}

void TServer::AddNick(std::string_view nick)
{
    Nicks.emplace_back(TrimBlanks(nick));
}

std::string TServer::Nick(std::size_t i) const
{
    // With three nicks, Nick(4) gives the second, as 4 % 3 is 1; the empty check also keeps the
    // divisor from being zero.
    return Nicks.empty() ? std::string() : Nicks[i % Nicks.size()];
}

std::string TServer::NicksText() const
{
    std::string text;
    for (std::size_t i = 0; i < Nicks.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += Nicks[i];
    }
    return text;
}

std::string TServer::PartMessage(std::mt19937& random) const
{
    return ChooseMessage(*this, SRV_PART_RANDOM, PartFile, Part, random);
}

std::string TServer::QuitMessage(std::mt19937& random) const
{
    return ChooseMessage(*this, SRV_QUIT_RANDOM, QuitFile, Quit, random);
}

std::string TServer::FingerMessage(std::mt19937& random) const
{
    return ChooseMessage(*this, SRV_FINGER_RANDOM, FingerFile, Finger, random);
}

std::string TServer::AwayMessage(std::mt19937& random) const
{
    return ChooseMessage(*this, SRV_AWAY_RANDOM, AwayFile, Away, random);
}

void TServer::AutoConnect(const std::function<void(const TServer&)>& openWindow) const
{
    if (Flags.IsSet(SRV_AUTO_CONNECT))
        openWindow(*this);
    // An unmarked group is still searched for marked servers. openWindow gets the node of the tree
    // itself and must not change the Children being walked.
    for (const auto& child : Children)
        child->AutoConnect(openWindow);
}

TServer* TServer::FindNextServer(const TServer& node) const
{
    // Here node is the group being searched and this the server looked for; node's children are
    // compared, not node itself.
    const std::size_t count = node.Children.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!SameHostAndPort(*node.Children[i], *this))
            continue;
        std::size_t next = i;
        // In a group of A, a subgroup and B, A skips the subgroup and gives B, and B wraps round
        // to A: (2 + 1) % 3 is 0. Reaching i again ends the search, so a lone server is its own
        // successor.
        do {
            next = (next + 1) % count;
        } while (next != i && !node.Children[next]->HasHost());
        return node.Children[next].get();
    }
    for (const auto& child : node.Children) {
        if (TServer* found = FindNextServer(*child))
            return found;
    }
    return nullptr;
}

void TServer::NextServer()
{
    Registry registry;
    NextServer(registry);
}

void TServer::NextServer(Registry& registry)
{
    // The tree is read afresh and dies with this call, so the match has to be copied, not kept.
    TServer root;
    root.LoadFromRegistry(registry, kServersKey);
    TServer* next = FindNextServer(root);
    if (!next)
        return;
    // Assign copies children too, so they are dropped from the temporary tree first.
    next->ClearChildren();
    Assign(*next);
}

// LoadFromRegistry leaves these values alone when the key does not exist and overwrites them when
// it does. Message texts are not set here because ApplyMessageDefaults fills them after loading.
void TServer::ApplyRootDefaults()
{
    Descr = "Default";
    Port = "6667";
    Username = "VelkoUser";
    Realname = "I'm too lazy to setup my irc client properly";
    Nicks = {"VelkoUser"};
}

// An empty text cannot be told from a missing one, so a message saved as empty comes back as the
// default on loading.
void TServer::ApplyMessageDefaults()
{
    if (Part.empty())
        Part = DefaultPartMessage();
    if (Quit.empty())
        Quit = DefaultQuitMessage();
    if (Finger.empty())
        Finger = DefaultFingerMessage();
    if (Away.empty())
        Away = DefaultAwayMessage();
}
