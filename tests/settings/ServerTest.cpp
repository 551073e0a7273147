/*
 * Tests the TServer node in memory: nick lists, settings inherited from parents, copying and
 * detaching of subtrees, messages picked from files, and the search for the next server. Most
 * tests keep a root on the stack and hang children below it; the parent owns them and the tests
 * hold plain pointers. Only the random message test touches the disk, inside a temporary
 * directory. Inheritance takes effect only when PropagateInheritance is called, so tests set the
 * flags first and check afterwards.
 */
#include "platform/AtomicFile.h"
#include "settings/Server.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Host and description are separate here, so a node with an empty host can stand for a group. The
// returned pointer is borrowed from the parent and lets calls be nested to build deeper levels.
TServer* AddServer(TServer& parent, std::string_view descr, std::string_view host, std::string_view port = "6667")
{
    auto node = std::make_unique<TServer>();
    node->Descr = descr;
    node->Host = host;
    node->Port = port;
    return parent.AddChild(std::move(node));
}

// Lists direct children only, in order; deeper levels need a call of their own.
std::vector<std::string> Descriptions(const TServer& node)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < node.ChildCount(); ++i)
        texts.push_back(node.ChildAt(i)->Descr);
    return texts;
}

}  // namespace

TEST(Server, FreshNode)
{
    TServer node;
    EXPECT_EQ(node.FailureAction, FailureNothing);
    EXPECT_EQ(node.ReconnectDelay, 0u);
    EXPECT_EQ(node.Flags.Value(), 0u);
    EXPECT_FALSE(node.HasHost());
    // An index past the last child gives nullptr, so callers can probe without checking the count.
    EXPECT_EQ(node.ChildAt(0), nullptr);
    EXPECT_EQ(node.GetEventDisplay(7), 0u);
}

TEST(Server, NickList)
{
    struct Case {
        const char* text;
        std::vector<std::string> nicks;
        const char* joined;
    };
    // Two commas in a row keep an empty nick between them, while a run of blanks is a single
    // separator and a trailing comma adds nothing. The joined form "alpha, , beta" parses back to
    // the same three entries.
    const Case cases[] = {
        {"  alpha ,beta,  gamma  ", {"alpha", "beta", "gamma"}, "alpha, beta, gamma"},
        {"alpha,", {"alpha"}, "alpha"},
        {"alpha,,beta", {"alpha", "", "beta"}, "alpha, , beta"},
        {"alpha, , beta", {"alpha", "", "beta"}, "alpha, , beta"},
        // Blanks separate nicks as commas do.
        {"newbie newbie_", {"newbie", "newbie_"}, "newbie, newbie_"},
        {" a  b,c\td ,", {"a", "b", "c", "d"}, "a, b, c, d"},
        {"", {}, ""},
        {"  ", {}, ""},
    };
    for (const Case& c : cases) {
        TServer node;
        node.SetNicks(c.text);
        EXPECT_EQ(node.Nicks, c.nicks) << c.text;
        EXPECT_EQ(node.NicksText(), c.joined) << c.text;
    }
}

TEST(Server, NickCyclesAndAnEmptyListGivesNothing)
{
    TServer node;
    EXPECT_EQ(node.Nick(0), "");
    EXPECT_EQ(node.Nick(3), "");
    node.SetNicks("a, b, c");
    // The index wraps at the length of the list: 5 % 3 is 2, which is "c", and 3 % 3 is 0, which
    // is "a". An empty list has no length to wrap at and gives an empty string.
    EXPECT_EQ(node.Nick(5), "c");
    EXPECT_EQ(node.Nick(3), "a");
}

