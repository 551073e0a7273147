/*
 * Tests the URL catcher window against the live catcher of the frame: links scanned or added there
 * turn up as rows, and adding, editing, deleting and clearing in the window change the catcher's
 * records. Launched links meet a LinkDesktop installed by the fixture, which notes what was asked
 * and opened, except where a test configures a browser program of its own. Two tests fill the
 * catcher to its bound and push a record out while its edit dialog is open, to see that the edit
 * reaches no other record.
 */
#include "platform/AtomicFile.h"
#include "settings/LinkGate.h"
#include "tests/support/BoundedWait.h"
#include "tests/windows/ConversationTestSupport.h"
#include "tests/windows_lists/ListWindowsTestSupport.h"
#include "windows/lists/URLCatcherWin.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <sys/stat.h>

namespace {

// Notes the links it is asked about and the ones it is told to open. ConfirmOpen answers with
// confirm, which refuses until a test sets it to true.
class AnsweringDesktop : public LinkDesktop {
public:
    bool ConfirmOpen(const QString& link) override
    {
        asked.push_back(link);
        return confirm;
    }
    void OpenWithDesktop(const QUrl& url) override { opened.push_back(url.toString()); }

    bool confirm = false;
    QStringList asked;
    QStringList opened;
};

QStringList Column(const QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

}  // namespace

class URLCatcherWinFixture : public ListsFixture {
protected:
    URLCatcherWinFixture() { InstallLinkDesktop(&desktop); }
    // The installed pointer refers to a member of this fixture, so it is taken out here, before
    // that member is destroyed.
    ~URLCatcherWinFixture() override { InstallLinkDesktop(nullptr); }

    TURLCatcherWin* Open()
    {
        FreeClosedWindows();
        frame.Actions().urlCatcher->trigger();
        return URLCatcherWin;
    }
    TURLCatcher& Catcher() { return frame.URLCatcher(); }
    void SelectOnly(TURLCatcherWin* window, int row)
    {
        // Without this a row selected by an earlier step would be launched or edited along with
        // the wanted one.
        window->List->clearSelection();
        window->List->topLevelItem(row)->setSelected(true);
    }

    AnsweringDesktop desktop;
};

TEST_F(URLCatcherWinFixture, RowsShowTheLiveRecords)
{
    Catcher().ScanLine("bob", "see www.example.org and http://two.example/");
    TURLCatcherWin* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Open(), window);
    EXPECT_EQ(Column(window->List, 0), (QStringList{"http://www.example.org", "http://two.example/"}));
    EXPECT_EQ(Column(window->List, 1), (QStringList{"bob", "bob"}));
    EXPECT_EQ(window->List->topLevelItem(0)->text(2), QLocale().toString(Catcher().Get(0)->Date, QLocale::ShortFormat));
    // The row leads back to the very record the catcher holds, not to a copy of it.
    EXPECT_EQ(TURLCatcherWin::RecordOf(window->List->topLevelItem(0)), Catcher().Get(0));
    EXPECT_FALSE(window->Launch->isEnabled());

    // Caught while the window is open: a row at once.
    Catcher().ScanLine("-", "mail me: someone@example.org");
    // The mail address counts as a link too and makes the third row.
    EXPECT_EQ(window->List->topLevelItemCount(), 3);
    EXPECT_EQ(window->List->topLevelItem(2)->text(1), QStringLiteral("-"));

    // Ctrl+A selects every row.
    QTest::keyClick(window->List, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->List->selectedItems().size(), 3);
    EXPECT_TRUE(window->Delete->isEnabled());
    window->Delete->click();
    EXPECT_EQ(window->List->topLevelItemCount(), 0);
    EXPECT_EQ(Catcher().Count(), 0u);
    EXPECT_FALSE(window->Delete->isEnabled());
}

TEST_F(URLCatcherWinFixture, AnEditedLinkDeletedIsCaughtAgain)
{
    Catcher().ScanLine("bob", "http://site.example/");
    TURLCatcherWin* window = Open();
    SelectOnly(window, 0);
    // Set up before the click on Edit, since the dialog runs modally inside that click.
    WhenModal<TURLWin>([](TURLWin& dialog) {
        EXPECT_EQ(dialog.Address->text(), QStringLiteral("http://site.example/"));
        Type(dialog.Address, QStringLiteral("http://elsewhere.example/"));
        Type(dialog.Description, QStringLiteral("my site"));
        Type(dialog.User, QStringLiteral("me"));
        dialog.Ok->click();
    });
    window->Edit->click();
    // The first column shows the description, so the changed address has to be checked on the
    // record itself.
    EXPECT_EQ(Column(window->List, 0), QStringList{"my site"});
    EXPECT_EQ(Column(window->List, 1), QStringList{"me"});
    EXPECT_EQ(Catcher().Get(0)->URL, "http://elsewhere.example/");
    window->Delete->click();
    // This address differs from the first one only in the case of the host and the final slash,
    // which the catcher takes for the same link. It can be caught again only because deleting the
    // edited record also released the address it was first caught under.
    Catcher().ScanLine("bob", "again http://SITE.example");
    ASSERT_EQ(Catcher().Count(), 1u) << "the key it was caught under went with it";
    EXPECT_EQ(Column(window->List, 0), QStringList{"http://SITE.example"});
}

