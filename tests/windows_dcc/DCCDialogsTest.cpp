// The offer dialogs and the delete question.
#include "session/ServerConnection.h"

#include "lists/NotifyHandler.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Server.h"
#include "tests/support/BoundedWait.h"
#include "tests/windows_dcc/DCCWindowsTestSupport.h"
#include "windows/dcc/AskRemoveWin.h"
#include "windows/dcc/CentreOnFrame.h"
#include "windows/dcc/ChatOfferWin.h"
#include "windows/dcc/SendOfferWin.h"
#include "windows/forms/FileEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class DCCDialogsTest : public DccWindowsFixture {
protected:
    // The downloads folder is set before a dialog exists, since an offer dialog builds its first
    // save path from it. The server window serves as the parent of the dialogs.
    DCCDialogsTest()
    {
        Preferences.SetDownloadsDir(files.Path());
        server = frame.OpenServerWindow(ServerSettings("irc.test"));
    }

    // The dialog deletes itself when closed, so tests close it instead of deleting it and must not
    // use the pointer once closed windows have been freed.
    TDCCSendOfferWin* SendOffer(std::uint64_t size, const std::string& name = "offer.bin", std::uint16_t port = 5000)
    {
        auto* dialog = new TDCCSendOfferWin(*server, size, name, HostMask("bob!b@bob.host"), port, 0x0100007F);
        dialog->show();
        return dialog;
    }

    TServerWin* server = nullptr;
};

TEST(CentreOnFrame, HalvesRoundTowardsMinusInfinity)
{
    // Plain integer division rounds towards zero and would give 0 for -1 and -3 for -7; the
    // expected halves are -1 and -4.
    const std::pair<int, int> cases[] = {{0, 0}, {7, 3}, {-1, -1}, {-7, -4}, {-8, -4}};
    for (const auto& [length, half] : cases)
        EXPECT_EQ(HalfDown(length), half) << length;
}

TEST_F(DCCDialogsTest, TheDeleteQuestionKeepsItsAnswerWhenClosedByItsBorder)
{
    TAskRemoveWin ask(&frame);
    // Ask() does not return until the question is answered, so the act is queued with a zero timer
    // first and runs from the event loop inside Ask().
    const auto answerWith = [&](std::function<void()> act) {
        QTimer::singleShot(0, &ask, std::move(act));
        return ask.Ask("file?");
    };
    // One window answers all the questions, so the order of these lines matters: closing by the
    // border gives back the previous answer, Cancel at first and No after the No button. Escape,
    // by contrast, answers Cancel even though Yes to all came before it.
    EXPECT_EQ(answerWith([&] { ask.close(); }), DeleteAsker::Cancel) << "the first question starts at Cancel";
    EXPECT_EQ(answerWith([&] { ask.NoButton()->click(); }), DeleteAsker::No);
    EXPECT_EQ(answerWith([&] { ask.close(); }), DeleteAsker::No);
    EXPECT_EQ(answerWith([&] { ask.YesAllButton()->click(); }), DeleteAsker::YesToAll);
    EXPECT_EQ(answerWith([&] { QTest::keyClick(&ask, Qt::Key_Escape); }), DeleteAsker::Cancel);
    EXPECT_EQ(answerWith([&] { QTest::keyClick(&ask, Qt::Key_Return); }), DeleteAsker::Yes);
    EXPECT_EQ(ask.Msg()->text(), "file?");
}

TEST_F(DCCDialogsTest, TheSavePathLosesOnlyAPairOfEnclosingQuotes)
{
    TDCCSendOfferWin* dialog = SendOffer(10);
    EXPECT_EQ(dialog->GetPath(), files.Path() + "/offer.bin") << "the download folder for the name, then the name";
    // Quotes go only when there is one at each end. A single quote character is both first and
    // last but no pair, so it stays, while two quotes alone leave an empty path.
    const std::pair<std::string, std::string> cases[] = {
        {"\"/tmp/a b\"", "/tmp/a b"}, {"\"/tmp/a", "\"/tmp/a"}, {"/tmp/a\"", "/tmp/a\""},
        {"\"\"", ""},                 {"\"", "\""},             {"/tmp/\"a\"", "/tmp/\"a\""},
    };
    for (const auto& [typed, path] : cases) {
        dialog->File()->ShowBytes(typed);
        EXPECT_EQ(dialog->GetPath(), path) << typed;
    }
    dialog->close();
}

