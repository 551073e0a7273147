// Whether the server has sent more than the connection has read yet.
#pragma once

class ServerConnection;

// Bytes wait on the link's socket; false without a socket.
bool LinkHasBytesWaiting(const ServerConnection& connection);
