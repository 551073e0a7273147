/*
 * Tests aliases from typed line to executed command, and their storage. A line goes to
 * RecordingInterpreter, which hands words it doesn't know to AliasesMgr::Invoke; that fills in the
 * alias template and passes the result back to ExecuteCommand, so aliases can call aliases. The
 * recorded lines and messages show what happened. Adding an alias does not make it findable: the
 * index has to be rebuilt first, which Load does by itself.
 */
#include "lists/AliasContext.h"
#include "lists/AliasesMgr.h"
#include "lists/CommandTemplates.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "tests/support/TempHome.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The interpreter's word splitter: words at blanks, the blanks after a word
// skipped, so only a leading blank gives an empty word.
std::vector<std::string> SplitWords(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as blanks.
    const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::vector<std::string> words;
    std::size_t blank;
    // Only a space ends a word, but any control characters after it are skipped too. `  two blanks
    // ` gives an empty word, `two` and `blanks`.
    while ((blank = text.find(' ')) != std::string_view::npos) {
        words.emplace_back(text.substr(0, blank));
        text.remove_prefix(blank + 1);
        while (!text.empty() && isSpace(text.front()))
            text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (!text.empty())
        words.emplace_back(text);
    return words;
}

// Stands in for the command interpreter: the words of `builtIns` run (they
// are recorded), any other word goes to the aliases, and a word nobody knows
// prints the interpreter's message.
class RecordingInterpreter : public AliasContext {
public:
    explicit RecordingInterpreter(AliasesMgr& aliases) : aliases_(aliases) {}

    void ExecuteCommand(const std::string& line) override
    {
        // Recorded before anything is run, so the list holds the typed line first and then each
        // expansion in the order it was executed.
        lines.push_back(line);
        const std::size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        // Lets an alias empty the list that it is itself being run from.
        if (EqualsNoCase(word, "CLEARALIASES")) {
            aliases_.Clear();
            return;
        }
        if (EqualsNoCase(word, "THROW"))
            throw std::runtime_error("handler failed");
        if (EqualsNoCase(word, "MSG") || EqualsNoCase(word, "JOIN"))
            return;
        if (!aliases_.Invoke(*this, word, rest, SplitWords(rest)))
            PrintToCurrent("", "Sorry, I don't know what " + word + " means...", EvError);
    }

    void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) override
    {
        // The kind is stored as its number, so an EvError message ends in `|10`.
        printed.push_back(std::string(label) + "|" + std::string(text) + "|" + std::to_string(kind));
    }

    std::vector<std::string> lines;
    std::vector<std::string> printed;

private:
    AliasesMgr& aliases_;
};

// Hands ownership to the manager and leaves the index alone; callers add all their aliases and
// then call RebuildIndex once.
void AddAlias(AliasesMgr& aliases, std::string name, std::string command)
{
    auto alias = std::make_unique<TAlias>();
    alias->Name = std::move(name);
    alias->Command = std::move(command);
    aliases.Add(std::move(alias));
}

}  // namespace

TEST(AliasExpansion, FillsTheTemplateFromWhatWasTyped)
{
    struct Case {
        const char* command;
        const char* raw;
        const char* expanded;
    };
    // Number parameters take all the digits that follow, so `%12` is the twelfth word and not the
    // first followed by a 2. A number too large for a 32-bit int falls back to the first word,
    // while 2147483647 still fits and simply names a word that isn't there. Unknown letters and a
    // lone `%` vanish. Inserted text is not scanned again, so a typed `%1` stays as it is.
    const Case cases[] = {
        {"MSG %1 hello %2", "bob", "MSG bob hello "},
        {"MSG x %%1", "bob", "MSG x %1"},
        {"MSG x %0|", "bob", "MSG x |"},
        {"MSG x %12", "a b c d e f g h i j k l", "MSG x l"},
        {"MSG x %1b", "a", "MSG x ab"},
        {"MSG x %01", "a", "MSG x a"},
        {"MSG x %99999999999", "one two", "MSG x one"},
        {"MSG x %2147483648", "one two", "MSG x one"},
        {"MSG x %2147483647.", "one two", "MSG x ."},
        {"MSG x %S%q%", "a", "MSG x "},
        {"MSG x [%s]", "  two blanks ", "MSG x [  two blanks ]"},
        {"MSG x [%1][%2]", " lead", "MSG x [][lead]"},
        {"MSG x %s %1", "100%s %1", "MSG x 100%s %1 100%s"},
        {"MSG x %", "", "MSG x "},
        {"MSG x %%%", "", "MSG x %"},
    };
    for (const Case& c : cases) {
        AliasesMgr aliases;
        AddAlias(aliases, "t", c.command);
        aliases.RebuildIndex();
        RecordingInterpreter interpreter(aliases);
        // The interpreter cuts at the first blank only, so a raw text with leading blanks reaches
        // `%s` intact.
        interpreter.ExecuteCommand("t " + std::string(c.raw));
        // The typed line and its expansion: every template starts with MSG, which the interpreter
        // accepts, so the chain ends there.
        ASSERT_EQ(interpreter.lines.size(), 2u) << c.command;
        EXPECT_EQ(interpreter.lines[1], c.expanded) << c.command << " with " << c.raw;
        EXPECT_TRUE(interpreter.printed.empty()) << c.command;
    }
}

