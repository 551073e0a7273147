/*
 * Turns server events and typed input into changes of one channel's member list and Data, and
 * reports them to the attached view, to the connection's windows and to scripts. Event handlers
 * update the state first, then print through AddMessage or ShowEvent, then fire the script event,
 * so a handler sees the new state. A script handler may delete the model, so the methods that go
 * on after an event check a QPointer first. Member changes reach the connection's windows through
 * the NickWatcher callbacks until WindowClosing detaches them.
 */
#include "session/channel/ChannelModel.h"

#include "irc/FormattingCodes.h"
#include "irc/HostMask.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/channel/ChannelView.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"
#include "settings/Server.h"

#include <QPointer>

#include <algorithm>
#include <charconv>

namespace {

// Event-display categories.
constexpr std::size_t kJoinDisplay = 0;
constexpr std::size_t kPartDisplay = 1;
constexpr std::size_t kQuitDisplay = 2;
constexpr std::size_t kKickDisplay = 3;
constexpr std::size_t kNickDisplay = 4;
// Compared with the server's display setting in ShowEvent; a value other than these two shows the
// event nowhere.
constexpr std::uint32_t kDisplayHere = 0;
constexpr std::uint32_t kDisplayServerWindow = 1;

// Bounds the rows of the local echo only; Say hands the whole text to the send queue.
constexpr std::size_t kSayPiece = 500;

NickList::SortOrder PreferredOrder()
{
    return Preferences.GetNickSort() == 1 ? NickList::SortOrder::ByRank : NickList::SortOrder::ByNick;
}

}  // namespace

ChannelModel::ChannelModel(ConnectionContext& connection, std::string_view channel)
    : connection_(connection), channel_(channel), users_(PreferredOrder())
{
    // From here the list reports its members to NickListed and NickUnlisted, which keep the
    // connection's windows in step.
    users_.SetWatcher(this);
}

ChannelModel::~ChannelModel() = default;

void ChannelModel::NickListed(std::string_view nick)
{
    connection_.Windows().MemberAdded(this, nick);
}

void ChannelModel::NickUnlisted(std::string_view nick)
{
    connection_.Windows().MemberRemoved(this, nick);
}

void ChannelModel::AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                              bool noFilter)
{
    if (view_)
        view_->AddMessage(nick, text, kind, noFilter);
}

void ChannelModel::Joined()
{
    // Tested before Data.Reset, so the reset cannot affect the answer.
    if (Data.State.IsSet(CHAN_ANNOUNCE_JOIN))
        AddMessage(std::nullopt, "You are now talking on " + channel_, EvInfo, true);
    Data.Reset();
    UpdateModeButtons();
    // After a kick this clears CHAN_LEFT again and lets the view accept input once the channel is
    // rejoined.
    SetInputDisabled(false);
}

void ChannelModel::UserJoined(const HostMask& user)
{
    const HostMask& prefix = user;
    const std::string& nick = prefix.GetNick();
    // The member index loads the nick's slot meanwhile.
    connection_.Windows().MembersComing(nick);
    const std::string userHost = prefix.UserHost();
    AddUser(nick);
    if (TUser* member = FindUser(nick))
        member->SetUserHost(userHost);
    ShowEvent(kJoinDisplay, nick + " (" + userHost + ") has joined " + channel_, EvJoin);
    FireScriptEvent(SE_JOIN, this, prefix);
}

void ChannelModel::UserLeft(const HostMask& user, std::string_view reason, bool quit)
{
    if (quit) {
        UserQuit(user, QuitLine(user, reason));
        return;
    }
    const HostMask& prefix = user;
    const std::string why(reason);
    const std::string& nick = prefix.GetNick();
    // A nick that is not listed prints no line, yet SE_PART still fires; UserQuit, by contrast,
    // drops the event as well.
    if (RemoveUser(nick))
        ShowEvent(kPartDisplay, nick + " (" + prefix.UserHost() + ") has left " + channel_ + " (" + why + ")", EvPart);
    FireScriptEvent(SE_PART, this, prefix);
}

void ChannelModel::UserQuit(const HostMask& user, const QuitLine& line)
{
    const HostMask& prefix = user;
    // A channel that does not list the user (named for another nick of the
    // same hash) was never told of it.
    if (!RemoveUser(prefix.GetNick()))
        return;
    ShowEvent(kQuitDisplay, line.Text(channel_), EvQuit, line.Stripped(channel_));
    FireScriptEvent(SE_QUIT, this, prefix);
}

