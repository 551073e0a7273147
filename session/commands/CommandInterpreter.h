// The slash commands of one connection: the table of built-in commands with
// their argument rules and help texts, then the user's aliases, else "Sorry,
// I don't know what ... means...". Used by input lines, menus, aliases,
// scripts and double-click actions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ConnectionContext;
class ConversationTarget;

// CommandEntry flags.
// A registered connection, or one whose registration a script took over.
inline constexpr std::uint8_t CMD_NEEDS_REGISTERED = 0x1;
inline constexpr std::uint8_t CMD_NEEDS_CONTEXT = 0x2;
inline constexpr std::uint8_t CMD_RAW_ARGUMENT = 0x4;

inline constexpr std::size_t kCommandCount = 45;

class CommandInterpreter {
public:
    using CommandArgs = std::vector<std::string>;
    // The context is the channel or query the command was typed in, or null.
    using CommandHandler = void (CommandInterpreter::*)(ConversationTarget* context, const CommandArgs& args);

    struct CommandEntry {
        std::string_view name;
        CommandHandler handler;
        std::int16_t minimum;  // arguments
        std::uint8_t flags;    // CMD_*
        std::string_view help;
    };

    explicit CommandInterpreter(ConnectionContext& connection) : connection_(connection) {}

    // Runs one command line, given without its leading "/".
    void ExecuteCommand(ConversationTarget* context, std::string_view line);
    // Appends the words of a text: split at blanks, runs of blanks and
    // control bytes after a blank skipped; a leading blank gives one empty word.
    static void SplitWords(std::string_view text, CommandArgs& words);
    // Queues MODE lines applying sign and letter to every argument, at most
    // ModeBatchSize of them per line.
    void SendModeBatch(ConversationTarget* context, const CommandArgs& args, char letter, char sign);
    static const std::array<CommandEntry, kCommandCount>& CommandTable();

private:
    // The built-in commands.
    void CmdHelp(ConversationTarget* context, const CommandArgs& args);
    void CmdAway(ConversationTarget* context, const CommandArgs& args);
    void CmdBan(ConversationTarget* context, const CommandArgs& args);
    void CmdCall(ConversationTarget* context, const CommandArgs& args);
    void CmdClear(ConversationTarget* context, const CommandArgs& args);
    void CmdClearSendQ(ConversationTarget* context, const CommandArgs& args);
    void CmdCtcp(ConversationTarget* context, const CommandArgs& args);
    void CmdCycle(ConversationTarget* context, const CommandArgs& args);
    void CmdDcc(ConversationTarget* context, const CommandArgs& args);
    void CmdDccAllow(ConversationTarget* context, const CommandArgs& args);
    void CmdDeop(ConversationTarget* context, const CommandArgs& args);
    void CmdDns(ConversationTarget* context, const CommandArgs& args);
    void CmdIgnore(ConversationTarget* context, const CommandArgs& args);
    void CmdInvite(ConversationTarget* context, const CommandArgs& args);
    // JOIN without the channels Velko is in already, whose open windows come forward.
    void CmdJoinChannels(ConversationTarget* context, const CommandArgs& args);
    void CmdKick(ConversationTarget* context, const CommandArgs& args);
    void CmdKnock(ConversationTarget* context, const CommandArgs& args);
    void CmdList(ConversationTarget* context, const CommandArgs& args);
    void CmdMe(ConversationTarget* context, const CommandArgs& args);
    void CmdMode(ConversationTarget* context, const CommandArgs& args);
    void CmdMsg(ConversationTarget* context, const CommandArgs& args);
    void CmdNames(ConversationTarget* context, const CommandArgs& args);
    void CmdNick(ConversationTarget* context, const CommandArgs& args);
    void CmdNotice(ConversationTarget* context, const CommandArgs& args);
    void CmdNotify(ConversationTarget* context, const CommandArgs& args);
    void CmdNServer(ConversationTarget* context, const CommandArgs& args);
    void CmdOp(ConversationTarget* context, const CommandArgs& args);
    void CmdPage(ConversationTarget* context, const CommandArgs& args);
    void CmdPart(ConversationTarget* context, const CommandArgs& args);
    void CmdQuery(ConversationTarget* context, const CommandArgs& args);
    void CmdQuit(ConversationTarget* context, const CommandArgs& args);
    void CmdQuote(ConversationTarget* context, const CommandArgs& args);
    void CmdServer(ConversationTarget* context, const CommandArgs& args);
    void CmdSlap(ConversationTarget* context, const CommandArgs& args);
    void CmdTopic(ConversationTarget* context, const CommandArgs& args);
    void CmdUnban(ConversationTarget* context, const CommandArgs& args);
    void CmdUnvoice(ConversationTarget* context, const CommandArgs& args);
    void CmdUserIp(ConversationTarget* context, const CommandArgs& args);
    void CmdVoice(ConversationTarget* context, const CommandArgs& args);
    void CmdWho(ConversationTarget* context, const CommandArgs& args);
    void CmdWhois(ConversationTarget* context, const CommandArgs& args);
    void CmdWhoWas(ConversationTarget* context, const CommandArgs& args);
    // The target of ME and SLAP: the channel, or the query's peer.
    static std::string ConversationName(ConversationTarget* context);
    // Prints an action in the channel or query the command came from.
    static void PrintAction(ConversationTarget* context, std::string_view text);

    ConnectionContext& connection_;
};
