// The commands about the connection and the server.
#include "session/commands/CommandInterpreter.h"

#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "settings/Server.h"

#include <charconv>

namespace {

// Opens, changes and ends server connections, and switches the away state. The two server commands
// read their port the same way; one redirects this connection and the other opens a new window
// with changed settings. QUIT and AWAY use the server's configured message when none is typed.
constexpr std::uint16_t kDefaultPort = 6667;

// The port argument at index: 6667 when it is missing, not a number or above 65535.
std::uint16_t PortArgument(const CommandInterpreter::CommandArgs& args, std::size_t index)
{
    if (index >= args.size())
        return kDefaultPort;
    const std::string& text = args[index];
    unsigned port = 0;
    // The end is compared because from_chars stops quietly at the first non-digit: "6697x" would
    // otherwise pass as 6697. An empty text or a number too large for unsigned sets the error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port > 65535)
        return kDefaultPort;
    return static_cast<std::uint16_t>(port);
}

}  // namespace

void CommandInterpreter::CmdServer(ConversationTarget*, const CommandArgs& args)
{
    connection_.ChangeServer(args[0], PortArgument(args, 1));
}

void CommandInterpreter::CmdNServer(ConversationTarget*, const CommandArgs& args)
{
    // Host, port and channels are changed in a copy, so this connection keeps its own settings.
    TServer settings(connection_.Server());
    settings.Host = args[0];
    settings.Port = std::to_string(PortArgument(args, 1));
    settings.ClearChannels();
    connection_.Sink().OpenServerWindow(settings);
}

void CommandInterpreter::CmdQuit(ConversationTarget*, const CommandArgs& args)
{
    const std::string message = args.empty() ? connection_.Server().QuitMessage() : JoinWords(args, 0);
    // Set before QUIT goes out, so it already stands when the connection closes.
    connection_.Session().Flags.Set(SESSION_USER_QUIT);
    connection_.Queue().SendQuit("QUIT :" + message);
}

void CommandInterpreter::CmdAway(ConversationTarget*, const CommandArgs& args)
{
    // SESSION_AWAY follows the server's answers (305, 306), not this command.
    if (connection_.Session().Flags.IsSet(SESSION_AWAY)) {
        // AWAY without a message ends the away state, so any text typed while away is not used.
        connection_.Queue().QueueLine("AWAY");
        if (connection_.Session().Flags.IsSet(SESSION_AWAY_NICK)) {
            connection_.Queue().QueueLine("NICK " + connection_.Session().SavedNick);
            // Cleared once the old nick is asked for, so that it is restored only once.
            connection_.Session().Flags.Clear(SESSION_AWAY_NICK);
        }
        return;
    }
    const std::string message = args.empty() ? connection_.Server().AwayMessage() : args.front();
    connection_.Queue().QueueLine("AWAY :" + message);
    if (connection_.Server().Flags.IsSet(SRV_AWAY_CHANGE_NICK) && !connection_.Server().AwayNick.empty()) {
        // The nick is saved before the change is requested, since it is what the return from away
        // asks for.
        connection_.Session().SavedNick = connection_.Session().Nick;
        connection_.Queue().QueueLine("NICK " + connection_.Server().AwayNick);
        connection_.Session().Flags.Set(SESSION_AWAY_NICK);
    }
}

void CommandInterpreter::CmdClearSendQ(ConversationTarget*, const CommandArgs&)
{
    connection_.ClearSendQueue();
}
