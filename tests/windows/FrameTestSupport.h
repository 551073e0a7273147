// A main frame for tests: look-ups that never answer (so connections stay
// quiet), a random ident port, no update library, a clock the test sets;
// and conversation windows that record what is printed into them.
#pragma once

#include "lists/NotifyHandler.h"
#include "platform/network/HostResolver.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/ServerConnection.h"
#include "session/SessionSink.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "windows/MySpeedButton.h"
#include "windows/conversation/ConversationWin.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/MainWin.h"
#include "windows/view/IRCList.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Gives each look-up a new id, counting from 1, and drops the Answer, so no look-up ever completes
// and Abort has nothing to cancel.
class SilentQueries : public HostQueries {
public:
    int Start(const QString&, QObject*, Answer) override { return ++lastId_; }
    void Abort(int) override {}

private:
    int lastId_ = 0;
};

// The setup holds pointers to the queries and the clock value, not copies, so both must outlive
// the frame built from it.
inline MainWinSetup QuietSetup(HostQueries* queries, std::time_t* now = nullptr)
{
    MainWinSetup setup;
    setup.hostQueries = queries;
    setup.identPort = 0;
    setup.updateLibrary = std::filesystem::path("/nonexistent/libZubUpdate.so");
    // One hour, 3,600,000 ms, so that the timer does not tick in the middle of a test.
    setup.timerMs = 3600 * 1000;
    // The lambda reads through the pointer at each call: a test moves the clock by changing *now.
    // Without `now` the setup keeps its default clock.
    if (now)
        setup.clock = [now] { return *now; };
    return setup;
}

// The port is stored as text, so 6667 becomes "6667".
inline TServer ServerSettings(const std::string& host, int port = 6667)
{
    TServer node;
    node.Host = host;
    node.Port = std::to_string(port);
    node.Username = "tester";
    node.Realname = "Test";
    node.SetNicks("tester");
    return node;
}

// The fields follow the order of AddMessage's parameters, which its brace initialisation relies
// on. In comparisons a missing nick differs from an empty one.
struct PrintedLine {
    std::optional<std::string> nick;
    std::string text;
    TIRCEvent kind;
    bool noFilter;
    bool noSound;

    bool operator==(const PrintedLine&) const = default;
};

// Copies each AddMessage call into `lines` for the test to compare. The test sets `frame` and
// `button` itself when it wants activation to reach the window bar.
class RecordingConversation : public TConversationWin {
public:
    RecordingConversation(TServerWin* server, WindowBarKind kind, std::string label)
        : server_(server), kind_(kind), label_(std::move(label))
    {
    }

    WindowBarKind BarKind() const override { return kind_; }
    TServerWin* ServerWindow() const override { return server_; }
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                    bool noSound) override
    {
        // The views are copied into strings because the text they point at may end with the call.
        lines.push_back({nick ? std::optional<std::string>(std::string(*nick)) : std::nullopt, std::string(text), kind,
                         noFilter, noSound});
    }
    std::string SourceLabel() const override { return label_; }
    ConversationTarget* Target() override { return nullptr; }
    // As the channel and query windows do.
    void FormActivate() override
    {
        // The server may be null, for a window that belongs to none.
        if (server_)
            server_->SetCurrentWindow(this);
        if (frame && button)
            frame->SelectWindowButton(button);
    }

    std::vector<PrintedLine> lines;
    TMainWin* frame = nullptr;
    MySpeedButton* button = nullptr;

private:
    TServerWin* server_;
    WindowBarKind kind_;
    std::string label_;
};

// The newest row of a view, as nick and text.
inline std::pair<std::string, std::string> LastRow(const TIRCList& view)
{
    // An empty view asks for row -1; a null row turns into two empty strings.
    const IRCListRow* row = view.GetRow(view.RowCount() - 1);
    return row ? std::pair(row->Nick(), row->Text()) : std::pair(std::string(), std::string());
}

inline void Activate(QWidget* child)
{
    // The child must sit directly in a QMdiSubWindow that is already part of an area, as neither
    // pointer is tested.
    auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
    sub->mdiArea()->setActiveSubWindow(sub);
}
