// A private conversation with one peer on one connection, and the DCC chat
// with that peer (DccChat). Widget-free: a query window owns and views it
// through a QueryView.
//
// Never deleted inside one of its own calls: owners use deleteLater.
#pragma once

#include "session/channel/ChannelData.h"
#include "session/query/DccChat.h"
#include "session/targets/QueryTarget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QueryView;
class ConnectionContext;

struct QueryTimings {
    int chatListenMs = 120 * 1000;  // an offered chat waits this long for the peer
};

class QuerySession : public QueryTarget, private DccChatOwner {
    Q_OBJECT

public:
    static constexpr std::size_t kSayPiece = 500;
    static constexpr std::size_t kActionLimit = 502;

    QuerySession(ConnectionContext& connection, std::string_view nick, QueryTimings timings = {});
    ~QuerySession() override;

    // Null detaches the view; it must outlive its attachment.
    void SetView(QueryView* view) { view_ = view; }
    ConnectionContext& Connection() const { return connection_; }

    // What the connection calls.
    std::string Peer() const override { return peer_.Nick; }
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                    bool noSound) override;
    void NickChanged(std::string_view oldNick, std::string_view newNick) override;
    void PeerHostChanged(std::string_view nick, std::string_view userHost) override;
    // A chat socket exists (offered, connecting or chatting).
    bool IsDCC() const override { return chat_.HasSocket(); }
    void BringToFront() override;
    void OfferDccChat() override;
    void ConnectDccChat(std::uint32_t address, std::uint16_t port) override;
    void ClearView() override;

    const TUser& GetPeer() const { return peer_; }
    DccChatState ChatState() const { return chat_.State(); }
    // A chat connection is established: typing goes over it.
    bool InDccMode() const { return chat_.IsUp(); }
    // The listening port of an offered chat; 0 otherwise.
    std::uint16_t OfferedPort() const { return chat_.OfferedPort(); }

    // What the window calls.
    // Typed text: SE_INPUT, then Say.
    void InputText(std::string_view text);
    // A typed command without its "/": SE_INPUT with the "/"; in a chat
    // "ME " and a text is an action over it, everything else goes to the
    // interpreter.
    void InputCommand(std::string_view text);
    // Over the chat in DCC mode, else to the server; shown in rows of at
    // most 500 bytes.
    void Say(std::string_view text);
    // The "DCC Chat" button: offers a chat, or closes the one there is.
    void DccChatClick();
    // The window is closing: SE_CLOSE, out of the connection's list, the
    // chat closed. Once only.
    void WindowClosing();
    // Closes the window from the event loop, not inside the caller. Without
    // a view the session closes and frees itself then.
    void RequestClose();

private:
    // The chat's reports.
    std::string ChatPeer() const override { return peer_.Nick; }
    void ChatNotice(std::string_view text, TIRCEvent kind) override { Notice(text, kind); }
    void ChatButton(bool down) override;
    // Shows the lines, stopping when the window goes.
    void ChatLinesReceived(const std::vector<DccChatLine>& lines) override;
    // Shown without nick, noFilter and noSound.
    void Notice(std::string_view text, TIRCEvent kind);

    ConnectionContext& connection_;
    TUser peer_;
    QueryView* view_ = nullptr;
    DccChat chat_;
    bool closed_ = false;
};
