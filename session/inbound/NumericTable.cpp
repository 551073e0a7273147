/*
 * Maps a numeric reply to what it does and how it is shown through one table sorted by number.
 * HandleNumeric first offers the 400 to 599 range to the channel error handler, then looks up the
 * row, checks that the line has enough parameters, runs the row's special handler and prints in
 * the row's form. The small builder functions fill the rows and set the parameter count that their
 * form needs, so handlers and prints can read those parameters without checking. To support
 * another numeric, add a row in its sorted place.
 */
#include "session/inbound/LineDispatcher.h"

#include "irc/IrcMessage.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/inbound/ChannelReplies.h"
#include "session/inbound/NumericReplies.h"
#include "session/inbound/WhoisReplies.h"
#include "session/targets/ChannelTarget.h"
#include "session/who/WhoQueue.h"

#include <algorithm>
#include <array>

namespace {

// How the line is printed once the special handler has run. Each value has its case in the switch
// at the end of HandleNumeric, so a new form needs one there too.
enum class PrintForm : std::uint8_t {
    None,     // the special handler does everything
    Generic,  // p1 up to the last parameter, joined by blanks
    Info,     // p1 + ": " + p2, EvInfo
    Error,    // p1 + ": " + p2, EvError
    Pattern,  // the row's pattern, label and kind
};

using Special = void (*)(const IrcMessage& message, ConnectionContext& connection);

// One reply number and its treatment. The label, pattern and kind are read for the Pattern form
// alone; the other forms ignore them.
struct NumericRow {
    int number;
    PrintForm form;
    Special special;  // runs before the print; may be null
    std::string_view label;
    std::string_view pattern;  // %N is parameter N
    TIRCEvent kind;
    int needs;  // fewer parameters: the line is shown raw and nothing runs
};

// One past the highest %N of a pattern; the own nick (p0) at least.
constexpr int PatternNeeds(std::string_view pattern)
{
    // Parameters count from 0, so using %N takes N + 1 of them: "%1 %3 (%2)" needs 4, and a
    // pattern without a placeholder needs 1. Just one digit is read, so patterns reach from %0 to
    // %9.
    int needs = 1;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i)
        if (pattern[i] == '%' && pattern[i + 1] >= '0' && pattern[i + 1] <= '9')
            needs = std::max(needs, pattern[i + 1] - '0' + 1);
    return needs;
}

// Generic prints p1 on; Info and Error print p1 and p2.
constexpr NumericRow Generic(int number, Special special = nullptr, int needs = 2)
{
    // The default of 2 stands for the own nick and p1, the first parameter printed. A special
    // handler that reads further parameters must cope with their absence or raise `needs`.
    return {number, PrintForm::Generic, special, {}, {}, EvNormal, needs};
}
constexpr NumericRow Info(int number)
{
    // Three parameters make sure that both p1 and p2 are there.
    return {number, PrintForm::Info, nullptr, {}, {}, EvInfo, 3};
}
constexpr NumericRow Error(int number)
{
    return {number, PrintForm::Error, nullptr, {}, {}, EvError, 3};
}
constexpr NumericRow Pattern(int number, std::string_view label, std::string_view pattern, TIRCEvent kind,
                             Special special = nullptr)
{
    // The count comes from the pattern, not from the special handler. For 311 the %5 asks for 6,
    // which also covers the p1 to p3 that HandleWhoisUser reads.
    return {number, PrintForm::Pattern, special, label, pattern, kind, PatternNeeds(pattern)};
}
constexpr NumericRow Handled(int number, int needs, Special special)
{
    // Nothing is printed after the handler, so the kind is a mere filler. `needs` has to cover the
    // parameters the handler reads unchecked.
    return {number, PrintForm::None, special, {}, {}, EvNormal, needs};
}

// The bytes are the UTF-8 marks « and ». The literals are split because a hex escape takes in
// every hex digit that follows it: joined up, "\xAB" would swallow the A of AWAY.
constexpr std::string_view kAwayLabel = "\xC2\xAB" "AWAY" "\xC2\xBB";
constexpr std::string_view kWhowasLabel = "\xC2\xAB" "WHOWAS" "\xC2\xBB";
constexpr std::string_view kUserIpLabel = "\xC2\xAB" "USERIP" "\xC2\xBB";
constexpr std::string_view kHelpLabel = "\xC2\xAB" "HELP" "\xC2\xBB";

// p1 + ": " + p2.
std::string InfoText(const std::vector<std::string>& params)
{
    // Missing parameters become empty text, though the rows that use this ask for three and so
    // have both.
    return (params.size() > 1 ? params[1] : std::string()) + ": " + (params.size() > 2 ? params[2] : std::string());
}

}  // namespace