TEST(Server, GroupCopiesMoveOnlyTheirBits)
{
    TServer root;
    root.Flags.SetValue(SRV_INVISIBLE | SRV_QUIT_RANDOM | SRV_AUTO_CONNECT);
    root.Username = "rootuser";
    root.SetNicks("one, two");
    root.Quit = "bye";
    root.EventDisplay[5] = 2;
    TServer* child = AddServer(root, "child", "irc.example.org");
    // Inheriting the connection group copies set and clear bits alike: the child gains
    // SRV_INVISIBLE and loses SRV_SHOW_MOTD and SRV_WALLOPS, which the root lacks. SRV_PART_RANDOM
    // belongs to the messages and stays for now.
    child->Flags.SetValue(SRV_INHERIT_CONNECTION | SRV_SHOW_MOTD | SRV_WALLOPS | SRV_AUTO_CONNECT | SRV_PART_RANDOM);
    child->Username = "own";
    root.PropagateInheritance();
    EXPECT_EQ(child->Flags.Value(), SRV_INHERIT_CONNECTION | SRV_INVISIBLE | SRV_AUTO_CONNECT | SRV_PART_RANDOM);
    EXPECT_EQ(child->Username, "own");
    EXPECT_EQ(child->Quit, "");

    // Set adds to the bits already there, where SetValue replaces them all. With messages
    // inherited too, SRV_QUIT_RANDOM arrives, SRV_PART_RANDOM goes and the quit text follows.
    child->Flags.Set(SRV_INHERIT_MESSAGES | SRV_INHERIT_EVENTS);
    root.PropagateInheritance();
    EXPECT_EQ(child->Flags.Value(),
              SRV_INHERIT_CONNECTION | SRV_INHERIT_MESSAGES | SRV_INHERIT_EVENTS | SRV_INVISIBLE | SRV_AUTO_CONNECT
                  | SRV_QUIT_RANDOM);
    EXPECT_EQ(child->Quit, "bye");
    EXPECT_EQ(child->GetEventDisplay(5), 2u);
}

TEST(Server, InheritanceReachesGrandchildren)
{
    TServer root;
    root.SetNicks("rootnick");
    TServer* middle = AddServer(root, "network", "");
    middle->Flags.Set(SRV_INHERIT_USER);
    TServer* leaf = AddServer(*middle, "server", "irc.example.org");
    leaf->Flags.Set(SRV_INHERIT_USER);
    leaf->SetNicks("leafnick");
    // The parent has to be filled before its children. If the leaf were handled first, it would
    // take the still empty list of the middle node instead of "rootnick".
    root.PropagateInheritance();
    EXPECT_EQ(leaf->Nicks, (std::vector<std::string>{"rootnick"}));
}

TEST(Server, AssignCopiesTheSubtreeAndKeepsTheParent)
{
    TServer source;
    source.Descr = "net";
    source.Password = "pw";
    source.Flags.SetValue(SRV_EXPANDED | SRV_AUTO_CONNECT);
    // The inner call returns "a", so "deep" ends up one level further down and shows whether the
    // copy goes beyond direct children.
    AddServer(*AddServer(source, "a", "a.example.org"), "deep", "deep.example.org");
    AddServer(source, "b", "b.example.org");

    TServer parent;
    TServer* target = AddServer(parent, "old", "old.example.org");
    AddServer(*target, "gone", "gone.example.org");
    target->Assign(source);
    // Assign replaces contents and children, "gone" included, but the node keeps its place in its
    // own tree.
    EXPECT_EQ(target->GetParent(), &parent);
    EXPECT_EQ(target->Password, "pw");
    EXPECT_EQ(target->Flags.Value(), SRV_EXPANDED | SRV_AUTO_CONNECT);
    EXPECT_EQ(Descriptions(*target), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(target->ChildAt(0)->GetParent(), target);
    EXPECT_EQ(Descriptions(*target->ChildAt(0)), (std::vector<std::string>{"deep"}));

    source.ChildAt(0)->Descr = "changed";
    EXPECT_EQ(target->ChildAt(0)->Descr, "a");

    // A copy made by the constructor belongs to no tree, so it has no parent although its original
    // has one.
    const TServer copy(*target);
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_EQ(Descriptions(copy), (std::vector<std::string>{"a", "b"}));

    // A node given one of its own descendants ends as a copy of it.
    target->Assign(*target->ChildAt(0));
    // The source was owned by the very children being replaced, so its contents must be taken
    // before those are destroyed.
    EXPECT_EQ(target->Descr, "a");
    EXPECT_EQ(Descriptions(*target), (std::vector<std::string>{"deep"}));
}

TEST(Server, DetachedChildrenOutliveTheNode)
{
    auto node = std::make_unique<TServer>();
    AddServer(*node, "a", "a.example.org");
    // Ownership moves into the returned vector, so destroying the node afterwards leaves the child
    // alive and readable.
    auto children = node->DetachChildren();
    node.reset();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->Descr, "a");
}

