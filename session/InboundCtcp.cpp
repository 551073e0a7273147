#include "session/ServerConnection.h"

// CTCP requests and replies are answered and shown by the channel and
// query side; until it is there they are dropped.
void ServerConnection::HandleCtcp(std::string_view /*body*/)
{
}

void ServerConnection::HandleCtcpReply(std::string_view /*body*/)
{
}