bool LineDispatcher::HandleNumeric(const IrcMessage& message, ConnectionContext& connection)
{
    // Built at compile time. The lambdas capture nothing, which lets them convert to the plain
    // function pointer in a row; they serve where a handler is a member of another object or takes
    // extra arguments.
    static constexpr auto kRows = std::to_array<NumericRow>({
        Generic(1, &NumericReplies::OnWelcome),
        Generic(2),
        Generic(3),
        // A 004 without channel modes means none.
        Generic(4, [](const IrcMessage& m, ConnectionContext& c) { c.Session().ChanModes = m.GetParam(4); }),
        Handled(5, 2, &NumericReplies::HandleISupport),
        Generic(242),
        Generic(251),
        Generic(252),
        Generic(253),
        Generic(254),
        Generic(255),
        Info(256),
        Generic(257),
        Generic(258),
        Generic(259),
        Info(263),
        Generic(265),
        Generic(266),
        Pattern(301, kAwayLabel, "%1 is away: %2", EvWhois),
        Handled(303, 2, &NumericReplies::HandleIson),
        Pattern(305, {}, "%1", EvInfo, [](const IrcMessage&, ConnectionContext& c) { c.Session().Flags.Clear(SESSION_AWAY); }),
        Pattern(306, {}, "%1", EvInfo, [](const IrcMessage&, ConnectionContext& c) { c.Session().Flags.Set(SESSION_AWAY); }),
        Pattern(310, {}, "%1 %2", EvWhois),
        Pattern(311, {}, "%1 is %2@%3 %5", EvWhois, &WhoisReplies::HandleWhoisUser),
        Pattern(312, {}, "%1 is using %2 %3", EvWhois),
        Pattern(313, {}, "%1 %2", EvWhois),
        Pattern(314, kWhowasLabel, "%1 was %2@%3 %5", EvWhois),
        Handled(315, 3, [](const IrcMessage& m, ConnectionContext& c) { c.Who().HandleWhoEnd(m); }),
        Handled(317, 3, &WhoisReplies::HandleIdle),
        Pattern(319, {}, "%1 is on %2", EvWhois),
        Handled(321, 1, &ChannelReplies::HandleListStart),
        Handled(322, 3, &ChannelReplies::HandleListEntry),
        Handled(323, 1, &ChannelReplies::HandleListEnd),
        Handled(324, 2, &ChannelReplies::HandleChannelModes),
        Info(331),
        Handled(332, 3, &ChannelReplies::HandleTopicReply),
        Handled(333, 4, &ChannelReplies::HandleTopicWhoTime),
        Pattern(340, kUserIpLabel, "%1", EvInfo),
        Handled(341, 3, &NumericReplies::HandleInviting),
        Handled(346, 3, [](const IrcMessage& m, ConnectionContext& c) { ChannelReplies::HandleModeListReply(m, c, ModeListInvites, false); }),
        Handled(347, 3, [](const IrcMessage& m, ConnectionContext& c) { ChannelReplies::HandleModeListReply(m, c, ModeListInvites, true); }),
        Handled(348, 3, [](const IrcMessage& m, ConnectionContext& c) { ChannelReplies::HandleModeListReply(m, c, ModeListExceptions, false); }),
        Handled(349, 3, [](const IrcMessage& m, ConnectionContext& c) { ChannelReplies::HandleModeListReply(m, c, ModeListExceptions, true); }),
        Handled(352, 7, [](const IrcMessage& m, ConnectionContext& c) { c.Who().HandleWhoReply(m); }),
        Handled(353, 4, [](const IrcMessage& m, ConnectionContext& c) { ChannelReplies::HandleNames(m, c, true); }),
        Handled(366, 3, [](const IrcMessage& m, ConnectionContext& c) { ChannelReplies::HandleNames(m, c, false); }),
        Handled(367, 3, [](const IrcMessage& m, ConnectionContext& c) { ChannelReplies::HandleModeListReply(m, c, ModeListBans, false); }),
        Handled(368, 3, [](const IrcMessage& m, ConnectionContext& c) { ChannelReplies::HandleModeListReply(m, c, ModeListBans, true); }),
        Generic(371),
        Handled(372, 2, &NumericReplies::HandleMotd),
        Handled(375, 2, &NumericReplies::HandleMotd),
        Handled(376, 2,
                [](const IrcMessage& m, ConnectionContext& c) {
                    NumericReplies::HandleMotd(m, c);
                    // Runs even when the message of the day is hidden, because HandleMotd checks
                    // that setting itself. It must stay outside that check, or the ident
                    // registration would not end here for users who hide the text.
                    c.EndIdentRegistration();
                }),
        Pattern(381, {}, "You are now an IRC operator", EvInfo),
        Info(382),
        Generic(394),
        Generic(395),
        Info(401),
        Info(402),
        Info(403),
        Error(404),
        // Too many channels: the auto-join's answers, in the server window.
        Handled(405, 3, [](const IrcMessage& m, ConnectionContext& c) { c.Sink().AddMessage(std::nullopt, InfoText(m.Params()), EvError, false); }),
        Info(406),
        Error(407),
        Info(408),
        Handled(421, 3, &NumericReplies::HandleNoSuchCommand),
        // No message of the day ends the ident registration as its end does.
        Generic(422, [](const IrcMessage&, ConnectionContext& c) { c.EndIdentRegistration(); }),
        Generic(424),
        Handled(431, 2, &NumericReplies::HandleNoNickGiven),
        Handled(432, 3, &NumericReplies::HandleNickRefused),
        Handled(433, 3, &NumericReplies::HandleNickRefused),
        Error(436),
        Handled(437, 3, &NumericReplies::HandleNickUnavailable),
        Pattern(441, {}, "%1 is/are not on %2", EvError),
        Error(442),
        Pattern(443, {}, "%1 is/are already on %2", EvError),
        Error(444),
        Generic(445),
        Generic(446),
        Generic(451),
        Error(460),
        Handled(461, 3, &NumericReplies::HandleNeedMoreParams),
        Generic(462),
        Generic(463),
        Generic(464),
        Generic(465),
        Info(467),
        Info(471),
        Info(472),
        Info(473),
        Info(474),
        Info(475),
        Info(476),
        Info(477),
        Pattern(478, {}, "%1 %3 (%2)", EvError),
        Pattern(480, {}, "%1", EvError),
        Generic(481),
        Error(482),
        Generic(483),
        Generic(484),
        Generic(485),
        Generic(491),
        Error(499),
        Generic(501),
        Generic(502),
        Pattern(619, kHelpLabel, "%1", EvInfo),
        Pattern(620, kHelpLabel, "%1", EvInfo),
        Pattern(704, kHelpLabel, "%2", EvInfo),
        Pattern(705, kHelpLabel, "%2", EvInfo),
        Pattern(706, kHelpLabel, "%2", EvInfo),
    });
    // A row out of order stops the build, as the binary search below depends on the order. Keep to
    // one row per number: equal neighbours pass this check, and the search would reach just the
    // first.
    static_assert(std::is_sorted(kRows.begin(), kRows.end(),
                                 [](const NumericRow& a, const NumericRow& b) { return a.number < b.number; }));

    const int number = message.Numeric();
    // Comes before the lookup, so the channel handler also sees errors that have no row. It also
    // comes before the parameter check, so that handler must accept short lines.
    if (number >= 400 && number < 600)
        ChannelReplies::HandleErrorReply(message, connection);
    // Finds the first row whose number is not smaller. For 260 that is the row for 263, so the
    // number has to be compared again before the row is used.
    const auto row = std::lower_bound(kRows.begin(), kRows.end(), number,
                                      [](const NumericRow& r, int n) { return r.number < n; });
    // A numeric without a row counts as handled, and nothing is printed for it here.
    if (row == kRows.end() || row->number != number)
        return true;
    // The one way to answer false. It leaves before the special handler, so a short line changes
    // nothing through its row.
    if (message.ParamCount() < row->needs)
        return false;
    // State changes come before the text. For a 001 the session is already registered, and its
    // scripts and on-connect commands have run, when the welcome line is printed.
    if (row->special)
        row->special(message, connection);
    const std::vector<std::string>& params = message.Params();
    SessionSink& sink = connection.Sink();
    switch (row->form) {
    case PrintForm::None:
        break;
    case PrintForm::Generic:
        NumericReplies::PrintNumeric(message, connection);
        break;
    case PrintForm::Info:
        sink.PrintToCurrent({}, InfoText(params), EvInfo);
        break;
    case PrintForm::Error:
        sink.PrintToCurrent({}, InfoText(params), EvError);
        break;
    case PrintForm::Pattern:
        // Parameters are placed by number, not by order: for 301, "me", "bob", "lunch" becomes
        // "bob is away: lunch".
        sink.PrintToCurrent(row->label, FillPattern(row->pattern, params), row->kind);
        break;
    }
    return true;
}
