/*
 * Builds the three popup menus of a channel window and carries out their items. The member items
 * work from the selected nicks, or for a DCC chat from the focused one, and end as a raw line to
 * the server, as a command through RunCommand, or as a call on the server window or the
 * preferences. Raw lines for several nicks are first cut into groups. A dialog or a command may
 * destroy the window while a handler still runs, so handlers that use the window again afterwards
 * hold a QPointer to it and stop once it is null.
 */
#include "windows/conversation/ChanWin.h"

#include "irc/HostMask.h"
#include "platform/DisplayText.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/ServerConnection.h"
#include "session/channel/ChannelModel.h"
#include "session/query/QuerySession.h"
#include "session/seams/Lumiko.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "windows/ToolWindows.h"
#include "windows/conversation/ChanWinDialogs.h"
#include "windows/conversation/IRCTopic.h"
#include "windows/conversation/KickBanWin.h"
#include "windows/conversation/NickListView.h"
#include "windows/conversation/QueryWin.h"
#include "windows/conversation/SendFileDialog.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/ChildFrames.h"
#include "windows/view/IRCList.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>

#include <ctime>

namespace {

// Nicks per WHOIS or CTCP line; modes and kicks take their group size from ModesBatch instead.
constexpr std::size_t kNickBatch = 3;

// The separator goes in only once something has been written, so one word comes back bare and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& words, std::string_view separator)
{
    std::string joined;
    for (const std::string& word : words) {
        if (!joined.empty())
            joined += separator;
        joined += word;
    }
    return joined;
}

// Groups of at most size items, in order.
std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& items, std::size_t size)
{
    std::vector<std::vector<std::string>> batches;
    // The size must be at least 1, because the loop advances by it. No items give no groups, so a
    // handler with an empty selection sends nothing.
    for (std::size_t first = 0; first < items.size(); first += size) {
        // The last group takes what is left: 7 items with size 3 start at 0, 3 and 6, and the
        // group at 6 holds min(3, 1) = 1 item.
        const auto from = items.begin() + static_cast<std::ptrdiff_t>(first);
        batches.emplace_back(from, from + static_cast<std::ptrdiff_t>(std::min(size, items.size() - first)));
    }
    return batches;
}

// The context object is the receiver of the connection, so Qt drops the connection when it is
// destroyed and a handler that captured it is not called afterwards.
template <typename Handler>
QAction* AddItem(QMenu* menu, const char* caption, QObject* context, Handler handler)
{
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    QObject::connect(action, &QAction::triggered, context, handler);
    return action;
}

}  // namespace

// The handlers capture the window and not a selection: the nicks are read when an item is clicked,
// so the menu is built once and serves any selection.
void TChanWin::BuildUserListMenu()
{
    userListMenu_ = new QMenu(this);
    QMenu* op = userListMenu_->addMenu(QStringLiteral("&Operator commands"));
    AddItem(op, "&Op", this, [this] { ModeMenuClick('+', 'o'); });
    AddItem(op, "&Deop", this, [this] { ModeMenuClick('-', 'o'); });
    AddItem(op, "&Voice", this, [this] { ModeMenuClick('+', 'v'); });
    AddItem(op, "&Unvoice", this, [this] { ModeMenuClick('-', 'v'); });
    op->addSeparator();
    AddItem(op, "&Kick/ban...", this, [this] { KickMenuClick(); });
    userListMenu_->addSeparator();
    AddItem(userListMenu_, "Open a &query...", this, [this] { OpenQueryClick(); });
    AddItem(userListMenu_, "DCC &Send file...", this, [this] { DccSendFileClick(); });
    AddItem(userListMenu_, "DCC &Chat...", this, [this] { DccChatClick(); });
    videoChatAction_ = AddItem(userListMenu_, "&Video chat...", this, [this] { VideoChatClick(); });
    // Availability is asked once, while the menu is built; a later change does not show or hide
    // the item.
    videoChatAction_->setVisible(Lumiko::Instance().IsAvailable());
    userListMenu_->addSeparator();
    AddItem(userListMenu_, "&Whois", this, [this] { WhoisClick(); });
    AddItem(userListMenu_, "&DNS", this, [this] { DnsClick(); });
    QMenu* ctcp = userListMenu_->addMenu(QStringLiteral("C&TCP"));
    AddItem(ctcp, "&Version", this, [this] { CtcpClick("VERSION"); });
    ctcp->addSeparator();
    AddItem(ctcp, "&Client info", this, [this] { CtcpClick("CLIENTINFO"); });
    AddItem(ctcp, "&Finger", this, [this] { CtcpClick("FINGER"); });
    AddItem(ctcp, "&Time", this, [this] { CtcpClick("TIME"); });
    ctcp->addSeparator();
    AddItem(ctcp, "&Ping", this, [this] { CtcpClick("PING"); });
    userListMenu_->addSeparator();
    AddItem(userListMenu_, "&Ignore", this, [this] { IgnoreClick(); });
    AddItem(userListMenu_, "&Add to notify list", this, [this] { AddToNotifyClick(); });
    userListMenu_->addSeparator();
    AddItem(userListMenu_, "Sla&p!", this, [this] { SlapClick(); });
}

