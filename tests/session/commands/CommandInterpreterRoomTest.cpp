// CommandInterpreter on a fake connection: the checks before a handler runs
// and that a refused command leaves no trace, the commands that act on the
// link through the context, and aliases running back through it.
#include "tests/session/FakeConnection.h"

#include "lists/AliasesMgr.h"
#include "session/commands/CommandInterpreter.h"

#include <gtest/gtest.h>

namespace {

// Runs command lines through a CommandInterpreter built on a FakeConnection, whose trace gathers
// what a handler queued, writes, prints or calls on the context. A table row gets a fresh Rig,
// sets the registered flag, runs one line in a server, channel or query window and compares the
// whole trace, so an extra effect fails as surely as a missing one. Place picks the window, and
// InServer becomes a null target. The alias list lives in the global Preferences, so Aliases fills
// it for one test and empties it afterwards.
enum Place { InServer, InChannel, InQuery };

struct Rig {
    // Forget comes last, so that nothing recorded while the two windows were opened shows up in
    // the traces the tests compare. The Quit text is what a bare "quit" is expected to send.
    Rig()
    {
        channel = &fake.OpenChannel("#c");
        query = &fake.OpenQuery("bob");
        fake.server.Quit = "Gone testing";
        fake.Forget();
    }
    void Run(const std::string& line, Place place)
    {
        // The channel and the query have different pointer types, so the conditional needs their
        // common base as its result type.
        ConversationTarget* context = place == InChannel ? static_cast<ConversationTarget*>(channel)
                                    : place == InQuery   ? static_cast<ConversationTarget*>(query)
                                                         : nullptr;
        interpreter.ExecuteCommand(context, line);
    }

