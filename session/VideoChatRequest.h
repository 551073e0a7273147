// The video-chat bridge's request to a nick (/DCC LUMIKO). Until the bridge
// installs its sender, nothing is sent.
#pragma once

#include <functional>
#include <string_view>

class ServerConnection;

using VideoChatRequestSender = std::function<void(ServerConnection& connection, std::string_view nick)>;

// An empty function goes back to sending nothing.
void InstallVideoChatRequestSender(VideoChatRequestSender sender);
void SendVideoChatRequest(ServerConnection& connection, std::string_view nick);
