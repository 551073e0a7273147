// The client's picture of one joined channel: its members (NickList), its
// state, modes, key, limit and topic (TIRCChanData), and the operations
// the connection's handlers call on it. Widget-free: a channel window
// owns and views it through a ChannelView; without a view it prints
// nothing and frees itself when closed.
//
// Until it closes, it files its members with the connection's windows.
//
// Never deleted inside one of its own calls: owners use deleteLater.
#pragma once

#include "session/channel/ChannelData.h"
#include "session/channel/NickList.h"
#include "session/targets/ChannelTarget.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class ChannelView;
class ConnectionContext;

class ChannelModel : public ChannelTarget, private NickWatcher {
    Q_OBJECT

public:
    // The nick list sorts by Preferences' NickSort.
    ChannelModel(ConnectionContext& connection, std::string_view channel);
    ~ChannelModel() override;

    // Null detaches the view; it must outlive its attachment.
    void SetView(ChannelView* view) { view_ = view; }
    ConnectionContext& Connection() const { return connection_; }

    // What the connection calls.
    std::string Name() const override { return channel_; }
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override;
    void Joined() override;
    void UserJoined(const HostMask& user) override;
    void UserLeft(const HostMask& user, std::string_view reason, bool quit) override;
    void UserQuit(const HostMask& user, const QuitLine& line) override;
    void MemberComing(std::string_view nick) const override { users_.Prefetch(nick); }
    void Kicked(const HostMask& kicker, std::string_view victim, std::string_view reason) override;
    void NickChanged(std::string_view oldNick, std::string_view newNick) override;
    void SetTopic(std::string_view topic) override;
    void SetTopicSetter(std::string_view by, std::string_view time) override;
    void NamesReply(std::string_view names) override;
    void NamesEnd() override;
    void ModeChange(const IrcMessage& line, bool fromUser) override;
    void SetUserHost(std::string_view nick, std::string_view userHost) override;
    void SetInputDisabled(bool disabled) override;
    void CloseSilently() override;
    FlagSet& State() override { return Data.State; }
    ModeListSink* PropertiesLists() override { return propertiesLists_; }
    void ClearView() override;

    // The members.
    NickList& Users() { return users_; }
    const NickList& Users() const { return users_; }
    void AddUser(std::string_view name);
    // False when there is no member of that nick.
    bool RemoveUser(std::string_view nick);
    void RemoveUserAt(std::size_t index);
    TUser* FindUser(std::string_view nick) const { return users_.Find(nick); }
    TUser* UserAt(std::size_t index) const { return users_.At(index); }
    std::string NickAt(std::size_t index) const;
    // The own nick's member, if it is listed.
    TUser* OwnUser() const;
    // 3 owner, 2 admin, 0 operator, 5 half-operator, 1 voice, else 4
    // (also when the own nick is not listed).
    int OwnStatusIcon() const;

    // Routes a join (0), part (1), quit (2), kick (3) or nick change (4)
    // by the server's event display: here, the server window or nowhere.
    // stripped, when given, is text without its formatting codes.
    void ShowEvent(std::size_t category, std::string_view text, TIRCEvent kind,
                   std::optional<std::string_view> stripped = std::nullopt);
    // "%d users, %d ops", or "%d users" without operators, to the view.
    void UpdateStats();
    std::string StatsText() const;
    // Sorts again by Preferences' NickSort (after a settings change).
    void SortUsers();
    std::string GetTopic() const { return topic_; }
    bool NamesDone() const { return namesDone_; }
    bool InputDisabled() const { return Data.State.IsSet(CHAN_LEFT); }
    bool PartOnClose() const { return partOnClose_; }

    // What the window calls.
    // Typed text: SE_INPUT, then Say.
    void InputText(std::string_view text);
    // A typed command without its "/": SE_INPUT with the "/", then the interpreter.
    void InputCommand(std::string_view text);
    // Sends to the channel and shows the text in rows of at most 500 bytes.
    void Say(std::string_view text);
    // A mode button was clicked into the pressed state or out of it. Queues
    // the MODE line; true when the properties dialog should open instead
    // (k or l pressed).
    bool ModeButtonClicked(char letter, bool pressed);
    // The server answered with an error naming the channel (or, for an
    // unknown mode letter, none): the mode buttons show the channel's modes
    // again when a click of theirs was outstanding.
    void ErrorReply(int numeric);
    bool StripChangeSent() const { return stripChangeSent_; }
    // The window is first shown: its MODE query leaves ahead of Velko's
    // other queries, unless the modes are known or the query has left.
    void AskModesFirst();
    // The window is closing: PART unless closed silently, out of the
    // connection's list, SE_CLOSE. Once only.
    void WindowClosing();
    // The open properties dialog's lists while it is open; null afterwards.
    void SetPropertiesLists(ModeListSink* lists) { propertiesLists_ = lists; }

    TIRCChanData Data;

private:
    void NickListed(std::string_view nick) override;
    void NickUnlisted(std::string_view nick) override;
    void UpdateNickLed();
    void UpdateModeButtons();
    // StatsText, made in the buffer.
    using StatsBuffer = std::array<char, 64>;
    std::string_view StatsLabel(StatsBuffer& buffer) const;
    // When the server's PREFIX lists the letter as a member status: its
    // status bit, 0 for a prefix character without one.
    std::optional<std::uint32_t> ServerStatusBit(char letter) const;

    ConnectionContext& connection_;
    std::string channel_;
    ChannelView* view_ = nullptr;
    NickList users_;
    std::string topic_;
    ModeListSink* propertiesLists_ = nullptr;
    bool partOnClose_ = true;
    bool namesDone_ = true;
    // A mode button's MODE line went and no MODE or error has answered it yet.
    bool stripChangeSent_ = false;
    bool closed_ = false;
};
