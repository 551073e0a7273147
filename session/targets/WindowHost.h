// Makes the conversation windows of a connection. Without a host the
// connection makes none, and a window that was not made counts as none.
#pragma once

#include <string_view>

class ChannelTarget;
class QueryTarget;
class ConnectionContext;

class WindowHost {
public:
    virtual ~WindowHost() = default;

    // A new channel window, on the own JOIN; null when none is made.
    virtual ChannelTarget* CreateChannel(ConnectionContext& connection, std::string_view channel) = 0;
    // A new query window for the nick; null when none is made.
    virtual QueryTarget* CreateQuery(ConnectionContext& connection, std::string_view nick) = 0;
};
