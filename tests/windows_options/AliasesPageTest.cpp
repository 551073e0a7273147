/*
 * Tests the aliases page of the options dialog and the small dialog that edits one alias. Aliases
 * are put into Preferences before the page opens; the page shows them sorted, and what is added,
 * renamed or removed there reaches Preferences with the OK of the options dialog and is dropped
 * with Cancel. The last test drives the edit dialog alone, both making a new alias and changing a
 * given one in place.
 */
#include "tests/windows/ConversationTestSupport.h"
#include "tests/windows_options/OptionsTestSupport.h"
#include "windows/options/EditAliasWin.h"
#include "windows/options/ListPages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

void AddAlias(const char* name, const char* command)
{
    auto alias = std::make_unique<TAlias>();
    alias->Name = name;
    alias->Command = command;
    Preferences.GetAliases().Add(std::move(alias));
}

std::vector<std::string> Names(const AliasesMgr& aliases)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < aliases.Count(); ++i)
        names.push_back(aliases.Get(i)->Name);
    return names;
}

}  // namespace

TEST_F(OptionsFixture, AliasesAreKeptInAlphabeticalOrder)
{
    AddAlias("zap", "KILL %1");
    AddAlias("GO", "JOIN #go");
    AddAlias("go", "JOIN #other");
    AddAlias("be", "AWAY %s");
    // Find looks names up in an index, which is brought up to date here after the aliases were
    // added directly.
    Preferences.GetAliases().RebuildIndex();
    // GO and go are the same name to Find, and the one earlier in the list wins: "JOIN #go", not
    // "JOIN #other".
    ASSERT_EQ(Preferences.GetAliases().Find("go")->Command, "JOIN #go");

    TOptionsWin* dialog = Open();
    TAliasesPage& page = *dialog->PageAliases;
    // The sorted rows are be, GO, go, zap, so row 0 is the AWAY alias and row 3, used below, is
    // zap.
    EXPECT_EQ(page.Aliases->topLevelItem(0)->text(1), QStringLiteral("AWAY %s"));
    EXPECT_FALSE(page.AliasesEdit->isEnabled());
    EXPECT_FALSE(page.AliasesRemove->isEnabled());

    // Renaming "zap" to "abc" moves it to the top.
    page.Aliases->topLevelItem(3)->setSelected(true);
    EXPECT_TRUE(page.AliasesEdit->isEnabled());
    EXPECT_TRUE(page.AliasesRemove->isEnabled());
    WhenModal<TEditAliasWin>([](TEditAliasWin& edit) {
        EXPECT_EQ(edit.Alias->text(), QStringLiteral("zap"));
        Type(edit.Alias, QStringLiteral("abc"));
        edit.Ok->click();
    });
    page.AliasesEditClick();
    EXPECT_EQ(page.Aliases->topLevelItem(0)->text(0), QStringLiteral("abc"));

    WhenModal<TEditAliasWin>([](TEditAliasWin& edit) {
        Type(edit.Alias, QStringLiteral("Co"));
        Type(edit.Command, QStringLiteral("MSG %1 %2"));
        edit.Ok->click();
    });
    page.AliasesAdd->click();
    dialog->Ok->click();

    // The view's order, with "GO" before "go" (raw bytes break the tie).
    EXPECT_EQ(Names(Preferences.GetAliases()), (std::vector<std::string>{"abc", "be", "Co", "GO", "go"}));
    EXPECT_EQ(Preferences.GetAliases().Find("CO")->Command, "MSG %1 %2") << "the index is rebuilt";
    // GO is still ahead of go after the sorting, so the lookup gives the same alias as before the
    // dialog.
    EXPECT_EQ(Preferences.GetAliases().Find("go")->Command, "JOIN #go");
}

TEST_F(OptionsFixture, AliasEditsGoWithCancel)
{
    AddAlias("go", "JOIN #go");
    TOptionsWin* dialog = Open();
    TAliasesPage& page = *dialog->PageAliases;
    page.Aliases->topLevelItem(0)->setSelected(true);
    page.AliasesRemove->click();
    // Removing the only row takes the selection with it, so there is nothing left to edit.
    EXPECT_FALSE(page.AliasesEdit->isEnabled());
    WhenModal<TEditAliasWin>([](TEditAliasWin& edit) { edit.Cancel->click(); });
    page.AliasesAdd->click();
    EXPECT_EQ(page.Aliases->topLevelItemCount(), 0);
    dialog->Cancel->click();
    // The removal changed only what the dialog was showing; the alias in Preferences is untouched.
    EXPECT_EQ(Names(Preferences.GetAliases()), std::vector<std::string>{"go"});
}

TEST(EditAliasWin, AddsEditsAndCancels)
{
    // Add mode: a new alias only after OK, with empty texts accepted.
    TEditAliasWin add(nullptr, nullptr);
    add.show();
    EXPECT_TRUE(add.Alias->text().isEmpty());
    add.Ok->click();
    // OK makes an alias even though both fields are empty.
    ASSERT_NE(add.GetAlias(), nullptr);
    EXPECT_TRUE(add.GetAlias()->Name.empty());
    EXPECT_NE(add.TakeMade(), nullptr);

    TAlias alias;
    alias.Name = "j\xE9";  // not UTF-8: unedited bytes stay
    alias.Command = "JOIN %1";
    // Given an alias, the dialog changes that very object and GetAlias returns its address; given
    // null, as above, it makes a new one.
    TEditAliasWin edit(nullptr, &alias);
    edit.show();
    Type(edit.Command, QStringLiteral(" JOIN  %1 "));
    edit.Ok->click();
    EXPECT_EQ(edit.GetAlias(), &alias);
    // The lone byte E9 is not valid UTF-8 and would not survive the way through the text field and
    // back, so a name that was not edited must not be written from the field.
    EXPECT_EQ(alias.Name, "j\xE9");
    EXPECT_EQ(alias.Command, " JOIN  %1 ") << "as typed";

    TEditAliasWin cancel(nullptr, &alias);
    cancel.show();
    Type(cancel.Alias, QStringLiteral("changed"));
    cancel.Cancel->click();
    // Null tells the caller that nothing was accepted.
    EXPECT_EQ(cancel.GetAlias(), nullptr);
    EXPECT_EQ(alias.Name, "j\xE9");
}