TEST_F(URLCatcherWinFixture, AddedByHandOnceAndClearedWhole)
{
    Catcher().ScanLine("bob", "http://one.example");
    TURLCatcherWin* window = Open();
    // Both rounds type the address already caught from bob, in another case and with a slash
    // added, so neither of them adds a row.
    for (int i = 0; i < 2; ++i) {
        WhenModal<TURLWin>([](TURLWin& dialog) {
            Type(dialog.Address, QStringLiteral("http://ONE.example/"));
            dialog.Ok->click();
        });
        window->Add->click();
    }
    EXPECT_EQ(window->List->topLevelItemCount(), 1) << "a listed address adds nothing";
    WhenModal<TURLWin>([](TURLWin& dialog) {
        Type(dialog.Address, QStringLiteral("http://new.example"));
        Type(dialog.Description, QStringLiteral("new"));
        dialog.Ok->click();
    });
    window->Add->click();
    WhenModal<TURLWin>([](TURLWin& dialog) {
        Type(dialog.Address, QStringLiteral("http://cancelled.example"));
        dialog.Cancel->click();
    });
    window->Add->click();
    // The second row shows its description in place of the address, and the cancelled entry has
    // left nothing behind.
    EXPECT_EQ(Column(window->List, 0), (QStringList{"http://one.example", "new"}));
    window->Clear->click();
    EXPECT_EQ(window->List->topLevelItemCount(), 0);
    EXPECT_EQ(Catcher().Count(), 0u);
}

TEST_F(URLCatcherWinFixture, LaunchPassesTheLinkGate)
{
    Catcher().ScanLine("bob", "http://web.example/page");
    // The file link goes in as a finished record and not through ScanLine, so that the check made
    // on launching is what it meets.
    auto local = std::make_unique<TURL>(QDateTime::currentDateTime());
    local->URL = "file:///etc/passwd";
    Catcher().Add(std::move(local));
    ASSERT_EQ(Catcher().Count(), 2u);
    TURLCatcherWin* window = Open();
    SelectOnly(window, 0);
    window->Launch->click();
    // A web link goes to the desktop without a question.
    EXPECT_EQ(desktop.opened, QStringList{"http://web.example/page"});
    EXPECT_TRUE(desktop.asked.isEmpty());
    SelectOnly(window, 1);
    window->Launch->click();
    EXPECT_EQ(desktop.asked, QStringList{"file:///etc/passwd"}) << "asked first, showing the whole link";
    EXPECT_EQ(desktop.opened.size(), 1) << "refused: not opened";
    desktop.confirm = true;
    // Row 1 is still selected, so the handler can be called directly; with confirm now true the
    // same link is opened.
    window->LaunchClick();
    EXPECT_EQ(desktop.opened.back(), QStringLiteral("file:///etc/passwd"));
}

TEST_F(URLCatcherWinFixture, AConfiguredBrowserGetsTheLinkAsOneArgument)
{
    TempDir dir;
    const std::string output = dir.Path() + "/argv.out";
    const std::string program = dir.Path() + "/browse";
    // The browser is a shell script that writes its arguments with a null byte after each, so
    // their boundaries stay visible even if one contains blanks or quotes. It writes to a .tmp
    // file and renames that at the end, so the output is complete as soon as it exists under its
    // final name.
    ASSERT_TRUE(WriteFileAtomically(program,
                                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + output
                                        + ".tmp'\nmv '" + output + ".tmp' '" + output + "'\n",
                                    0755));
    // chmod is not subject to the umask, so the script can be executed whatever mode the write
    // left it with.
    chmod(program.c_str(), 0755);
    Preferences.SetURLNewBrowser(true);
    // The setting holds a program and an option in one string; the option must arrive as an
    // argument of its own, ahead of the link.
    Preferences.SetBrowser(program + " --new-tab");
    auto record = std::make_unique<TURL>(QDateTime::currentDateTime());
    // Holds characters that a shell would act on: an ampersand, a command substitution, a
    // semicolon and quotes. If the command went through a shell unquoted, the link would be cut or
    // expanded and the output would differ.
    const std::string caught = "http://example.org/a?b=1&c=$(id);x'y'";
    record->URL = caught;
    record->Description = "odd";
    Catcher().Add(std::move(record));
    TURLCatcherWin* window = Open();
    SelectOnly(window, 0);
    window->Launch->click();
    // The browser is a process of its own and may still be running when the click returns, so the
    // test waits for its output.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(output); }, 5000));
    std::string content;
    ASSERT_TRUE(ReadWholeFile(output, content));
    // The browser gets the link in its fully encoded form, so the expected text is encoded by QUrl
    // as well.
    const std::string link =
        QUrl(QString::fromStdString(caught), QUrl::StrictMode).toString(QUrl::FullyEncoded).toStdString();
    // The null bytes are built with std::string(1, '\0') because a "\0" literal would be read as
    // an empty C string and add nothing.
    EXPECT_EQ(content, "--new-tab" + std::string(1, '\0') + link + std::string(1, '\0'));
}

