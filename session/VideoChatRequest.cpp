/*
 * Keeps one replaceable sender for video-chat requests and calls it when set; otherwise the
 * request goes to Lumiko.
 */
#include "session/VideoChatRequest.h"

#include "session/Lumiko.h"

namespace {

VideoChatRequestSender& Installed()
{
    // Built on first use, so it exists however early a sender is installed.
    static VideoChatRequestSender sender;
    return sender;
}

}  // namespace

void InstallVideoChatRequestSender(VideoChatRequestSender sender)
{
    Installed() = std::move(sender);
}

void SendVideoChatRequest(ServerConnection& connection, std::string_view nick)
{
    if (const VideoChatRequestSender& sender = Installed())
        sender(connection, nick);
    else
        Lumiko::Instance().SendRequest(connection, nick);
}