TEST_F(DCCDialogsTest, ResumeIsOfferedForAFileThereAndTickedOnlyWhenItIsSmaller)
{
    struct Case {
        const char* name;
        int existing;  // bytes; -1 for no file
        bool shown, ticked;
        const char* word;  // what Accept does to the file; empty when hidden
    };
    // The offer is for 100 bytes. Only 40 existing bytes leave something to resume; 100 and 150
    // leave nothing to fetch, so the box is shown but not ticked.
    const Case cases[] = {
        {"none", -1, false, false, ""},
        {"same", 100, true, false, "This file exists (100 bytes): Accept overwrites it"},
        {"smaller", 40, true, true, "This file exists (40 bytes): Accept resumes it"},
        {"larger", 150, true, false, "This file exists (150 bytes): Accept overwrites it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".bin";
        // The file must be there before the dialog is made, because the first checks below follow
        // without any typing.
        if (c.existing >= 0)
            std::ofstream(Path(name), std::ios::binary) << std::string(static_cast<std::size_t>(c.existing), 'x');
        TDCCSendOfferWin* dialog = SendOffer(100, name);
        // isVisibleTo() asks about the widget's own state relative to the dialog, so the answer
        // does not depend on the dialog itself being on the screen.
        EXPECT_EQ(dialog->Resume()->isVisibleTo(dialog), c.shown);
        EXPECT_EQ(dialog->Resume()->isChecked(), c.ticked);
        EXPECT_EQ(dialog->ExistingFile()->isVisibleTo(dialog), c.shown);
        if (c.shown) {
            EXPECT_EQ(dialog->ExistingFile()->text().toStdString(), c.word);
        }
        // Unticking the box has to change the text as well, since the same Accept button then
        // overwrites the file instead of resuming it.
        if (c.ticked) {
            dialog->Resume()->click();
            EXPECT_EQ(dialog->ExistingFile()->text().toStdString(), "This file exists (40 bytes): Accept overwrites it");
        }
        // Typing another path checks again.
        dialog->File()->Edit()->selectAll();
        QTest::keyClicks(dialog->File()->Edit(), QString::fromStdString(Path("elsewhere.bin")));
        EXPECT_FALSE(dialog->Resume()->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->Resume()->isChecked());
        EXPECT_FALSE(dialog->ExistingFile()->isVisibleTo(dialog));
        dialog->close();
    }
}

// A file that turns up at the save-as path after the dialog said there was
// none (another transfer finished there) is not overwritten by Accept
// (Return in the dialog) until the dialog has said so.
TEST_F(DCCDialogsTest, AcceptOverwritesOnlyAFileTheDialogSaysIsThere)
{
    TDCCSendOfferWin* dialog = SendOffer(10, "late.bin");
    EXPECT_FALSE(dialog->ExistingFile()->isVisibleTo(dialog));
    std::ofstream(Path("late.bin"), std::ios::binary) << std::string(17, 'x');
    // The first Accept finds a file the dialog has not mentioned, so it starts no transfer and
    // only shows the text. At 17 bytes the file is larger than the 10 on offer, so the text speaks
    // of overwriting. The click further down goes through because the text is by then on show.
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(Engine().GetTransfers().empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->ExistingFile()->text().toStdString(), "This file exists (17 bytes): Accept overwrites it");
    dialog->OkButton()->click();
    ASSERT_EQ(Engine().GetTransfers().size(), 1U);
    EXPECT_EQ(Engine().GetTransfers().front()->GetFile(), Path("late.bin"));
}

TEST_F(DCCDialogsTest, AcceptingAnOfferStartsAReceiveAndOpensTheTransfersWindow)
{
    TDCCSendOfferWin* dialog = SendOffer(1000);
    // Accepting closes and destroys the dialog, and a QPointer turns null when that happens, while
    // the plain pointer would dangle.
    const QPointer<TDCCSendOfferWin> open(dialog);
    EXPECT_EQ(dialog->SizeLabel()->text(), QLocale().toString(1000));
    EXPECT_EQ(dialog->Label()->text(), "bob (b@bob.host) would like to send you a file.");
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog->isModal());
    dialog->OkButton()->click();
    // Qt defers the deletion of a window closed with WA_DeleteOnClose, so it has to be carried out
    // before the pointer is checked.
    FreeClosedWindows();
    EXPECT_TRUE(open.isNull());
    ASSERT_NE(TDCCMgrWin::Instance(), nullptr);
    ASSERT_EQ(Engine().GetTransfers().size(), 1U);
    const TDCCTransfer& transfer = *Engine().GetTransfers().front();
    EXPECT_FALSE(transfer.IsSending());
    EXPECT_EQ(transfer.GetFile(), Path("offer.bin"));
    EXPECT_EQ(transfer.GetNick(), "bob");
}

