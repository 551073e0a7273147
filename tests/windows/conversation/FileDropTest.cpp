/*
 * Sends drag and drop events to query, channel and server windows and checks where the content
 * ends up: as a DCC offer, as a line sent to the server, or as text in an input line. The fixture
 * registers a send function that only notes nick and file in offered, so no transfer runs. Sent()
 * is emptied at the end of the constructor and read again after the drops, so a check sees only
 * what came since the last reading.
 */
#include "tests/windows/ConversationTestSupport.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <fstream>

namespace {

// Drops on the windows, with a DCC engine that records what it is given.
class FileDrop : public ConversationFixture {
protected:
    FileDrop()
    {
        // The files are really created, with one byte each, so that the dropped URLs point to
        // something on the disk.
        for (const char* name : {"taxes.pdf", "photo.jpg"}) {
            files.push_back(home.Path() + "/" + name);
            std::ofstream(files.back()) << "x";
        }
        RegisterEngine();
        chan = Join("#a", "me bob");
        // A private message from bob opens the query window that the next line looks up.
        Feed(":bob!u@bob.host PRIVMSG me :hi");
        query = Query("bob");
        Sent();
    }
    ~FileDrop() override
    {
        // Both registered functions belong to this test, and the send function holds a pointer to
        // the fixture. They must be gone before it is.
        RegisteredWindows().dccSendFile = {};
        RegisteredWindows().tools.erase(ToolWindow::DCCTransfers);
    }

    void RegisterEngine()
    {
        RegisteredWindows().tools[ToolWindow::DCCTransfers] = [](QWidget* owner) { return new QWidget(owner); };
        RegisteredWindows().dccSendFile = [this](QWidget*, TServerWin&, std::string_view nick, const std::string& file) {
            offered.push_back(std::string(nick) + " " + file);
        };
    }

    std::unique_ptr<QMimeData> FileDrag() const
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const std::string& file : files)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
        data->setUrls(urls);  // also gives text(): the file URLs
        return data;
    }

    static std::unique_ptr<QMimeData> TextDrag(const QString& text)
    {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        return data;
    }

    // Whether the drag was accepted on entering, then the drop.
    static bool Drop(QWidget* target, const QMimeData& data, QPoint at = {5, 5})
    {
        // The drop is sent even when the entering drag was refused, which Qt would not do for a
        // real one. So a target that refuses is also shown to do nothing with the drop itself.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return enter.isAccepted();
    }

    std::vector<std::string> files;
    std::vector<std::string> offered;
    TChanWin* chan = nullptr;
    TQueryWin* query = nullptr;
};

TEST_F(FileDrop, LocalFilesGoToTheDccSendPathOrNowhere)
{
    ASSERT_TRUE(chan && query);
    // One offer for each file, in the order of the drag.
    const std::vector<std::string> toBob{"bob " + files[0], "bob " + files[1]};
    const struct {
        const char* name;
        QWidget* target;
        bool accepted;
        std::vector<std::string> offered;
    } cases[] = {
        {"query window", query, true, toBob},
        {"query view", query->View(), true, toBob},
        {"query input line", query->Input(), true, toBob},
        {"channel view", chan->View(), false, {}},
        {"channel input line", chan->findChild<TIRCEdit*>(), false, {}},
        {"server input line", server->findChild<TIRCEdit*>(), false, {}},
    };
    for (const auto& c : cases) {
        offered.clear();
        const auto data = FileDrag();
        EXPECT_EQ(Drop(c.target, *data), c.accepted) << c.name;
        EXPECT_EQ(offered, c.offered) << c.name;
        // A file URL is never sent as text, nor left in an input line.
        EXPECT_EQ(Sent(), std::vector<std::string>{}) << c.name;
        for (const TIRCEdit* input : {query->Input(), chan->findChild<TIRCEdit*>()})
            EXPECT_TRUE(input->text().isEmpty()) << c.name;
    }
}

TEST_F(FileDrop, OnANickOfTheList)
{
    ASSERT_TRUE(chan);
    TNickListView* users = chan->Users();
    const QRect bob = users->visualRect(RowOf(*chan, "bob"));
    ASSERT_TRUE(bob.isValid());
    const auto data = FileDrag();
    // The point lies in bob's row, in viewport coordinates, so the nick under the pointer decides
    // who gets the files. The view of the same channel takes none, as the cases above show.
    Drop(users->viewport(), *data, bob.center());
    EXPECT_EQ(offered, (std::vector<std::string>{"bob " + files[0], "bob " + files[1]}));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(FileDrop, NothingWhileNoEngineIsRegistered)
{
    // Takes out the function that the constructor registered. The drops must then neither send
    // anything nor add a row to the view.
    RegisteredWindows().dccSendFile = {};
    const int rows = query->View()->RowCount();
    const auto data = FileDrag();
    Drop(query, *data);
    Drop(query->Input(), *data);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(query->View()->RowCount(), rows);
}

TEST_F(FileDrop, TextDropsAreSplitAsAPaste)
{
    TIRCEdit* input = query->Input();
    // Both kinds of line end split the text, so three messages go out, without a stray carriage
    // return. "single" has no line end and stays in the input line unsent.
    Drop(input, *TextDrag("one\r\ntwo\nthree"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"PRIVMSG bob :one", "PRIVMSG bob :two", "PRIVMSG bob :three"}));
    Drop(input, *TextDrag("single"));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(input->text(), QStringLiteral("single"));
    // A web link dropped on the channel view is still said there.
    auto link = std::make_unique<QMimeData>();
    link->setUrls({QUrl(QStringLiteral("http://example.org/page"))});
    Drop(chan->View(), *link);
    EXPECT_EQ(Sent(), std::vector<std::string>{"PRIVMSG #a :http://example.org/page"});
}

}  // namespace