void ChannelModel::Kicked(const HostMask& kicker, std::string_view victim, std::string_view reason)
{
    const HostMask& by = kicker;
    const std::string kicked(victim);
    const std::string why(reason);
    // Becomes null if the SE_KICK handler deletes the model; the sound afterwards is reached
    // through connection_, a member of this object.
    QPointer<ChannelModel> self(this);
    // The own kick bypasses ShowEvent, so the notice appears here whatever the event display says.
    // The member list stays as it is and only input is disabled.
    if (EqualsNoCase(kicked, connection_.Session().Nick)) {
        AddMessage(std::nullopt, "You've been kicked out " + channel_ + " by " + by.GetNick() + " (" + why + ")",
                   EvKick, true);
        SetInputDisabled(true);
        if (Preferences.GetMiscRejoin()) {
            AddMessage(std::nullopt, "Attempting a rejoin...", EvLocal, true);
            // Data still holds the key from before the kick, since it is reset only in Joined.
            // With key "x" on #a the line is "JOIN #a x", without one "JOIN #a".
            connection_.Queue().QueueAutomatic("JOIN " + channel_ + (Data.Modes.IsSet(CMODE_KEY) ? " " + Data.Key : ""));
        }
    } else {
        RemoveUser(kicked);
        ShowEvent(kKickDisplay, kicked + " has been kicked out " + channel_ + " by " + by.GetNick() + " (" + why + ")",
                  EvKick);
    }
    FireScriptEvent(SE_KICK, this, by, kicked, why);
    if (self)
        connection_.Sink().PlaySound(SoundKick);
}

void ChannelModel::NickChanged(std::string_view oldNick, std::string_view newNick)
{
    const std::string from(oldNick);
    const std::string to(newNick);
    // When the list refuses the rename, nothing is printed and no script event fires.
    if (!users_.Rename(from, to))
        return;
    ShowEvent(kNickDisplay, from + " is now known as " + to, EvNickChange);
    UpdateNickLed();
    FireScriptEvent(SE_NICK, this, from, to);
}

void ChannelModel::SetTopic(std::string_view topic)
{
    // The same text goes to topic_, the topic history and the view, so with colour stripping on
    // none of them holds the colours.
    topic_ = Preferences.GetStripColors() ? StripColours(topic) : std::string(topic);
    Data.AddTopic(topic_);
    if (view_)
        view_->TopicChanged(topic_);
}

void ChannelModel::SetTopicSetter(std::string_view by, std::string_view time)
{
    Data.TopicSetBy = by;
    Data.TopicSetTime = time;
}

void ChannelModel::NamesReply(std::string_view names)
{
    // A listing may span several replies. Only the first one after a finished listing calls
    // BeginNames; the rest add to the same listing until NamesEnd sets the flag again.
    if (namesDone_) {
        users_.BeginNames();
        namesDone_ = false;
    }
    // Splits at blanks and skips empty pieces: "@a  b" gives "@a", an empty piece that is dropped,
    // and "b". Without a further blank, the whole rest is taken and the loop ends.
    const auto forEachName = [](std::string_view list, const auto& take) {
        while (!list.empty()) {
            const std::size_t blank = list.find(' ');
            if (const std::string_view name = list.substr(0, blank); !name.empty())
                take(name);
            list.remove_prefix(blank == std::string_view::npos ? list.size() : blank + 1);
        }
    };
    const ConnectionWindows& windows = connection_.Windows();
    // A separate first pass, so the member index can load the slots of all these nicks before the
    // second pass adds them. It needs bare nicks, hence SplitPrefixes; Add gets the name with its
    // prefixes.
    forEachName(names, [&](std::string_view name) { windows.MembersComing(NickList::SplitPrefixes(name).second); });
    forEachName(names, [&](std::string_view name) { users_.Add(name); });
    UpdateStats();
    UpdateNickLed();
}

