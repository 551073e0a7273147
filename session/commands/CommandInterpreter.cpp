/*
 * Turns a typed line into a call. The first word is looked up in the built-in table, whose entry
 * decides how the rest is split and what must hold before the handler runs; only a word that
 * matches no entry is tried as an alias. An alias sends its expansion back through the connection
 * with the same context, so it can use commands in turn. The split and the checks happen here
 * once, and the handlers in the other files count on them.
 */
#include "session/commands/CommandInterpreter.h"

#include "lists/AliasContext.h"
#include "lists/AliasesMgr.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/targets/ChannelTarget.h"
#include "settings/Prefs.h"

#include <algorithm>

namespace {

// What an alias runs its expansion through: the same connection and the
// same channel or query.
class InterpreterAliasContext : public AliasContext {
public:
    InterpreterAliasContext(ConnectionContext& connection, ConversationTarget* context)
        : connection_(connection), context_(context)
    {
    }

    // The expansion goes through the connection, carrying the context of the line that named the
    // alias.
    void ExecuteCommand(const std::string& line) override { connection_.ExecuteCommand(context_, line); }
    void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) override
    {
        connection_.Sink().PrintToCurrent(label, text, kind);
    }

private:
    // Neither the connection nor the context is owned. The object lives on the stack of
    // ExecuteCommand and has to be used only during that call.
    ConnectionContext& connection_;
    // Null when the alias was typed outside a channel or query.
    ConversationTarget* context_;
};

}  // namespace

void CommandInterpreter::ExecuteCommand(ConversationTarget* context, std::string_view line)
{
    // Named so that it lives until this function returns, which covers the lines queued by a
    // handler as well as those from an alias.
    const SendQueue::SaidIn here(connection_.Queue(), context);
    const std::size_t blank = line.find(' ');
    // "MSG bob hi" gives the word "MSG" and the rest "bob hi". Without a blank the whole line is
    // the word and the rest is empty.
    const std::string word(line.substr(0, blank));
    const std::string rest(blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1));

    for (const CommandEntry& entry : CommandTable()) {
        // Names are compared whole and without regard to case; abbreviations do not match.
        if (!EqualsNoCase(word, entry.name))
            continue;
        CommandArgs args;
        // A raw command gets at most one argument, the rest untouched. An empty rest gives none,
        // so a minimum of 1 also refuses a raw command typed bare.
        if (entry.flags & CMD_RAW_ARGUMENT) {
            if (!rest.empty())
                args.push_back(rest);
        } else {
            // Trimmed before splitting, because SplitWords makes an empty word of a leading blank.
            SplitWords(TrimControls(rest), args);
        }
        // The first check that fails is the only one reported. Handlers depend on these checks:
        // they index up to the minimum without looking, and ME and SLAP use the context without a
        // null test. Lowering a minimum or dropping a flag in the table therefore means changing
        // the handler as well.
        if (args.size() < static_cast<std::size_t>(entry.minimum))
            connection_.Sink().PrintToCurrent({}, "I need more arguments for " + word, EvError);
        else if ((entry.flags & CMD_NEEDS_REGISTERED) && !connection_.Session().Flags.IsSet(SESSION_REGISTERED)
                 && !connection_.Queue().UserRegistering())
            connection_.Sink().PrintToCurrent({}, "Not connected to the server!", EvError);
        else if ((entry.flags & CMD_NEEDS_CONTEXT) && !context)
            connection_.Sink().PrintToCurrent({}, "Not in a channel!", EvError);
        else
            (this->*entry.handler)(context, args);
        // Returns even when a check refused the command, so an alias with a built-in name is never
        // reached.
        return;
    }

    // The alias receives the rest both as typed and as words. It is not trimmed here, so a second
    // blank after the alias name gives an empty first word.
    CommandArgs words;
    SplitWords(rest, words);
    InterpreterAliasContext aliasContext(connection_, context);
    if (!Preferences.GetAliases().Invoke(aliasContext, word, rest, words))
        connection_.Sink().PrintToCurrent({}, "Sorry, I don't know what " + word + " means...", EvError);
}

// For "a  b" the first blank yields "a", the second is skipped and "b" is added after the loop. "a
// " yields just "a", since nothing is left over. Only a blank ends a word; a tab in the middle of
// one stays.
void CommandInterpreter::SplitWords(std::string_view text, CommandArgs& words)
{
    for (std::size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ')) {
        words.emplace_back(text.substr(0, blank));
        text.remove_prefix(blank + 1);
        // The cast matters: where char is signed, bytes from 0x80 up, as in UTF-8 text, would be
        // negative and be skipped as control bytes.
        while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
            text.remove_prefix(1);
    }
    if (!text.empty())
        words.emplace_back(TrimControls(text));
}

