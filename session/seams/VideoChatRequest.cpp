/*
 * Sends a video-chat request through the installed function, or through the bridge when that
 * function is empty.
 */
#include "session/seams/VideoChatRequest.h"

#include "session/ConnectionContext.h"
#include "session/seams/Lumiko.h"

namespace {

VideoChatRequestSender& Installed()
{
    static VideoChatRequestSender sender;
    return sender;
}

}  // namespace

void InstallVideoChatRequestSender(VideoChatRequestSender sender)
{
    Installed() = std::move(sender);
}

void SendVideoChatRequest(ConnectionContext& connection, std::string_view nick)
{
    // Both are looked up on each call, so a later installation takes effect.
    if (const VideoChatRequestSender& sender = Installed())
        sender(connection, nick);
    else
        Lumiko::Instance().SendRequest(connection, nick);
}
