/*
 * Dispatches numeric replies through one sorted table whose rows say which print form to use and
 * which handler, if any, to run first. HandleNumeric finds the row by binary search, copies the
 * parameters, runs the handler, then prints from the copy; a number without a row is dropped
 * silently. The small row builders fill in the fields their form does not use. Channel list
 * replies share channelListOpen_, so a list starts on its opening numeric or on its first entry,
 * whichever comes first, and ends on the closing one.
 */
#include "session/ServerConnection.h"

#include "lists/IgnoreMgr.h"
#include "session/ChanListTarget.h"
#include "session/SessionText.h"
#include "settings/Prefs.h"

#include <algorithm>
#include <array>

namespace {

enum class PrintForm : std::uint8_t {
    None,     // the special handler does everything
    Generic,  // p1 up to the last parameter, joined by blanks
    Info,     // p1 + ": " + p2, EvInfo
    Error,    // p1 + ": " + p2, EvError
    Pattern,  // the row's pattern, label and kind
};

using Special = void (*)(ServerConnection&, const IrcLine&);

// One table row. Only the Pattern form reads label, pattern and kind; for the other forms
// HandleNumeric names the event kind itself, so changing kind in their builders alters nothing
// printed.
struct NumericRow {
    int number;
    PrintForm form;
    Special special;  // runs before the print; may be null
    std::string_view label;
    std::string_view pattern;  // %N is parameter N
    TIRCEvent kind;
};

constexpr NumericRow Generic(int number, Special special = nullptr)
{
    return {number, PrintForm::Generic, special, {}, {}, EvNormal};
}
constexpr NumericRow Info(int number)
{
    return {number, PrintForm::Info, nullptr, {}, {}, EvInfo};
}
constexpr NumericRow Error(int number)
{
    return {number, PrintForm::Error, nullptr, {}, {}, EvError};
}
constexpr NumericRow Pattern(int number, std::string_view label, std::string_view pattern, TIRCEvent kind,
                             Special special = nullptr)
{
    return {number, PrintForm::Pattern, special, label, pattern, kind};
}
// For numerics whose handler does its own printing, or prints only under a condition; EvNormal is
// just a filler here.
constexpr NumericRow Handled(int number, Special special)
{
    return {number, PrintForm::None, special, {}, {}, EvNormal};
}

// The literal is split after the escape because a hex escape takes in all hex digits that follow:
// the A of AWAY would become part of it.
constexpr std::string_view kAwayLabel = "\xC2\xAB" "AWAY" "\xC2\xBB";
constexpr std::string_view kWhowasLabel = "\xC2\xAB" "WHOWAS" "\xC2\xBB";
constexpr std::string_view kUserIpLabel = "\xC2\xAB" "USERIP" "\xC2\xBB";
constexpr std::string_view kHelpLabel = "\xC2\xAB" "HELP" "\xC2\xBB";

std::vector<std::string> Params(const IrcLine& line)
{
    // Index 0 is copied too, so that the numbers in a pattern match the line's own parameter
    // numbers.
    std::vector<std::string> params;
    for (int i = 0; i < line.ParamCount(); ++i)
        params.push_back(line.GetParam(i));
    return params;
}

// p1 up to the last parameter.
std::string GenericText(const std::vector<std::string>& params)
{
    std::string text;
    // Starts at 1: the parameters me, 12 and "channels formed" give "12 channels formed". A line
    // with fewer than two parameters gives an empty text.
    for (std::size_t i = 1; i < params.size(); ++i) {
        if (i > 1)
            text += ' ';
        text += params[i];
    }
    return text;
}

// p1 + ": " + p2.
std::string InfoText(const std::vector<std::string>& params)
{
    // Missing parameters count as empty but the colon stays, so bob with nothing after it gives
    // "bob: ".
    return (params.size() > 1 ? params[1] : std::string()) + ": " + (params.size() > 2 ? params[2] : std::string());
}

}  // namespace

void ServerConnection::BeginChannelList()
{
    // Set even when no list window exists, so that later entries do not begin the list again.
    channelListOpen_ = true;
    if (ChanListTarget* list = sink_.ChannelListWindow())
        list->BeginList();
}

void ServerConnection::EndChannelList()
{
    // With the flag cleared, the next list begins anew even when its first line is already an
    // entry.
    channelListOpen_ = false;
    if (ChanListTarget* list = sink_.ChannelListWindow())
        list->EndList();
}