void CommandInterpreter::SendModeBatch(ConversationTarget* context, const CommandArgs& args, char letter, char sign)
{
    // CMD_NEEDS_CONTEXT admits queries too, and those have no channel modes to set.
    ChannelTarget* channel = context ? context->AsChannel() : nullptr;
    if (!channel) {
        connection_.Sink().PrintToCurrent({}, "Not in a channel", EvError);
        return;
    }
    const std::string name = channel->Name();
    // Has to be at least 1, because it is the step of the loop below.
    const std::size_t batch = static_cast<std::size_t>(ModeBatchSize(connection_.Session()));
    // With a batch of 3, "/OP a b c d e" in #x queues "MODE #x +ooo a b c" and then "MODE #x +oo d
    // e". The last batch takes what remains.
    for (std::size_t first = 0; first < args.size(); first += batch) {
        const std::size_t count = std::min(batch, args.size() - first);
        // The letter is repeated once per argument, so that each mode finds its own parameter.
        std::string line = "MODE " + name + " " + sign + std::string(count, letter);
        for (std::size_t i = first; i < first + count; ++i)
            line += " " + args[i];
        connection_.Queue().QueueLine(line);
    }
}

// Both the lookup in ExecuteCommand and the help texts read this table, so a new command needs its
// entry here to be found at all. Bare /HELP prints the entries in this order.
const std::array<CommandInterpreter::CommandEntry, kCommandCount>& CommandInterpreter::CommandTable()
{
    using C = CommandInterpreter;
    // One-letter names for the flags, to keep the rows below short.
    constexpr std::uint8_t R = CMD_NEEDS_REGISTERED;
    constexpr std::uint8_t X = CMD_NEEDS_CONTEXT;
    constexpr std::uint8_t W = CMD_RAW_ARGUMENT;
    // Each row holds name, handler, minimum argument count, flags and help text. The number of
    // rows has to equal kCommandCount: too many do not compile, while too few would leave entries
    // with an empty name and a null handler. A raw row needs a minimum of 0 or 1, since it never
    // gets more than one argument. Two names may share a handler, as LEAVE and PART do.
    static constexpr std::array<CommandEntry, kCommandCount> kTable = {{
        {"?", &C::CmdHelp, 0, 0, "/? [command], shows the help for [command], or the command list"},
        {"AWAY", &C::CmdAway, 0, R | W, "/AWAY [away message], toggles away status"},
        {"BAN", &C::CmdBan, 1, R | X, "/BAN <mask> [<mask> <mask> ...], sets a ban for <mask>"},
        {"CALL", &C::CmdCall, 1, W, "/CALL <function>, calls the script <function>"},
        {"CLEAR", &C::CmdClear, 0, 0, "/CLEAR, clears the buffer of the current window"},
        {"CLEARSENDQ", &C::CmdClearSendQ, 0, 0,
         "/CLEARSENDQ, clears the send queue for the server (useful if you pasted the whole English dictionary by "
         "mistake :)"},
        {"CTCP", &C::CmdCtcp, 2, R,
         "/CTCP <target> <command> [args], sends a CTCP <command> to <target> with [args], if provided"},
        {"CYCLE", &C::CmdCycle, 0, R | X, "/CYCLE, leaves and joins again the current channel"},
        {"DCC", &C::CmdDcc, 2, R,
         "/DCC SEND <nick> <file>, sends <file> to <nick> - /DCC CHAT <nick>, establishes a direct chat line with "
         "<nick>"},
        {"DCCALLOW", &C::CmdDccAllow, 1, R | W,
         "/DCCALLOW [<+|->nick[,<+|->nick, ...]] [list] [help], specifies which people can send you files. See "
         "/DCCALLOW HELP for more info."},
        {"DEOP", &C::CmdDeop, 1, R | X, "/DEOP <nick> [<nick> <nick> ...], deops <nick>"},
        {"DNS", &C::CmdDns, 1, W,
         "/DNS <host or nick>, tries to resolve the hostname specified or associated with the specified nick"},
        {"HELP", &C::CmdHelp, 0, 0, "/HELP [command], shows the help for [command], or the command list"},
        {"IGNORE", &C::CmdIgnore, 1, 0,
         "/IGNORE <nick> [PUB] [MSG] [CTCP], ignores messages coming from <nick>. You can specify which type of "
         "messages should be ignored. A finer control is available through the ignore window."},
        {"INVITE", &C::CmdInvite, 1, R,
         "/INVITE <nick> [channel], invites <nick> in the current channel, or in [channel]"},
        {"JOIN", &C::CmdJoinChannels, 1, R | W, "/JOIN <channel>, enters the channel"},
        {"KICK", &C::CmdKick, 1, R | X, "/KICK <nick> [<reason>], kicks <nick> from the current channel"},
        {"KNOCK", &C::CmdKnock, 1, R,
         "/KNOCK <channel> [<reason>], if <channel> is invite-only, asks its ops to be let in"},
        {"LEAVE", &C::CmdPart, 0, R, "/LEAVE [channel] [part msg], leaves the channel specified, or the current one"},
        {"LIST", &C::CmdList, 0, R, "/LIST, lists the channels available on the server"},
        {"ME", &C::CmdMe, 1, R | X | W, "/ME <message>, says message prefixed by your nick"},
        {"MODE", &C::CmdMode, 1, R | W, "/MODE <channel> <mode> [nick], changes channel modes"},
        {"MSG", &C::CmdMsg, 1, R | W, "/MSG <target> <message>, sends <message> to <target>"},
        {"NAMES", &C::CmdNames, 0, R, "/NAMES [channel], lists the users of [channel]"},
        {"NICK", &C::CmdNick, 1, R | W, "/NICK <new nick>, changes your current nickname"},
        {"NOTICE", &C::CmdNotice, 2, R, "/NOTICE <target> <msg>, sends <msg> to <target> as a notice"},
        {"NOTIFY", &C::CmdNotify, 1, R,
         "/NOTIFY <nick> [<nick> <nick> ...], adds <nick> to the list of nicks to monitor"},
        {"NSERVER", &C::CmdNServer, 1, 0,
         "/NSERVER <server> [<port>], connects to server <nick> on <port> in a new window"},
        {"OP", &C::CmdOp, 1, R | X, "/OP <nick> [<nick> <nick> ...], ops <nick>"},
        {"PAGE", &C::CmdPage, 1, R, "/PAGE <nick>, sends a CTCP PAGE to <nick>"},
        {"PART", &C::CmdPart, 0, R, "/PART [channel] [part msg], leaves the channel specified, or the current one"},
        {"QUERY", &C::CmdQuery, 1, 0, "/QUERY <nick>, opens a query to <nick>"},
        {"QUIT", &C::CmdQuit, 0, R, "/QUIT [quit msg], disconnects from the server"},
        {"QUOTE", &C::CmdQuote, 1, R | W, "/QUOTE <command>, sends <command> as-is to the server"},
        {"RAW", &C::CmdQuote, 1, R | W, "/RAW <command>, sends <command> as-is to the server"},
        {"SERVER", &C::CmdServer, 1, 0, "/SERVER <server> [<port>], connects to server <nick> on <port>"},
        {"SLAP", &C::CmdSlap, 1, R | X, "/SLAP <nick>, slaps <nick>"},
        {"TOPIC", &C::CmdTopic, 0, R | X | W, "/TOPIC [topic], sets channel topic"},
        {"UNBAN", &C::CmdUnban, 1, R | X, "/UNBAN <mask> [<mask> <mask> ...], removes the ban for <mask>"},
        {"UNVOICE", &C::CmdUnvoice, 1, R | X, "/UNVOICE <nick> [<nick> <nick> ...], removes voice from <nick>"},
        {"USERIP", &C::CmdUserIp, 1, R | W, "/USERIP <nick> [<nick> <nick> ...], shows the ip of <nick>"},
        {"VOICE", &C::CmdVoice, 1, R | X, "/VOICE <nick> [<nick> <nick> ...], gives voice to <nick>"},
        {"WHO", &C::CmdWho, 0, R, "/WHO [channel], lists the users of [channel]"},
        {"WHOIS", &C::CmdWhois, 1, R, "/WHOIS <nick>[,<nick>], shows information about <nick>"},
        {"WHOWAS", &C::CmdWhoWas, 1, R, "/WHOWAS <nick>[,<nick>], tells who <nick> was"},
    }};
    // The table is static, so the reference stays valid after the call.
    return kTable;
}
