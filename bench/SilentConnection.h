// A connection for the benchmarks that feed it directly: its own dispatcher,
// ident server (on no port) and resolver, a sink that shows nothing, and
// settings for 127.0.0.1 with the nick "me". It never connects by itself.
#pragma once

#include "bench/SilentSink.h"
#include "platform/network/HostResolver.h"
#include "platform/socket/IODispatcher.h"
#include "session/ServerConnection.h"
#include "session/ident/Identd.h"
#include "settings/Server.h"

inline TServer SilentSettings()
{
    TServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = "6667";
    settings.Nicks = {"me"};
    return settings;
}

struct SilentConnection {
    IODispatcher dispatcher;
    TIdentd identd{dispatcher, 0};
    HostResolver resolver;
    SilentSink sink;
    ServerConnection connection{SilentSettings(), dispatcher, identd, resolver, sink};
};