void TChanWin::BuildChanPopup()
{
    chanPopup_ = new QMenu(this);
    AddItem(chanPopup_, "&Properties...", this, [this] { ShowProperties(); });
    chanPopup_->addSeparator();
    AddItem(chanPopup_, "&Add to favorites...", this, [this] { AddToFavouritesClick(); });
    chanPopup_->addSeparator();
    AddItem(chanPopup_, "Clear &buffer", this, [this] { view_->Clear(); });
    AddItem(chanPopup_, "Save buffer...", this, [this] { view_->SaveBuffer(); });
    // The search call is looked up at the click, not captured here, so one registered after this
    // menu was built is still found.
    searchAction_ = AddItem(chanPopup_, "Search...", this, [this] {
        if (const BufferSearchCall& search = RegisteredWindows().bufferSearch)
            search(frame_, *view_);
    });
    chanPopup_->addSeparator();
    logAction_ = AddItem(chanPopup_, "&Log", this, [this] { LogMenuClick(); });
    logAction_->setCheckable(true);
    chanPopup_->addSeparator();
    // The doubled ampersand shows as a single one; a single one would mark a shortcut letter.
    AddItem(chanPopup_, "Lea&ve && rejoin", this, [this] { RunCommand("CYCLE"); });
    chanPopup_->addSeparator();
    AddItem(chanPopup_, "&Close window", this, [this] { CloseChild(*this); });
    // Refreshed at each opening of the menu, since the search window may be registered after the
    // menu was built.
    connect(chanPopup_, &QMenu::aboutToShow, this,
            [this] { searchAction_->setEnabled(static_cast<bool>(RegisteredWindows().bufferSearch)); });
}

void TChanWin::BuildTopicPopup()
{
    topicPopup_ = new QMenu(this);
    // The topic is held as bytes and has to be decoded before the clipboard gets it as text.
    AddItem(topicPopup_, "&Copy to clipboard", this,
            [this] { QApplication::clipboard()->setText(DecodeForDisplay(topic_->GetTopic())); });
}

std::vector<std::string> TChanWin::SelectedNicks() const
{
    return users_->SelectedNicks();
}

std::size_t TChanWin::ModesBatch() const
{
    return static_cast<std::size_t>(ModeBatchSize(server_.Connection().Session()));
}

// The letter is repeated once for each nick of a group, as MODE pairs letters with parameters in
// order. With a batch size of 3, giving op to five nicks queues "+ooo a b c" and then "+oo d e".
void TChanWin::ModeMenuClick(char sign, char letter)
{
    for (const std::vector<std::string>& group : Batches(SelectedNicks(), ModesBatch()))
        server_.Connection().Queue().QueueLine("MODE " + channel_ + " " + sign + std::string(group.size(), letter) + " "
                                       + Join(group, " "));
}