TEST_F(DCCDialogsTest, AReceiveAcceptedInTheDialogShowsItsSpeedToTheEnd)
{
    // The peer listens, sends the file and reads the acknowledgements.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the system pick a free one; getsockname() below writes the
    // chosen port back into address for the offer.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the offer is accepted, so a connection can queue up even if the peer
    // thread has not yet reached accept4().
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    constexpr std::size_t kSize = 200000;
    std::thread peer([&] {
        // The wait is limited to five seconds so that the thread ends, and join() returns, even if
        // no connection comes.
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 5000) != 1)
            return;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const std::string data(kSize, 'd');
        // The socket blocks, so this call waits while the receiver drains the data, which is why
        // the peer needs its own thread. MSG_NOSIGNAL turns a broken connection into an error
        // return instead of a SIGPIPE that would end the test program.
        send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        char acks[4096];
        // Reads until the receiver closes or the connection fails. Closing earlier, with
        // acknowledgements unread, could reset the connection and lose the end of the file.
        while (recv(fd, acks, sizeof acks, 0) > 0) {
        }
        close(fd);
    });
    SendOffer(kSize, "offer.bin", ntohs(address.sin_port))->OkButton()->click();
    ASSERT_EQ(Engine().GetTransfers().size(), 1U);
    const TDCCTransfer& transfer = *Engine().GetTransfers().front();
    EXPECT_TRUE(WaitUntil([&] { return IsFinalState(transfer.GetState()); }, 10000));
    peer.join();
    close(listener);
    EXPECT_EQ(transfer.GetState(), DCC_DONE);
    // Looks the window up again on each call, so the same lambda works for the window reopened at
    // the end.
    const auto speedCell = [&] {
        return TDCCMgrWin::Instance()->Model()->index(0, DCCTransferModel::SpeedColumn).data().toString().toStdString();
    };
    ASSERT_NE(TDCCMgrWin::Instance(), nullptr);
    const std::string speed = speedCell();
    EXPECT_NE(speed, "");
    EXPECT_EQ(speed, transfer.SpeedText());
    // A speed worked out afresh from the elapsed time would change once the clock moves, so an
    // equal text shows that the final figure was kept.
    now += 150;
    EXPECT_EQ(speedCell(), speed) << "an ended row keeps its speed";
    // So does a row listed again by a reopened window.
    TDCCMgrWin::Instance()->parentWidget()->close();
    FreeClosedWindows();
    Window();
    EXPECT_EQ(speedCell(), speed);
}

TEST_F(DCCDialogsTest, AnOfferOfAPathAnotherTransferHoldsAsksOnlyForANewName)
{
    // A receive of offer.bin going on; offer.bin (2).bin is there already.
    std::ofstream(Path("offer.bin"), std::ios::binary) << std::string(40, 'x');
    std::ofstream(Path("offer (2).bin"), std::ios::binary) << std::string(40, 'x');
    // Puts the transfer into an unfinished state with 40 of 100 bytes, so it holds offer.bin.
    Engine().Add(std::make_unique<TDCCTransfer>(Engine(), "irc.test", "rob", Path("offer.bin")))
        .SetResuming(0x0100007F, 5000, 100, 40);
    TDCCSendOfferWin* dialog = SendOffer(100);
    // offer.bin is held by the transfer and number 2 is taken on the disk, so the first free name
    // has number 3.
    EXPECT_EQ(dialog->GetPath(), Path("offer (3).bin"));
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_FALSE(dialog->Resume()->isVisibleTo(dialog));
    // Typing the held path back offers neither resuming nor accepting.
    dialog->File()->Edit()->selectAll();
    // By size alone, 40 bytes of 100, this file would qualify for resuming; that another transfer
    // holds it comes first.
    QTest::keyClicks(dialog->File()->Edit(), QString::fromStdString(Path("offer.bin")));
    EXPECT_FALSE(dialog->Resume()->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->Resume()->isChecked());
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    dialog->close();
}