void ChannelModel::NamesEnd()
{
    namesDone_ = true;
    users_.EndNames();
    UpdateStats();
    // Limits the automatic WHO to the first listing after a join; a later NAMES only refreshes the
    // members.
    if (!Data.State.IsSet(CHAN_JUST_JOINED))
        return;
    // The limit is exclusive: with a maximum of 100, a channel of 99 users is queried and one of
    // 100 is not. The flag below is cleared either way.
    if (Preferences.GetWhoOnJoin() && users_.Count() < Preferences.GetWhoOnJoinMaxUsers())
        connection_.Who().SendWho(SendLane::Automatic, {.Kind = WHO_SILENT_CHANNEL, .Target = channel_});
    Data.State.Clear(CHAN_JUST_JOINED);
}

void ChannelModel::SetUserHost(std::string_view nick, std::string_view userHost)
{
    if (TUser* user = FindUser(nick))
        user->SetUserHost(userHost);
}

void ChannelModel::SetInputDisabled(bool disabled)
{
    // Set before the view is told, so a view that asks InputDisabled meanwhile gets the new value.
    Data.State.SetTo(CHAN_LEFT, disabled);
    if (view_)
        view_->InputDisabledChanged(disabled);
}

void ChannelModel::CloseSilently()
{
    // Must precede the close, because WindowClosing reads it to decide about the PART.
    partOnClose_ = false;
    if (view_) {
        view_->CloseRequested();
        return;
    }
    WindowClosing();
    // Deferred, because a caller further up the stack may still be using the model.
    deleteLater();
}

void ChannelModel::ClearView()
{
    if (view_)
        view_->ClearView();
}

void ChannelModel::AddUser(std::string_view name)
{
    users_.Add(name);
    UpdateStats();
}

bool ChannelModel::RemoveUser(std::string_view nick)
{
    if (!users_.Remove(nick))
        return false;
    UpdateStats();
    return true;
}

void ChannelModel::RemoveUserAt(std::size_t index)
{
    // Passes a copy, since user->Nick belongs to the very entry that is being removed. An index
    // without a member does nothing.
    if (const TUser* user = UserAt(index))
        RemoveUser(std::string(user->Nick));
}

std::string ChannelModel::NickAt(std::size_t index) const
{
    const TUser* user = UserAt(index);
    return user ? user->Nick : std::string();
}

TUser* ChannelModel::OwnUser() const
{
    return FindUser(connection_.Session().Nick);
}

int ChannelModel::OwnStatusIcon() const
{
    const TUser* own = OwnUser();
    return own ? StatusIcon(*own) : kIconNone;
}

void ChannelModel::ShowEvent(std::size_t category, std::string_view text, TIRCEvent kind,
                             std::optional<std::string_view> stripped)
{
    switch (connection_.Server().GetEventDisplay(category)) {
    case kDisplayHere:
        // Text already stripped by the caller is handed on only when a view exists; otherwise
        // AddMessage takes over, which prints nothing without a view.
        if (view_ && stripped)
            view_->AddMessageWithStripped(std::nullopt, text, *stripped, kind, true);
        else
            AddMessage(std::nullopt, text, kind, true);
        break;
    case kDisplayServerWindow:
        connection_.Sink().AddMessage(std::nullopt, text, kind, true);
        break;
    default:
        break;
    }
}

void ChannelModel::UpdateStats()
{
    // The label points into this stack buffer, so the view must not keep it beyond the call.
    StatsBuffer buffer;
    if (view_)
        view_->StatsChanged(StatsLabel(buffer));
}

std::string ChannelModel::StatsText() const
{
    StatsBuffer buffer;
    return std::string(StatsLabel(buffer));
}

// Writes without a terminator, so the length comes from the end pointer. 12 users and 2 operators
// give "12 users, 2 ops". Two counts of 20 digits would need 20 + 6 + 2 + 20 + 4 = 52 characters,
// within the buffer's 64.
std::string_view ChannelModel::StatsLabel(StatsBuffer& buffer) const
{
    char* const begin = buffer.data();
    char* const end = begin + buffer.size();
    char* at = std::to_chars(begin, end, users_.Count()).ptr;
    at = std::copy_n(" users", 6, at);
    if (users_.Ops() != 0) {
        at = std::copy_n(", ", 2, at);
        at = std::to_chars(at, end, users_.Ops()).ptr;
        at = std::copy_n(" ops", 4, at);
    }
    return {begin, static_cast<std::size_t>(at - begin)};
}

void ChannelModel::SortUsers()
{
    users_.SetSortOrder(PreferredOrder());
}