// Runs the kick/ban dialog, then queues the bans, the kicks or both. The selection is read after
// the dialog closes, so it is the one current at that time that counts.
void TChanWin::KickMenuClick()
{
    const QPointer<TChanWin> self(this);
    // The dialog is a child of the window, so if the window is destroyed while Execute runs the
    // dialog goes with it, and both pointers are null afterwards.
    const QPointer<TKickBanWin> dialog = new TKickBanWin(this);
    const KickBanResult result = dialog->Execute();
    // A kick, a part or a lost connection may have come meanwhile.
    if (!self || !dialog)
        return;
    // Both answers are copied out first, because the dialog is deleted before they are used.
    const int maskKind = dialog->MaskKind();
    const std::string reason = dialog->Reason();
    delete dialog.data();
    // Input may have been disabled while the dialog was open; nothing is sent to the channel then.
    if (result == KickBanCancelled || model_->InputDisabled())
        return;
    // Bans are queued ahead of the kicks, so that a kicked user does not find the channel open to
    // rejoin before the ban is set.
    if (result == KickAndBan || result == BanOnly) {
        std::vector<std::string> masks;
        for (const std::string& nick : SelectedNicks()) {
            const TUser* user = model_->FindUser(nick);
            const std::string userHost = user ? user->UserHost : std::string();
            // Without a known user and host no mask can be built, so the bare nick is banned.
            // Otherwise the full nick!user@host is reduced to the kind of mask picked in the
            // dialog.
            masks.push_back(userHost.empty() ? nick : HostMask(nick + "!" + userHost).GetMask(maskKind));
        }
        for (const std::vector<std::string>& group : Batches(masks, ModesBatch()))
            server_.Connection().Queue().QueueLine("MODE " + channel_ + " +" + std::string(group.size(), 'b') + " "
                                           + Join(group, " "));
    }
    if (result == KickOnly || result == KickAndBan)
        KickSelected(reason);
}

// KICK takes its nicks as one comma-separated parameter, "a,b,c", unlike MODE, which wants them
// apart. The colon makes the reason the last parameter, so it may hold spaces or be empty.
void TChanWin::KickSelected(const std::string& reason)
{
    for (const std::vector<std::string>& group : Batches(SelectedNicks(), ModesBatch()))
        server_.Connection().Queue().QueueLine("KICK " + channel_ + " " + Join(group, ",") + " :" + reason);
}

// The nicks are a copy, so the loop outlives a change of the selection, but server_ belongs to the
// window and must not be touched once the window is gone.
void TChanWin::OpenQueryClick()
{
    const QPointer<TChanWin> self(this);
    for (const std::string& nick : SelectedNicks()) {
        OpenQueryWindow(server_, nick);
        if (!self)
            return;
    }
}

void TChanWin::DccSendFileClick()
{
    const QPointer<TChanWin> self(this);
    // No value means that no files were chosen to send. The window is checked first, as it may
    // have been destroyed while the user was choosing.
    const std::optional<QStringList> files = ChooseFilesToSend(this);
    if (!self || !files)
        return;
    // Each selected nick gets each file, one call per pair: 2 nicks and 3 files make 6 calls.
    for (const std::string& nick : SelectedNicks())
        for (const QString& file : *files) {
            server_.DccSendFiles(nick, QFile::encodeName(file).toStdString());
            if (!self)
                return;
        }
}

// Works on the focused nick alone, however many are selected, and does nothing when no nick has
// the focus.
void TChanWin::DccChatClick()
{
    const std::string nick = users_->FocusedNick();
    if (nick.empty())
        return;
    TQueryWin* query = OpenQueryWindow(server_, nick);
    // A query that already runs over DCC is only opened; a second chat is not requested.
    if (query && !query->Session().IsDCC())
        query->DCCChatClick();
}

void TChanWin::VideoChatClick()
{
    const QPointer<TChanWin> self(this);
    for (const std::string& nick : SelectedNicks()) {
        RunCommand("DCC LUMIKO " + nick);
        if (!self)
            return;
    }
}