// A name as long as a file system takes keeps the dialog within the screen:
// its start and its end are shown, the whole name in the tip and the path.
TEST_F(DCCDialogsTest, ALongNameShowsItsStartAndEndAndTheWholeNameInItsTip)
{
    std::string name = "holiday-";
    // Each round adds six bytes but only four characters. From 8 bytes, 39 rounds reach 242, and
    // the ending makes 252 bytes in 174 characters, so a cut by bytes and one by characters would
    // fall in different places.
    while (name.size() < 240)
        name += "\xC3\xA9t\xC3\xA9-";
    name += "photos.zip";
    TDCCSendOfferWin* dialog = SendOffer(10, name);
    const QString whole = QString::fromStdString(name);
    const QString shown = dialog->FileOffered()->text();
    EXPECT_LT(shown.size(), whole.size());
    EXPECT_TRUE(shown.startsWith("holiday-")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("photos.zip")) << shown.toStdString();
    EXPECT_EQ(dialog->FileOffered()->toolTip(), whole);
    EXPECT_EQ(dialog->GetPath(), files.Path() + "/" + name);
    EXPECT_LE(dialog->frameGeometry().width(), dialog->screen()->availableGeometry().width());
    const QPointer<TDCCSendOfferWin> shortName(SendOffer(10, "offer.bin"));
    EXPECT_EQ(shortName->FileOffered()->text(), "offer.bin");
    shortName->close();
    dialog->close();
}

TEST_F(DCCDialogsTest, TheChatRequestNamesItsKind)
{
    struct Case {
        int kind;
        QString caption;
        QString label;
    };
    const Case cases[] = {
        {0, "DCC Chat Request",
         "bob (b@bob.host) would like to establish a DCC Chat session with you.\n\nDo you wish to accept?"},
        {1, "Lumiko request",
         "bob (b@bob.host) would like to establish an Lumiko session with you.\n\nDo you wish to accept?"},
    };
    for (const Case& c : cases) {
        auto* dialog = new TDCCChatOfferWin(*server, HostMask("bob!b@bob.host"), 5001, 0x0100007F, c.kind);
        EXPECT_EQ(dialog->windowTitle(), c.caption);
        EXPECT_EQ(dialog->Label()->text(), c.label);
        EXPECT_EQ(dialog->parentWidget(), server);
        // Cancel closes the dialog, and freeing it here keeps the next kind's dialog from opening
        // beside it.
        dialog->CancelButton()->click();
        FreeClosedWindows();
    }
}

TEST_F(DCCDialogsTest, IgnoreUserAsksWhoToIgnoreTheSendersCtcpGroupInBothDialogs)
{
    // Each entry opens its dialog only when called and returns the Ignore button; the dialog is
    // then reached through the button's window().
    const std::function<QPushButton*()> dialogs[] = {
        [&] { return SendOffer(10)->IgnoreButton(); },
        [&] { return (new TDCCChatOfferWin(*server, HostMask("bob!b@bob.host"), 5001, 0x0100007F, 0))->IgnoreButton(); },
    };
    for (const auto& open : dialogs) {
        ServerConnection& connection = server->Link();
        // Both dialogs share one connection, so the queue is emptied first; otherwise the second
        // round would also count the first one's action.
        connection.Who().Clear();
        QPushButton* ignore = open();
        const QPointer<QWidget> dialog(ignore->window());
        ignore->click();
        FreeClosedWindows();
        EXPECT_TRUE(dialog.isNull()) << "the dialog closes";
        ASSERT_EQ(connection.Who().Actions().size(), 1U);
        EXPECT_EQ(connection.Who().Actions().front().Kind, WHO_IGNORE);
        EXPECT_EQ(connection.Who().Actions().front().Arg, 1);
        EXPECT_EQ(connection.Who().Actions().front().Target, "bob");
    }
}

}  // namespace