    FakeConnection fake;
    // Built from fake, so it must stay declared after it: members are initialized in the order of
    // declaration.
    CommandInterpreter interpreter{fake};
    RecordingChannel* channel;
    RecordingQuery* query;
};

TEST(CommandInterpreter, ArgumentsThenRegistrationThenAChannelAndARefusalLeavesNoTrace)
{
    // The first three rows fix the order of the checks. A bare "kick" fails on its arguments
    // although the link is not registered either, "KICK bob" then fails on registration although
    // there is no channel, and only a registered "kick bob" gets as far as the channel check. The
    // refusal repeats the command word.
    const struct {
        std::string line;
        Place place;
        bool registered;
        std::string refusal;
    } cases[] = {
        {"kick", InChannel, false, "I need more arguments for kick"},
        {"KICK bob", InServer, false, "Not connected to the server!"},
        {"kick bob", InServer, true, "Not in a channel!"},
        {"ctcp bob", InServer, false, "I need more arguments for ctcp"},
        {"notice bob", InServer, true, "I need more arguments for notice"},
        {"dcc chat", InServer, true, "I need more arguments for dcc"},
        {"me", InChannel, true, "I need more arguments for me"},
        {"me waves", InServer, true, "Not in a channel!"},
        {"me waves", InQuery, false, "Not connected to the server!"},
        {"ban *!*@x", InServer, true, "Not in a channel!"},
        {"topic", InServer, true, "Not in a channel!"},
        {"cycle", InServer, true, "Not in a channel!"},
        {"slap bob", InServer, true, "Not in a channel!"},
        {"join #a", InServer, false, "Not connected to the server!"},
        {"msg bob hi", InQuery, false, "Not connected to the server!"},
        {"quit bye", InServer, false, "Not connected to the server!"},
        {"away", InServer, false, "Not connected to the server!"},
        {"whois bob", InServer, false, "Not connected to the server!"},
        {"server", InServer, false, "I need more arguments for server"},
        {"nserver", InServer, true, "I need more arguments for nserver"},
        {"query", InServer, true, "I need more arguments for query"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Rig rig;
        rig.fake.session.Flags.SetTo(SESSION_REGISTERED, c.registered);
        // Taken after the registered flag is set, so the comparison below catches just what the
        // command changed, for example a refused "quit" that still marked the session as quit by
        // the user.
        const std::uint32_t flags = rig.fake.session.Flags.Value();
        rig.Run(c.line, c.place);
        // One single entry in the trace also proves that nothing was queued, written or called.
        // Printed adds the label and the kind, which the trace leaves out.
        EXPECT_EQ(rig.fake.Trace(), std::vector<std::string>{"current: " + c.refusal});
        EXPECT_EQ(rig.fake.Printed(), std::vector<std::string>{"current|-|" + c.refusal + "|Error"});
        EXPECT_EQ(rig.fake.session.Flags.Value(), flags);
        EXPECT_TRUE(rig.fake.Who().Actions().empty());
        // A refused "cycle" must not leave a rejoin mark on the open channel.
        EXPECT_EQ(rig.channel->state.Value(), 0u);
    }
}

TEST(CommandInterpreter, TheLinkIsReachedThroughTheContext)
{
    // The port has to be digits throughout and at most 65535: "65535" is taken, while "65536",
    // "7000x", "-1" and "+7000" fall back. Words after the port are ignored.
    const struct {
        std::string line;
        Place place;
        bool registered;
        std::vector<std::string> trace;
        bool lineWaiting = false;  // a line in the queue first
    } cases[] = {
        // A server change needs no registration; a bad port text is 6667.
        {"server other.host", InServer, false, {"call ChangeServer other.host:6667"}},
        {"SERVER other.host 7000 extra", InChannel, false, {"call ChangeServer other.host:7000"}},
        {"server h 65535", InServer, true, {"call ChangeServer h:65535"}},
        {"server h 65536", InServer, true, {"call ChangeServer h:6667"}},
        {"server h 7000x", InServer, true, {"call ChangeServer h:6667"}},
        {"server h -1", InServer, true, {"call ChangeServer h:6667"}},
        {"server h +7000", InServer, true, {"call ChangeServer h:6667"}},
        // The connection also forgets the ISON replies of the dropped lines.
        {"clearsendq", InServer, false, {"call ClearSendQueue"}, true},
        // A kick goes ahead of the queue.
        {"kick bob be  nice", InChannel, true, {"queue PRIVMSG #c :waiting", "write KICK #c bob :be nice"}, true},
        // A quit leaves at once; what the user's lane held is told as not sent.
        {"quit", InServer, true, {"server: 1 line was not sent: the link closed", "write QUIT :Gone testing"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Rig rig;
        rig.fake.session.Flags.SetTo(SESSION_REGISTERED, c.registered);
        // The waiting line shows what each command does to the queue. It is still listed as queued
        // after the kick, is gone after clearsendq, and is counted in the notice of unsent lines
        // after the quit.
        if (c.lineWaiting)
            rig.fake.Queue().QueueLine("PRIVMSG #c :waiting");
        rig.Run(c.line, c.place);
        EXPECT_EQ(rig.fake.Trace(), c.trace);
    }

    // The table compares traces alone, so the flag that marks a quit asked for by the user needs a
    // look of its own.
    Rig rig;
    rig.Run("quit", InServer);
    EXPECT_TRUE(rig.fake.session.Flags.IsSet(SESSION_USER_QUIT));
}

// Holds the global alias list for the length of one test. The constructor clears what was there
// first, and the destructor clears again so that later tests do not meet these names.
class Aliases {
public:
    explicit Aliases(std::vector<std::pair<const char*, const char*>> list)
    {
        AliasesMgr& aliases = Preferences.GetAliases();
        aliases.Clear();
        for (const auto& [name, command] : list) {
            auto alias = std::make_unique<TAlias>();
            alias->Name = name;
            alias->Command = command;
            aliases.Add(std::move(alias));
        }
        // Done once, after the last Add, so that the index covers the whole list.
        aliases.RebuildIndex();
    }
    ~Aliases() { Preferences.GetAliases().Clear(); }
};

TEST(CommandInterpreter, AnAliasRunsItsExpansionThroughTheContextInTheSameWindow)
{
    // The fake records the expanded command instead of running it, so a row shows the text and the
    // window that were handed on: "greet bob" in #c gives "msg bob hello" in #c. Had the alias
    // "op" won over the built-in one, its row would show "say shadowed".
    const Aliases aliases({{"greet", "msg %1 hello"}, {"op", "say shadowed"}});
    const struct {
        std::string line;
        Place place;
        std::vector<std::string> trace;
    } cases[] = {
        {"greet bob", InChannel, {"command msg bob hello in #c"}},
        {"GREET bob", InQuery, {"command msg bob hello in query bob"}},
        {"greet bob", InServer, {"command msg bob hello"}},
        // A built-in command comes before an alias of its name.
        {"op ann", InChannel, {"queue MODE #c +o ann"}},
        {"nosuch x", InChannel, {"current: Sorry, I don't know what nosuch means..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Rig rig;
        rig.Run(c.line, c.place);
        EXPECT_EQ(rig.fake.Trace(), c.trace);
    }
}

TEST(CommandInterpreter, AModeBatchNeedsAChannelAndAtLeastOneArgument)
{
    Rig rig;
    // With a limit of 2, the three nicks below split into "-vv a b" and "-v c". The null target
    // and the query each print a refusal, and the empty list leaves nothing in the trace.
    rig.fake.session.Modes = 2;
    rig.interpreter.SendModeBatch(nullptr, {"a"}, 'o', '+');
    rig.interpreter.SendModeBatch(rig.query, {"a"}, 'o', '+');
    rig.interpreter.SendModeBatch(rig.channel, {}, 'o', '+');
    rig.interpreter.SendModeBatch(rig.channel, {"a", "b", "c"}, 'v', '-');
    EXPECT_EQ(rig.fake.Trace(), (std::vector<std::string>{"current: Not in a channel", "current: Not in a channel",
                                                          "queue MODE #c -vv a b", "queue MODE #c -v c"}));
}

}  // namespace
