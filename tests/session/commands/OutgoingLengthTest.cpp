// What every command that sends text puts on the wire: no line passes 512
// bytes, a message is cut into pieces of whole characters that fit the line
// the server relays, a CTCP keeps its word and 0x01 bytes on every piece,
// and a line too long for anything else is cut in its trailing text or
// refused.
#include "tests/session/LineTestRig.h"

#include "platform/Text.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"

#include <gtest/gtest.h>

namespace {

// Where a command is typed. Run turns InServer into a null context, so such a case has no channel
// or query for the command to fall back on.
enum Place { InServer, InChannel, InQuery };

// Each case builds its own rig, so lines counted by Sent belong to one command. The channel and
// the query are both opened up front, whichever of them the case uses.
struct LengthRig : LineRig {
    LengthRig()
    {
        channel = &host.OpenChannel(*connection, "#c");
        query = &host.OpenQuery(*connection, "bob");
    }
    void Run(const std::string& line, Place place)
    {
        // The casts give the branches one common type; a RecordingChannel* and a RecordingQuery*
        // have none that the conditional operator could find.
        ConversationTarget* context = place == InChannel ? static_cast<ConversationTarget*>(channel)
                                      : place == InQuery ? static_cast<ConversationTarget*>(query)
                                                         : nullptr;
        connection->ExecuteCommand(context, line);
    }
    // Every line that left or waits: queued ones first, then those written at once.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> lines = Queued();
        // Kept in a named string because the view below only points into it. The loop counts on
        // each line ending in "\r\n", and drops the line and those two bytes at each step.
        const std::string immediate = Immediate();
        std::string_view written = immediate;
        while (!written.empty()) {
            const std::size_t end = written.find("\r\n");
            lines.emplace_back(written.substr(0, end));
            written.remove_prefix(end + 2);
        }
        return lines;
    }

    RecordingChannel* channel;
    RecordingQuery* query;
};

// Whole copies of the piece only, so the result may fall short of the bytes asked for: 14-byte
// "h\xC3\xA9llo w\xC3\xB6rld " goes 128 times into 1800 and gives 1792. The piece must not be
// empty, or the loop would not end.
std::string Repeated(std::string_view piece, std::size_t bytes)
{
    std::string text;
    while (text.size() + piece.size() <= bytes)
        text += piece;
    return text;
}

