// Hands each received message to its handler: by command word, PING here,
// numeric replies through the numeric table. Words and numbers without a
// handler are ignored.
#pragma once

class ConnectionContext;
class IrcMessage;

class LineDispatcher {
public:
    // False when the message lacks a parameter its handler needs: nothing
    // was done, and the caller shows the line as it came.
    static bool Dispatch(const IrcMessage& message, ConnectionContext& connection);
    // The numeric table: each reply's handler and how it is printed.
    static bool HandleNumeric(const IrcMessage& message, ConnectionContext& connection);
    // Answers at once with PONG, after SE_PING.
    static void HandlePing(const IrcMessage& message, ConnectionContext& connection);
};
