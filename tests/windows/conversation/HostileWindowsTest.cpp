// A hostile server's malformed lines reaching the channel and query
// windows: nothing crashes, and every nick list's model tells its view
// only consistent changes (Qt's model tester watches each one).
#include "tests/support/HostileLines.h"
#include "tests/windows/ConversationTestSupport.h"

#include <QAbstractItemModelTester>

#include <atomic>

namespace {

std::atomic<int> modelFailures{0};
QtMessageHandler previousHandler = nullptr;

void CountModelFailures(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && std::string_view(context.category) == "qt.modeltest")
        ++modelFailures;
    else if (previousHandler)
        previousHandler(type, context, message);
}

class HostileWindows : public ConversationFixture {
public:
    HostileWindows() { previousHandler = qInstallMessageHandler(CountModelFailures); }
    ~HostileWindows() override { qInstallMessageHandler(previousHandler); }

    // Each channel window's list gets a tester the first time it is seen;
    // the tester goes with the list.
    void WatchNewLists()
    {
        for (TConversationWin* window : server->Conversations()) {
            auto* chan = qobject_cast<TChanWin*>(window);
            if (!chan || chan->property("watched").toBool())
                continue;
            chan->setProperty("watched", true);
            auto* nicks = const_cast<NickList*>(&chan->Model().Users());
            new QAbstractItemModelTester(nicks, QAbstractItemModelTester::FailureReportingMode::Warning, nicks);
        }
    }
};

TEST_F(HostileWindows, MalformedLinesKeepEveryNickListConsistent)
{
    Preferences.SetOnChatRequest(2);
    Preferences.SetOnSendRequest(2);
    Join("#c", "@me a +b");
    Join("#d", "me ~c");
    WatchNewLists();
    HostileLines lines(42);
    for (int i = 0; i < 8000; ++i) {
        Feed(lines.Next());
        WatchNewLists();
        if (i % 500 == 499) {
            // Closed windows go, and the views lay out and paint what is left.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (TConversationWin* window : server->Conversations())
                if (auto* chan = qobject_cast<TChanWin*>(window))
                    chan->grab();
        }
    }
    EXPECT_EQ(modelFailures.load(), 0);
}

}  // namespace