TEST(AliasExpansion, NamesAreFoundWithoutCaseAndTheFirstWins)
{
    AliasesMgr aliases;
    AddAlias(aliases, "J", "JOIN #%1");
    AddAlias(aliases, "go", "MSG first");
    AddAlias(aliases, "GO", "MSG second");
    aliases.RebuildIndex();
    RecordingInterpreter interpreter(aliases);
    for (const char* line : {"j a", "J b", "Go", "gO"})
        interpreter.ExecuteCommand(line);
    EXPECT_EQ(interpreter.lines,
              (std::vector<std::string>{"j a", "JOIN #a", "J b", "JOIN #b", "Go", "MSG first", "gO", "MSG first"}));
}

TEST(AliasInvocation, SelfRecursionStopsAtOneHundredLevels)
{
    AliasesMgr aliases;
    AddAlias(aliases, "loop", "loop again");
    aliases.RebuildIndex();
    RecordingInterpreter interpreter(aliases);
    interpreter.ExecuteCommand("loop");
    // The innermost Invoke prints the first message and returns false, which makes the interpreter
    // add the second. The outer levels return true, so the pair appears once and not a hundred
    // times.
    EXPECT_EQ(interpreter.printed,
              (std::vector<std::string>{"|Recursion too deep while invoking an alias!|10",
                                        "|Sorry, I don't know what loop means...|10"}));
    // The typed line plus one expansion for each permitted level.
    EXPECT_EQ(interpreter.lines.size(), 1u + kMaxAliasDepth);
    EXPECT_EQ(aliases.Depth(), 0);

    interpreter.printed.clear();
    interpreter.ExecuteCommand("loop");
    EXPECT_EQ(interpreter.printed.size(), 2u) << "the depth starts from 0 again";
}

TEST(AliasInvocation, UnknownWordsAndEmptyNames)
{
    AliasesMgr aliases;
    AddAlias(aliases, "", "");
    AddAlias(aliases, "blank", "");
    aliases.RebuildIndex();
    RecordingInterpreter interpreter(aliases);
    // An alias with an empty name stays in the list but can't be found, otherwise every empty line
    // would run it.
    EXPECT_EQ(aliases.Find(""), nullptr);
    EXPECT_FALSE(aliases.Invoke(interpreter, "nothing", "", {}));
    EXPECT_TRUE(interpreter.printed.empty()) << "an unknown alias prints nothing itself";

    // The empty template runs an empty line, whose empty word no alias has.
    interpreter.ExecuteCommand("blank");
    EXPECT_EQ(interpreter.lines, (std::vector<std::string>{"blank", ""}));
    EXPECT_EQ(interpreter.printed, (std::vector<std::string>{"|Sorry, I don't know what  means...|10"}));
}

TEST(AliasInvocation, DepthSurvivesAThrowingCommandAndAClearedList)
{
    AliasesMgr aliases;
    AddAlias(aliases, "boom", "THROW now");
    AddAlias(aliases, "wipe", "CLEARALIASES");
    AddAlias(aliases, "outer", "wipe");
    aliases.RebuildIndex();
    RecordingInterpreter interpreter(aliases);
    // The exception passes through Invoke, which must still count its level back down; a leaked
    // level would bring the recursion limit closer with every failure.
    EXPECT_THROW(interpreter.ExecuteCommand("boom"), std::runtime_error);
    EXPECT_EQ(aliases.Depth(), 0);

    // `outer` runs `wipe`, which clears the list while both calls are still in progress. Invoke
    // must therefore not need its alias any more once the command has started.
    EXPECT_TRUE(aliases.Invoke(interpreter, "outer", "", {}));
    EXPECT_EQ(aliases.Depth(), 0);
    EXPECT_EQ(aliases.Count(), 0u);
    EXPECT_EQ(aliases.Find("outer"), nullptr);
}

TEST(AliasInvocation, AssignCopiesTheAliasesButNotTheIndex)
{
    AliasesMgr source;
    AddAlias(source, "x", "MSG x");
    source.RebuildIndex();
    AliasesMgr copy;
    AddAlias(copy, "old", "MSG old");
    copy.RebuildIndex();
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 1u);
    // The copy owns separate objects, so a change to one list does not reach the other.
    EXPECT_NE(copy.Get(0), source.Get(0));
    // The old index must go along with the old aliases, as its entries would refer to objects no
    // longer in the list.
    EXPECT_EQ(copy.Find("old"), nullptr);
    EXPECT_EQ(copy.Find("x"), nullptr);
    copy.RebuildIndex();
    EXPECT_EQ(copy.Find("X"), copy.Get(0));
}

TEST(AliasStorage, MissingRecordStaysAndIsSavedBack)
{
    TempHome home;
    const std::string key = "Software\\ZubSoftware\\Velko\\Aliases";
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(key, true));
    // The count says two but only the second record exists. The gap must become a blank alias, or
    // `w` would move to another position.
    registry.WriteInteger("Count", 2);
    ASSERT_TRUE(registry.OpenKey(key + "\\Record1", true));
    registry.WriteString("Name", "w");
    registry.WriteString("Command", "WHOIS %1");

    AliasesMgr aliases;
    aliases.Load(registry, key);
    ASSERT_EQ(aliases.Count(), 2u);
    EXPECT_EQ(aliases.Get(0)->Name, "");
    EXPECT_EQ(aliases.Get(0)->Command, "");
    EXPECT_EQ(aliases.Find("W"), aliases.Get(1)) << "the load rebuilds the index";

    // Clears the hand-written keys, so what is read below can only come from Save.
    DeleteRegistryKeyTree(registry, key);
    aliases.Save(registry, key);
    ASSERT_TRUE(registry.OpenKey(key + "\\Record0", false));
    EXPECT_EQ(registry.ReadString("Name"), "");
    ASSERT_TRUE(registry.OpenKey(key, false));
    EXPECT_EQ(registry.ReadInteger("Count"), 2u);
}
