// A connection to "irc.test" that never connects but counts as registered,
// with a channel model "#c" and a query session with "bob" in its lists.
#pragma once

#include "session/IRCSession.h"
#include "session/channel/ChannelModel.h"
#include "session/query/QuerySession.h"
#include "session/targets/ConnectionWindows.h"
#include "tests/scripting/ScriptTestSupport.h"
#include "tests/session/ConnectionTestSupport.h"

#include <QPointer>

struct ScriptWindowsRig {
    ScriptWindowsRig() : connection(rig.Make(Settings("irc.test", 6667), ManualTimings()))
    {
        connection.Session().ServerHost = "irc.test";
        connection.Session().Nick = "me";
        // Commands queue their lines; the queue never sends.
        connection.Session().Flags.Set(SESSION_REGISTERED);
        channel = new ChannelModel(connection, "#c");
        connection.Windows().AddChanWin(channel);
        query = new QuerySession(connection, "bob");
        connection.Windows().AddQueryWin(query);
    }
    ~ScriptWindowsRig()
    {
        delete channel.data();
        delete query.data();
    }

    ConnectionRig rig;
    ServerConnection& connection;
    QPointer<ChannelModel> channel;
    QPointer<QuerySession> query;
};