TEST_F(URLCatcherWinFixture, DraggedRowsCarryTheLink)
{
    TURL record(QDateTime::currentDateTime());
    record.URL = "http://drag.example/x";
    record.Description = "Drag me";
    // The caller owns the returned data and has to free it.
    const std::unique_ptr<QMimeData> data(TURLCatcherWin::DragData(record));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl(QStringLiteral("http://drag.example/x"))});
    EXPECT_EQ(data->text(), QStringLiteral("http://drag.example/x"));
    const QByteArray moz = data->data(QStringLiteral("text/x-moz-url"));
    // This format holds UTF-16 text, the address and the title with a line break between them. The
    // size is in bytes, so half of it is the number of char16_t units.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(moz.constData()), moz.size() / 2),
              QStringLiteral("http://drag.example/x\nDrag me"));
}

TEST_F(URLCatcherWinFixture, TheOldestRecordDroppedAtTheBoundTakesItsRowEvenWhileItIsEdited)
{
    // Fills the catcher to its bound with the hosts n0, n1 and so on, so that one more link pushes
    // out n0.
    for (std::size_t i = 0; i < TURLCatcher::kMaxRecords; ++i)
        Catcher().Add(std::make_unique<TURL>("bob", "http://n" + std::to_string(i) + ".example/", Catcher().Now()));
    TURLCatcherWin* window = Open();
    ASSERT_EQ(window->List->topLevelItemCount(), static_cast<int>(TURLCatcher::kMaxRecords));

    // The oldest row is being edited when a new link pushes its record out.
    SelectOnly(window, 0);
    WhenModal<TURLWin>([this](TURLWin& dialog) {
        // Runs while the dialog for n0 is open, so the record and its row disappear in the middle
        // of the edit.
        Catcher().ScanLine("carol", "http://newest.example/");
        Type(dialog.Description, QStringLiteral("edited"));
        dialog.Ok->click();
    });
    window->Edit->click();
    EXPECT_EQ(window->List->topLevelItemCount(), static_cast<int>(TURLCatcher::kMaxRecords));
    // With n0 gone, n1 has moved up to row 0, where an edit applied by row number would have
    // landed.
    EXPECT_EQ(window->List->topLevelItem(0)->text(0), QStringLiteral("http://n1.example/"));
    EXPECT_EQ(window->List->topLevelItem(window->List->topLevelItemCount() - 1)->text(1), QStringLiteral("carol"));
    EXPECT_FALSE(Column(window->List, 0).contains(QStringLiteral("edited")));
}

TEST_F(URLCatcherWinFixture, AnEditOfARecordDroppedDuringTheDialogIsDiscarded)
{
    for (std::size_t i = 0; i < TURLCatcher::kMaxRecords; ++i)
        Catcher().Add(std::make_unique<TURL>("bob", "http://n" + std::to_string(i) + ".example/", Catcher().Now()));
    TURLCatcherWin* window = Open();
    // The id is kept and not the pointer, because the record is freed during the dialog and its
    // address may be used again.
    const std::uint64_t editedId = Catcher().Get(0)->Id();

    // The first new link pushes the edited record out; the allocator may
    // hand its memory to the next one.
    SelectOnly(window, 0);
    WhenModal<TURLWin>([this](TURLWin& dialog) {
        // At the bound each new link drops the oldest record, so these two push out n0, the edited
        // one, and then n1.
        Catcher().ScanLine("carol", "http://first.example/");
        Catcher().ScanLine("dave", "http://second.example/");
        Type(dialog.Address, QStringLiteral("http://stale.example/"));
        Type(dialog.Description, QStringLiteral("stale edit"));
        dialog.Ok->click();
    });
    window->Edit->click();

    EXPECT_EQ(Catcher().Find(editedId), nullptr);
    const std::size_t count = Catcher().Count();
    ASSERT_EQ(count, TURLCatcher::kMaxRecords);
    EXPECT_EQ(Catcher().Get(count - 2)->URL, "http://first.example/");
    EXPECT_EQ(Catcher().Get(count - 1)->URL, "http://second.example/");
    // The description is still the record's own address, so the stale edit did not land on the
    // record that may have taken over the freed memory.
    EXPECT_EQ(Catcher().Get(count - 1)->Description, "http://second.example/");
    EXPECT_FALSE(Column(window->List, 0).contains(QStringLiteral("stale edit")));
}