// A single nick goes through the command path like a typed WHOIS. Several are sent raw in groups
// of kNickBatch: five nicks make "WHOIS a,b,c" and "WHOIS d,e".
void TChanWin::WhoisClick()
{
    const std::vector<std::string> nicks = SelectedNicks();
    if (nicks.size() == 1) {
        RunCommand("WHOIS " + nicks.front());
        return;
    }
    for (const std::vector<std::string>& group : Batches(nicks, kNickBatch))
        server_.Connection().Queue().QueueLine("WHOIS " + Join(group, ","));
}

void TChanWin::DnsClick()
{
    const QPointer<TChanWin> self(this);
    for (const std::string& nick : SelectedNicks()) {
        RunCommand("DNS " + nick);
        if (!self)
            return;
    }
}

// Wraps the request in the \x01 marks that make a PRIVMSG a CTCP request, and addresses up to
// kNickBatch nicks with one line.
void TChanWin::CtcpClick(std::string_view request)
{
    const bool ping = request == "PING";
    // A ping carries the current time in seconds as its argument. All groups share the one value
    // taken here.
    const std::string body = ping ? "PING " + std::to_string(std::time(nullptr)) : std::string(request);
    for (const std::vector<std::string>& group : Batches(SelectedNicks(), kNickBatch)) {
        const std::string line = "PRIVMSG " + Join(group, ",") + " :\x01" + body + "\x01";
        // A ping skips the queue: waiting there would be counted into the round trip measured from
        // its time.
        if (ping)
            server_.Connection().SendLineNow(line);
        else
            server_.Connection().Queue().QueueLine(line);
    }
}

void TChanWin::IgnoreClick()
{
    const QPointer<TChanWin> self(this);
    for (const std::string& nick : SelectedNicks()) {
        // Looked up again: a command may have changed the members.
        const TUser* user = model_->FindUser(nick);
        // Copied before the command runs, as the command may change the members and with them the
        // user entry. When it is empty the ignore falls back to the nick alone.
        const std::string userHost = user ? user->UserHost : std::string();
        RunCommand(userHost.empty() ? "IGNORE " + nick : "IGNORE " + nick + "!" + userHost);
        if (!self)
            return;
    }
}

// The preferences are saved once after the loop rather than for each nick.
void TChanWin::AddToNotifyClick()
{
    for (const std::string& nick : SelectedNicks())
        Preferences.GetNotify().AddNick(nick);
    Preferences.Save();
}

void TChanWin::SlapClick()
{
    const QPointer<TChanWin> self(this);
    for (const std::string& nick : SelectedNicks()) {
        RunCommand("SLAP " + nick);
        if (!self)
            return;
    }
}

// Fills a favourite with this channel and network and lets the registered editor change it.
// Without an editor nothing is added.
void TChanWin::AddToFavouritesClick()
{
    const auto& edit = RegisteredChannelDialogs().editFavourite;
    if (!edit)
        return;
    auto favourite = std::make_unique<TFavourite>();
    favourite->Channel = channel_;
    favourite->Network = server_.Connection().Session().Network;
    // False covers a cancelled edit as well as an editor that has added the favourite itself, so
    // adding it here would make a duplicate.
    if (!edit(this, *favourite))
        return;
    Preferences.GetFavourites().Add(std::move(favourite));
    Preferences.Save();
}

// Toggles the log of this channel. The file is opened under the server's host and the channel name
// without its first character, so "#qt" becomes "qt"; an empty name is passed as it is, since
// substr(1) on it would throw.
void TChanWin::LogMenuClick()
{
    const bool wasOpen = log_.IsOpen();
    if (wasOpen)
        log_.Close();
    else
        log_.Open(server_.Connection().Server().Host, std::string_view(channel_).substr(channel_.empty() ? 0 : 1));
    // The click has already flipped the checkable item, so the mark is set again from the log
    // itself; after a failed opening it goes back to unchecked.
    logAction_->setChecked(log_.IsOpen());
    // A log that cannot be opened has told so itself.
    if (log_.IsOpen() || wasOpen)
        view_->AddRow(std::nullopt, log_.IsOpen() ? "Opened log file \"" + log_.GetFileName() + "\"" : "Log closed",
                      EvLocal);
}
