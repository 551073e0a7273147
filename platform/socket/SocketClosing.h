// Taking sockets out of use.
#pragma once

class Socket;

// No more callbacks and nothing pending: the handle is closed at once, so a
// receive into its owner's memory cannot complete any more.
void Silence(Socket& socket);

// Before a socket's final close: what the peer sent is read and dropped
// (closing with unread input sends a reset that can destroy the last line in
// flight) and the sending side is shut down. Never blocks.
void DrainAndShutDown(Socket& socket);
