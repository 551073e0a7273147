// A frame with one server window whose connection never gets a link: lines
// are fed to it as if received, and what it sends stays in its send queue.
// The channel and query windows are the real ones. The preferences are the
// defaults for each test.
#pragma once

#include "lists/NotifyHandler.h"
#include "platform/sound/SoundPlayer.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/ServerConnection.h"
#include "session/SessionSink.h"
#include "session/channel/ChannelModel.h"
#include "session/channel/NickList.h"
#include "session/query/QuerySession.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Server.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/conversation/ChanWin.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/conversation/IRCEdit.h"
#include "windows/conversation/IRCTopic.h"
#include "windows/conversation/NickListView.h"
#include "windows/conversation/QueryWin.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// The menu item under a path of captions such as "&Operator commands|&Op".
inline QAction* MenuItem(QMenu* menu, const std::string& path)
{
    const std::size_t slash = path.find('|');
    const QString caption = QString::fromStdString(path.substr(0, slash));
    for (QAction* action : menu->actions()) {
        if (action->text() != caption)
            continue;
        if (slash == std::string::npos)
            return action;
        return action->menu() ? MenuItem(action->menu(), path.substr(slash + 1)) : nullptr;
    }
    return nullptr;
}

// Runs step on the modal dialog of type T once it is up (inside its own
// loop); stops trying after a while so that a test cannot hang.
template <typename T>
void WhenModal(std::function<void(T&)> step)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, step] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->deleteLater();
            timer->stop();
            step(*dialog);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start(10);
}

class RecordingPlayer : public ISoundPlayer {
public:
    RecordingPlayer() { InstallSoundPlayer(this); }
    ~RecordingPlayer() override { InstallSoundPlayer(nullptr); }
    void Play(const std::string& path) override { played.push_back(path); }
    void Beep() override {}

    std::vector<std::string> played;
};

class ConversationFixture : public testing::Test {
public:
    ConversationFixture() : frame(QuietSetup(&queries))
    {
        // Every test starts from the defaults, in a store of its own.
        saved_.Assign(Preferences);
        const TPrefs defaults;
        Preferences.Assign(defaults);
        RegisterConversationWindows();
        frame.resize(1000, 700);
        frame.show();
        server = frame.OpenServerWindow(ServerSettings("irc.example"));
        Connection().Session().Nick = "me";
        Connection().Session().Flags.Set(SESSION_REGISTERED);
        Connection().Session().ChanModes = "imnpst";
    }

    ~ConversationFixture() override
    {
        RegisteredWindows().channelWindow = {};
        RegisteredWindows().queryWindow = {};
        Preferences.Assign(saved_);
    }

    ServerConnection& Connection() { return server->Link(); }
    void Feed(const std::string& line) { Connection().HandleLine(line); }

    // The own JOIN and a names list.
    TChanWin* Join(const std::string& channel, const std::string& names)
    {
        Feed(":me!me@my.host JOIN " + channel);
        Feed(":srv 353 me = " + channel + " :" + names);
        Feed(":srv 366 me " + channel + " :End of NAMES list");
        return Chan(channel);
    }

    TChanWin* Chan(const std::string& name) const
    {
        for (TConversationWin* window : server->Conversations())
            if (auto* chan = qobject_cast<TChanWin*>(window); chan && chan->Channel() == name)
                return chan;
        return nullptr;
    }

    TQueryWin* Query(const std::string& nick) const
    {
        for (TConversationWin* window : server->Conversations())
            if (auto* query = qobject_cast<TQueryWin*>(window); query && query->Session().Peer() == nick)
                return query;
        return nullptr;
    }

    // What was queued since the last call: the user's lines, then Velko's own.
    std::vector<std::string> Sent()
    {
        const SendQueue& queue = Connection().Queue();
        const std::vector<std::string> lines = queue.Lines();
        const std::size_t user = queue.Waiting(SendLane::User);
        const auto at = [&](std::size_t index) { return lines.begin() + static_cast<std::ptrdiff_t>(index); };
        std::vector<std::string> sent(at(std::min(seenUser_, user)), at(user));
        sent.insert(sent.end(), at(std::min(user + seenAutomatic_, lines.size())), lines.end());
        seenUser_ = user;
        seenAutomatic_ = lines.size() - user;
        return sent;
    }

    // The nicks of the list's rows, in order.
    static std::vector<std::string> Rows(const TChanWin& chan)
    {
        std::vector<std::string> rows;
        const NickList& nicks = chan.Model().Users();
        for (int row = 0; row < nicks.rowCount(); ++row)
            rows.push_back(nicks.UserAtRow(row)->Nick);
        return rows;
    }

    static QModelIndex RowOf(const TChanWin& chan, const std::string& nick)
    {
        const NickList& nicks = chan.Model().Users();
        for (int row = 0; row < nicks.rowCount(); ++row)
            if (nicks.UserAtRow(row)->Nick == nick)
                return nicks.index(row);
        return {};
    }

    static void Select(TChanWin& chan, const std::vector<std::string>& nicks)
    {
        QItemSelectionModel& selection = *chan.Users()->selectionModel();
        selection.clearSelection();
        for (const std::string& nick : nicks)
            selection.select(RowOf(chan, nick), QItemSelectionModel::Select);
    }

    static std::vector<std::string> Selected(const TChanWin& chan) { return chan.Users()->SelectedNicks(); }

    TempHome home;
    SilentQueries queries;
    TMainWin frame;
    TServerWin* server = nullptr;

private:
    TPrefs saved_;
    std::size_t seenUser_ = 0;
    std::size_t seenAutomatic_ = 0;
};