void ServerConnection::HandleNumeric(const IrcLine& line)
{
    // The handlers are lambdas without captures, since only those convert to the plain function
    // pointer in Special. Being written inside a member function, they may use the class's
    // non-public members, which they would lose if the table moved out to the namespace.
    static constexpr auto kRows = std::to_array<NumericRow>({
        Generic(1, [](ServerConnection& c, const IrcLine& line) { c.OnWelcome(line); }),
        Generic(2),
        Generic(3),
        Generic(4, [](ServerConnection& c, const IrcLine& line) { c.session_.ChanModes = line.GetParam(4); }),
        Handled(5, [](ServerConnection& c, const IrcLine& line) { c.HandleISupport(line); }),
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
        Handled(303, [](ServerConnection& c, const IrcLine& line) { c.HandleIson(line); }),
        Pattern(305, {}, "%1", EvInfo, [](ServerConnection& c, const IrcLine&) { c.session_.Flags.Clear(SESSION_AWAY); }),
        Pattern(306, {}, "%1", EvInfo, [](ServerConnection& c, const IrcLine&) { c.session_.Flags.Set(SESSION_AWAY); }),
        Pattern(310, {}, "%1 %2", EvWhois),
        Pattern(311, {}, "%1 is %2@%3 %5", EvWhois,
                [](ServerConnection& c, const IrcLine& line) {
                    const std::string nick = line.GetParam(1);
                    // The reply gives user and host apart; they are joined here because
                    // UpdateUserHost takes them as one string.
                    const std::string userHost = line.GetParam(2) + "@" + line.GetParam(3);
                    c.UpdateUserHost(nick, userHost);
                }),
        Pattern(312, {}, "%1 is using %2 %3", EvWhois),
        Pattern(313, {}, "%1 %2", EvWhois),
        Pattern(314, kWhowasLabel, "%1 was %2@%3 %5", EvWhois),
        Handled(315, [](ServerConnection& c, const IrcLine& line) { c.who_.HandleWhoEnd(line); }),
        Handled(317, [](ServerConnection& c, const IrcLine& line) { c.HandleIdle(line); }),
        Pattern(319, {}, "%1 is on %2", EvWhois),
        Handled(321, [](ServerConnection& c, const IrcLine&) { c.BeginChannelList(); }),
        Handled(322,
                [](ServerConnection& c, const IrcLine& line) {
                    const std::string channel = line.GetParam(1);
                    const std::int64_t users = ToInteger(line.GetParam(2));
                    const std::string topic = line.GetParam(3);
                    // Servers need not send 321.
                    if (!c.channelListOpen_)
                        c.BeginChannelList();
                    // The window is looked up for each entry, and an entry that arrives while
                    // there is none is dropped.
                    if (ChanListTarget* list = c.sink_.ChannelListWindow())
                        list->AddEntry(channel, users, topic);
                }),
        Handled(323, [](ServerConnection& c, const IrcLine&) { c.EndChannelList(); }),
        Handled(324, [](ServerConnection& c, const IrcLine& line) { c.HandleChannelModes(line); }),
        Info(331),
        Handled(332, [](ServerConnection& c, const IrcLine& line) { c.HandleTopicReply(line); }),
        Handled(333, [](ServerConnection& c, const IrcLine& line) { c.HandleTopicWhoTime(line); }),
        Pattern(340, kUserIpLabel, "%1", EvInfo),
        Handled(341,
                [](ServerConnection& c, const IrcLine& line) {
                    const HostMask prefix = line.GetPrefix();
                    std::string nick = line.GetParam(1);
                    const std::string channel = line.GetParam(2);
                    // An ignored invite prints nothing, which is why this row has no print form of
                    // its own.
                    if (!Preferences.GetIgnore().IsIgnored(prefix, nick, IgnoreInvite))
                        c.PrintToCurrent({}, nick + " has been invited to " + channel, EvInvite);
                }),
        Handled(346, [](ServerConnection& c, const IrcLine& line) { c.HandleModeListReply(line, ModeListInvites, false); }),
        Handled(347, [](ServerConnection& c, const IrcLine& line) { c.HandleModeListReply(line, ModeListInvites, true); }),
        Handled(348, [](ServerConnection& c, const IrcLine& line) { c.HandleModeListReply(line, ModeListExceptions, false); }),
        Handled(349, [](ServerConnection& c, const IrcLine& line) { c.HandleModeListReply(line, ModeListExceptions, true); }),
        Handled(352, [](ServerConnection& c, const IrcLine& line) { c.who_.HandleWhoReply(line); }),
        Handled(353, [](ServerConnection& c, const IrcLine& line) { c.HandleNames(line, true); }),
        Handled(366, [](ServerConnection& c, const IrcLine& line) { c.HandleNames(line, false); }),
        Handled(367, [](ServerConnection& c, const IrcLine& line) { c.HandleModeListReply(line, ModeListBans, false); }),
        Handled(368, [](ServerConnection& c, const IrcLine& line) { c.HandleModeListReply(line, ModeListBans, true); }),
        Generic(371),
        Handled(372, [](ServerConnection& c, const IrcLine& line) { c.HandleMotd(line); }),
        Handled(375, [](ServerConnection& c, const IrcLine& line) { c.HandleMotd(line); }),
        Handled(376,
                [](ServerConnection& c, const IrcLine& line) {
                    // HandleMotd prints only when the server's flag asks for it; the ident
                    // registration ends either way.
                    c.HandleMotd(line);
                    c.UnregisterIdent();
                }),
        Pattern(381, {}, "You are now an IRC operator", EvInfo),
        Info(382),
        Generic(394),
        Generic(395),
        Info(401),
        Info(402),
        Info(403),
        Error(404),
        Error(405),
        Info(406),
        Error(407),
        Info(408),
        Handled(421, [](ServerConnection& c, const IrcLine& line) { c.HandleNoSuchCommand(line); }),
        // No message of the day ends the ident registration as its end does.
        Generic(422, [](ServerConnection& c, const IrcLine&) { c.UnregisterIdent(); }),
        Generic(424),
        Error(432),
        Handled(433, [](ServerConnection& c, const IrcLine& line) { c.HandleNickInUse(line); }),
        Error(436),
        Handled(437, [](ServerConnection& c, const IrcLine& line) { c.HandleNickUnavailable(line); }),
        Pattern(441, {}, "%1 is/are not on %2", EvError),
        Error(442),
        Pattern(443, {}, "%1 is/are already on %2", EvError),
        Error(444),
        Generic(445),
        Generic(446),
        Generic(451),
        Error(460),
        Error(461),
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
    // The binary search below needs rising numbers, so a row added out of order stops the build.
    // The check lets two equal numbers pass: the search would find the first row and the second
    // would never run, so keep one row per number.
    static_assert(std::is_sorted(kRows.begin(), kRows.end(),
                                 [](const NumericRow& a, const NumericRow& b) { return a.number < b.number; }));

    const int number = line.Numeric();
    const auto row = std::lower_bound(kRows.begin(), kRows.end(), number,
                                      [](const NumericRow& r, int n) { return r.number < n; });
    // lower_bound gives the first row not below the number, which need not be a match: 320 lands
    // on the row for 321, and a number above 706 lands on the end.
    if (row == kRows.end() || row->number != number)
        return;
    // The special handler may call out: the print uses the line as it came.
    const std::vector<std::string> params = Params(line);
    // Handlers run before the print, so state such as the away flag has already changed when its
    // line appears.
    if (row->special)
        row->special(*this, line);
    switch (row->form) {
    case PrintForm::None:
        break;
    case PrintForm::Generic:
        PrintToCurrent({}, GenericText(params), EvNormal);
        break;
    case PrintForm::Info:
        PrintToCurrent({}, InfoText(params), EvInfo);
        break;
    case PrintForm::Error:
        PrintToCurrent({}, InfoText(params), EvError);
        break;
    case PrintForm::Pattern:
        // For 311 with the parameters me, bob, user, host, * and "Bob Smith", the pattern "%1 is
        // %2@%3 %5" gives "bob is user@host Bob Smith"; parameter 4 is passed over.
        PrintToCurrent(row->label, FillPattern(row->pattern, params), row->kind);
        break;
    }
}

// Prints a numeric in the generic form without consulting the table, so no row's handler runs.
void ServerConnection::PrintNumeric(const IrcLine& line)
{
    PrintToCurrent({}, GenericText(Params(line)), EvNormal);
}
