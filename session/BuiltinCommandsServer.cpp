// The commands about the connection and the server.
#include "session/ServerConnection.h"

#include "session/SessionText.h"

#include <charconv>

namespace {

constexpr std::uint16_t kDefaultPort = 6667;

// The port argument at index: 6667 when it is missing, not a number or above 65535.
std::uint16_t PortArgument(const ServerConnection::CommandArgs& args, std::size_t index)
{
    if (index >= args.size())
        return kDefaultPort;
    const std::string& text = args[index];
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The number must fill the whole word: "6697x" stops before the end and gives 6667, as do
    // "70000" and "-1". "0" passes and stays 0.
    if (error != std::errc() || end != text.data() + text.size() || port > 65535)
        return kDefaultPort;
    return static_cast<std::uint16_t>(port);
}

}  // namespace

void ServerConnection::CmdServer(ConversationTarget*, const CommandArgs& args)
{
    ChangeServer(args[0], PortArgument(args, 1));
}

void ServerConnection::CmdNServer(ConversationTarget*, const CommandArgs& args)
{
    // Works on a copy, so this connection keeps its own host, port and channels. The copy loses
    // its channel list before the new window opens with it.
    TServer settings(server_);
    settings.Host = args[0];
    settings.Port = std::to_string(PortArgument(args, 1));
    settings.ClearChannels();
    sink_.OpenServerWindow(settings);
}

void ServerConnection::CmdQuit(ConversationTarget*, const CommandArgs& args)
{
    const std::string message = args.empty() ? server_.QuitMessage() : JoinWords(args, 0);
    // Set before the QUIT is queued, so the session is already marked as left by the user when the
    // link ends.
    session_.Flags.Set(SESSION_USER_QUIT);
    QueueLine("QUIT :" + message);
}

void ServerConnection::CmdAway(ConversationTarget*, const CommandArgs& args)
{
    // SESSION_AWAY follows the server's answers (305, 306), not this command.
    if (session_.Flags.IsSet(SESSION_AWAY)) {
        // AWAY without a text ends the away state.
        QueueLine("AWAY");
        // The old nick comes back only if this command had changed it; clearing the flag keeps a
        // later return from sending SavedNick again.
        if (session_.Flags.IsSet(SESSION_AWAY_NICK)) {
            QueueLine("NICK " + session_.SavedNick);
            session_.Flags.Clear(SESSION_AWAY_NICK);
        }
        return;
    }
    const std::string message = args.empty() ? server_.AwayMessage() : args.front();
    QueueLine("AWAY :" + message);
    if (server_.Flags.IsSet(SRV_AWAY_CHANGE_NICK) && !server_.AwayNick.empty()) {
        // Saved before the NICK line is queued, while session_.Nick is still the nick to return
        // to. With "bob" and the away nick "bob_away", the next call while away sends "NICK bob".
        session_.SavedNick = session_.Nick;
        QueueLine("NICK " + server_.AwayNick);
        session_.Flags.Set(SESSION_AWAY_NICK);
    }
}

void ServerConnection::CmdClearSendQ(ConversationTarget*, const CommandArgs&)
{
    ClearSendQueue();
}