void ChannelModel::InputText(std::string_view text)
{
    const std::string typed(text);
    QPointer<ChannelModel> self(this);
    // A script result of 0 swallows the text. The pointer is tested after the event, as the
    // handler may have deleted the model.
    if (FireScriptEvent(SE_INPUT, this, typed) != 0 && self)
        Say(typed);
}

void ChannelModel::InputCommand(std::string_view text)
{
    const std::string typed(text);
    QPointer<ChannelModel> self(this);
    // Only the script sees the slash; the interpreter gets the command without it.
    if (FireScriptEvent(SE_INPUT, this, "/" + typed) != 0 && self)
        connection_.ExecuteCommand(this, typed);
}

void ChannelModel::Say(std::string_view text)
{
    if (!connection_.Session().Flags.IsSet(SESSION_REGISTERED)) {
        AddMessage(std::nullopt, "Not connected to the server!", EvError, true);
        return;
    }
    const std::string said(text);
    {
        // The block ends this object's life right after the send, before the echo is printed.
        const SendQueue::SaidIn here(connection_.Queue(), this);
        // Text that was not accepted for sending is not echoed either.
        if (!connection_.Queue().SendPrivmsg(channel_, said))
            return;
    }
    const std::string nick = connection_.Session().Nick;
    for (const std::string_view row : SplitRows(said, kSayPiece))
        AddMessage(nick, row, EvOwnMessage, true);
}

bool ChannelModel::ModeButtonClicked(char letter, bool pressed)
{
    const std::string mode = "MODE " + channel_ + " ";
    // Setting k or l needs a value the button cannot supply, so a press queues nothing and asks
    // for the dialog. A release of k sends the stored key: "MODE #a -k x".
    if (letter == 'k' || letter == 'l') {
        if (pressed)
            return true;
        connection_.Queue().QueueLine(mode + (letter == 'k' ? "-k " + Data.Key : std::string("-l")));
        return false;
    }
    // An accepted line leaves the click outstanding until ModeChange or ErrorReply clears it. An
    // unknown letter or a refused line puts the buttons back at once.
    if (ChannelModeBit(letter) != 0 && connection_.Queue().QueueLine(mode + (pressed ? "+" : "-") + letter))
        stripChangeSent_ = true;
    else
        UpdateModeButtons();
    return false;
}

void ChannelModel::ErrorReply(int numeric)
{
    static constexpr int kUnknownModeLetter = 472;
    // This numeric names no channel, so it counts only while a click is outstanding. Other
    // numerics refresh the buttons in either case.
    if (!stripChangeSent_ && numeric == kUnknownModeLetter)
        return;
    stripChangeSent_ = false;
    UpdateModeButtons();
}

void ChannelModel::AskModesFirst()
{
    if (InputDisabled() || Data.State.IsSet(CHAN_MODES_KNOWN)
        || !connection_.Session().Flags.IsSet(SESSION_REGISTERED))
        return;
    const std::string line = "MODE " + channel_;
    SendQueue& queue = connection_.Queue();
    // One that left is answered soon.
    if (Data.State.IsSet(CHAN_MODES_ASKED)) {
        // The query was queued earlier, so it is moved ahead rather than queued twice.
        queue.MoveQueryToFront(line);
        return;
    }
    queue.QueueQueryFirst(line);
    Data.State.Set(CHAN_MODES_ASKED);
}

void ChannelModel::WindowClosing()
{
    if (closed_)
        return;
    // Set before any other step, so a nested call, for instance from the SE_CLOSE handler, returns
    // at once.
    closed_ = true;
    if (partOnClose_)
        connection_.Queue().QueueLine("PART " + channel_ + " :" + connection_.Server().PartMessage());
    connection_.Windows().RemoveChanWin(this);
    // Detached first, because the loop reports each member as gone by hand. The list itself stays
    // filled, so the SE_CLOSE handler can still read it.
    users_.SetWatcher(nullptr);
    for (std::size_t i = 0; i < users_.Count(); ++i)
        NickUnlisted(users_.At(i)->Nick);
    FireScriptEvent(SE_CLOSE, this);
}

void ChannelModel::UpdateNickLed()
{
    if (view_)
        view_->OwnStatusChanged();
}

void ChannelModel::UpdateModeButtons()
{
    if (view_)
        view_->ModesChanged();
}
