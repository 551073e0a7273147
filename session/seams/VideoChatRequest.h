// The video-chat bridge's request to a nick (/DCC LUMIKO). An installed
// sender takes the place of the bridge's own request.
#pragma once

#include <functional>
#include <string_view>

class ConnectionContext;

using VideoChatRequestSender = std::function<void(ConnectionContext& connection, std::string_view nick)>;

// An empty function goes back to the bridge.
void InstallVideoChatRequestSender(VideoChatRequestSender sender);
void SendVideoChatRequest(ConnectionContext& connection, std::string_view nick);
