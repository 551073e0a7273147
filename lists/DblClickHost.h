// What a double-click action needs from the window that was double-clicked.
#pragma once

#include <string>

class DblClickHost {
public:
    virtual ~DblClickHost() = default;

    // Runs one command line (no leading "/") with the connection's server
    // window, and the double-clicked channel or query window as target.
    virtual void RunCommand(const std::string& line) = 0;
    // Finds the nick's query window on the connection, DCC chats included,
    // creating it when there is none, and brings it to the front.
    virtual void OpenQuery(const std::string& nick) = 0;
    // The channel properties dialog of the double-clicked channel window.
    virtual void OpenChannelProperties() = 0;

protected:
    DblClickHost() = default;
    DblClickHost(const DblClickHost&) = default;
    DblClickHost& operator=(const DblClickHost&) = default;
};