TEST(Server, RandomLines)
{
    TempDir dir;
    const std::string file = dir.Path() + "/quits.txt";
    ASSERT_TRUE(WriteFileAtomically(file, "first line\r\n\r\nthird line\r\n"));
    TServer node;
    node.Quit = "fixed";
    node.QuitFile = file;
    std::mt19937 random(7);
    EXPECT_EQ(node.QuitMessage(random), "fixed") << "without the bit";

    node.Flags.Set(SRV_QUIT_RANDOM);
    std::set<std::string> seen;
    for (int i = 0; i < 60; ++i)
        seen.insert(node.QuitMessage(random));
    // The file's second line is empty, and picking it gives the fixed text, hence three outcomes.
    // If they are equally likely, sixty draws miss a given one with a chance of (2/3)^60, about 3
    // in 10^11.
    EXPECT_EQ(seen, (std::set<std::string>{"first line", "third line", "fixed"}));

    // A missing file and an empty one both lead back to the fixed text of the same message.
    node.Flags.SetValue(SRV_PART_RANDOM | SRV_FINGER_RANDOM | SRV_AWAY_RANDOM);
    node.Part = "part";
    node.PartFile = dir.Path() + "/missing.txt";
    node.Finger = "finger";
    node.FingerFile = dir.Path() + "/empty.txt";
    ASSERT_TRUE(WriteFileAtomically(node.FingerFile, ""));
    node.Away = "away";
    node.AwayFile = file;
    EXPECT_EQ(node.PartMessage(random), "part");
    EXPECT_EQ(node.FingerMessage(random), "finger");
    // The away message shares the quit file, but its fallback is "away", so the quit text must not
    // turn up here.
    EXPECT_NE(node.AwayMessage(random), "fixed");
}

TEST(Server, NextServerInTheGroup)
{
    TServer root;
    TServer* net = AddServer(root, "net", "");
    AddServer(*net, "A", "a.example.org");
    // Without a host this node is no candidate, so the server after A is C.
    AddServer(*net, "B", "");
    AddServer(*net, "C", "c.example.org", "7000");
    AddServer(*AddServer(root, "other", ""), "solo", "solo.example.org");

    struct Case {
        const char* host;
        const char* port;
        const char* next;  // nullptr: none
    };
    // Host and port must both match, the host regardless of case. C is last and wraps round to A,
    // a lone server follows itself, and a.example.org on port 7000 finds nothing.
    const Case cases[] = {
        {"c.example.org", "7000", "A"},
        {"C.EXAMPLE.ORG", "7000", "A"},
        {"a.example.org", "6667", "C"},
        {"solo.example.org", "6667", "solo"},
        {"a.example.org", "7000", nullptr},
        {"unknown.example.org", "6667", nullptr},
    };
    for (const Case& c : cases) {
        TServer copy;
        copy.Host = c.host;
        copy.Port = c.port;
        const TServer* next = copy.FindNextServer(root);
        if (c.next) {
            ASSERT_NE(next, nullptr) << c.host;
            EXPECT_EQ(next->Descr, c.next) << c.host;
        } else {
            EXPECT_EQ(next, nullptr) << c.host;
        }
    }

    // A match among a node's own children comes before any subtree; the
    // only server of its level is its own next.
    AddServer(root, "toplevel", "c.example.org", "7000");
    // The group "net" holds the same host and port and stands earlier under the root; a plain
    // depth-first search would enter it first and answer A.
    TServer copy;
    copy.Host = "c.example.org";
    copy.Port = "7000";
    EXPECT_EQ(copy.FindNextServer(root)->Descr, "toplevel");
}

TEST(Server, AutoConnectVisitsNodesBeforeTheirChildren)
{
    TServer root;
    TServer* group = AddServer(root, "group", "");
    group->Flags.Set(SRV_AUTO_CONNECT);
    AddServer(*group, "plain", "p.example.org");
    AddServer(*group, "marked", "m.example.org")->Flags.Set(SRV_AUTO_CONNECT);
    AddServer(root, "second", "s.example.org")->Flags.Set(SRV_AUTO_CONNECT);
    std::vector<std::string> opened;
    root.AutoConnect([&](const TServer& node) { opened.push_back(node.Descr); });
    // A node is reported for its own flag only: "group" counts without a host, and "plain" does
    // not take the mark from its parent. The unmarked root does not stop the walk, and "marked"
    // comes before its parent's sibling "second".
    EXPECT_EQ(opened, (std::vector<std::string>{"group", "marked", "second"}));
}