TEST(OutgoingLength, MessagesOfEveryCommandAreCutToFitTheRelayedLine)
{
    const std::string ascii(1819, 'a');
    const std::string euros = Repeated("\xE2\x82\xAC", 1821);  // three bytes a character
    // Two-byte characters with blanks between words, so that the words survive the splitting.
    const std::string words = Repeated("h\xC3\xA9llo w\xC3\xB6rld ", 1800);
    // The /ctcp cases expect the text without its last blank, whereas the /msg case of one-letter
    // words expects the blank kept.
    const std::string wordsTrimmed(TrimBlanks(words));
    const std::string letters = Repeated("x ", 1800);
    const std::string knownMask = "me!u@host.example";
    struct Case {
        const char* name;
        std::string command;
        Place place;
        std::string ownMask;  // empty: not yet known
        std::string head;     // before each piece
        std::string tail;     // after each piece
        std::string text;     // what the pieces carry together
        std::size_t lines;
    };
    // Line counts follow from the space left: with the 17-byte known mask a relayed line may hold
    // 491 bytes, so after the 15 of "PRIVMSG alice :" there are 476 for text, and 1819 bytes need
    // 4 pieces. The same text takes 5 while the mask is unknown. "\x01" and "ACTION " are separate
    // literals because the A and C would otherwise be read as more digits of the hex escape; the V
    // of VERSION is no hex digit.
    const Case cases[] = {
        {"/msg, mask not known", "msg alice " + ascii, InServer, "", "PRIVMSG alice :", "", ascii, 5},
        {"/msg, mask known", "msg alice " + ascii, InServer, knownMask, "PRIVMSG alice :", "", ascii, 4},
        {"/msg of multi-byte text", "msg alice " + euros, InServer, knownMask, "PRIVMSG alice :", "", euros, 4},
        {"/msg of one-letter words", "msg alice " + letters, InServer, knownMask, "PRIVMSG alice :", "", letters, 4},
        {"/notice", "notice alice " + ascii, InServer, knownMask, "NOTICE alice :", "", ascii, 4},
        {"/me in a channel", "me " + euros, InChannel, knownMask, "PRIVMSG #c :\x01" "ACTION ", "\x01", euros, 4},
        {"/me in a query, mask not known", "me " + ascii, InQuery, "", "PRIVMSG bob :\x01" "ACTION ", "\x01", ascii,
         5},
        {"/ctcp nick ACTION", "ctcp alice action " + words, InServer, "", "PRIVMSG alice :\x01" "ACTION ", "\x01",
         wordsTrimmed, 5},
        {"/ctcp of another word", "ctcp alice version " + words, InServer, knownMask, "PRIVMSG alice :\x01VERSION ",
         "\x01", wordsTrimmed, 4},
        {"/quote of a PRIVMSG", "quote PRIVMSG alice :" + euros, InServer, "", "PRIVMSG alice :", "", euros, 5},
        {"a short message goes whole", "msg alice hello", InServer, "", "PRIVMSG alice :", "", "hello", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LengthRig rig;
        rig.connection->Session().OwnMask = c.ownMask;
        // The room for the mask in this session, which has a value even while OwnMask is empty, so
        // one check serves both kinds of case.
        const std::size_t mask = RelayedMaskLength(rig.connection->Session());
        rig.Run(c.command, c.place);
        const std::vector<std::string> lines = rig.Sent();
        EXPECT_EQ(lines.size(), c.lines);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size() + 2, 512u);
            // The server puts a colon, the sender's mask and a blank before the line it passes on;
            // the last 2 are the line end.
            EXPECT_LE(1 + mask + 1 + line.size() + 2, 512u) << "as relayed";
            ASSERT_EQ(line.rfind(c.head, 0), 0u) << line;
            // An ASSERT, since the subtractions below are unsigned and would wrap on a line
            // shorter than its head and tail.
            ASSERT_GE(line.size(), c.head.size() + c.tail.size());
            ASSERT_EQ(line.substr(line.size() - c.tail.size()), c.tail);
            const std::string piece = line.substr(c.head.size(), line.size() - c.head.size() - c.tail.size());
            // Fails if a cut fell inside a character, such as after one or two of the three bytes
            // of a euro sign.
            EXPECT_TRUE(IsValidUtf8(piece));
            // Tells the last line by its address, which works because the loop takes references.
            // Only the last piece may end in a blank, as the one-letter words do; at any other cut
            // the blank has to move to the start of the next piece, since the joined text must
            // still hold it.
            if (&line != &lines.back() && !piece.empty()) {
                EXPECT_NE(piece.back(), ' ') << "the server would drop it";
            }
            joined += piece;
        }
        // Nothing lost, doubled or added at the cuts.
        EXPECT_EQ(joined, c.text);
    }
}

TEST(OutgoingLength, OtherLinesAreCutInTheirTrailingTextOrRefused)
{
    const std::string euros = Repeated("\xE2\x82\xAC", 600);
    // 66 copies of nine bytes, 594 in all, with no trailing text. The JOIN line thus comes to 5 +
    // 594 + 2 = 601 bytes, the number the refusal names.
    const std::string channels = Repeated("#channel,", 600);
    struct Case {
        const char* name;
        std::string command;
        Place place;
        std::vector<std::string> sent;
        std::vector<std::string> printed;
    };
    const std::string topicHead = "TOPIC #c :";
    const std::string kickHead = "KICK #c bob :";
    // The longest line that holds whole euro signs within 510 bytes, 512 less the line end. For
    // the topic the head takes 10, and 500 / 3 * 3 leaves 498 bytes, or 166 characters. No room is
    // kept for a relayed mask here, unlike for messages.
    const auto fitting = [&](const std::string& head) {
        return head + euros.substr(0, (510 - head.size()) / 3 * 3);
    };
    const Case cases[] = {
        {"a topic", "topic " + euros, InChannel, {fitting(topicHead)}, {}},
        {"a kick's reason, written at once", "kick bob " + euros, InChannel, {fitting(kickHead)}, {}},
        {"a line with nothing to cut", "quote JOIN " + channels, InServer, {},
         {"server|-|Not sent: the JOIN line is " + std::to_string(5 + channels.size() + 2)
          + " bytes long with its line end, more than the 512 a server takes|Error|nf"}},
        {"refused where it was typed", "quote MODE " + channels, InChannel, {},
         {"#c|-|Not sent: the MODE line is " + std::to_string(5 + channels.size() + 2)
          + " bytes long with its line end, more than the 512 a server takes|Error|nf"}},
        {"a line that fits goes as it is", "quote JOIN #a,#b", InServer, {"JOIN #a,#b"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LengthRig rig;
        rig.Run(c.command, c.place);
        // For a refused line this list is empty: not even a shortened JOIN or MODE may go out, as
        // it would act on a list the user did not type.
        EXPECT_EQ(rig.Sent(), c.sent);
        EXPECT_EQ(rig.Printed(), c.printed);
    }
}

}  // namespace
