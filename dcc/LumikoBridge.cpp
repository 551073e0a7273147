/*
 * Arranges a video chat through CTCP lines and drives the library to match. A request "R" is
 * answered with "A" or "C"; after "A" the inviting side offers its session, after "C" the
 * accepting side does. The offer LUMIKO_R carries an address and port, and the other side replies
 * with LUMIKO_A and connects. LumikoPeers remembers per connection who was invited or accepted,
 * and lines from other nicks are dropped. A LumikoError thrown on the way is printed by the entry
 * points.
 */
#include "dcc/LumikoBridge.h"

#include "dcc/LumikoPeers.h"
#include "irc/HostMask.h"
#include "lists/IgnoreMgr.h"
#include "platform/Address.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/seams/DccOffers.h"
#include "settings/Prefs.h"

#include <chrono>

namespace {

void QueueCtcp(ConnectionContext& connection, std::string_view nick, std::string_view request)
{
    connection.Queue().QueueLine("PRIVMSG " + std::string(nick) + " :\x01" + std::string(request) + "\x01");
}

void PrintError(ConnectionContext& connection, const LumikoError& error)
{
    connection.Sink().PrintToCurrent({}, error.what(), EvError);
}

}  // namespace

LumikoBridge::LumikoBridge(const std::filesystem::path& library, Clock clock)
    : library_(library), clock_(std::move(clock))
{
}

// Seconds from a steady clock, so a change of the system time does not age the invitations; the
// values only make sense against each other.
std::int64_t LumikoBridge::Now() const
{
    if (clock_)
        return clock_();
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// Both callers launch the program first and ask for its port afterwards.
std::string LumikoBridge::OfferEnd(const ConnectionContext& connection) const
{
    return connection.LocalAddressText() + " " + std::to_string(library_.GetPort());
}

void LumikoBridge::SendRequest(ConnectionContext& connection, std::string_view nick)
{
    // Recorded before the request goes out, since HandleCtcp takes an answer only from an invited
    // nick.
    LumikoPeers::Of(connection).Invited(nick, Now());
    Lumiko::SendRequest(connection, nick);
}

void LumikoBridge::AcceptRequest(ConnectionContext& connection, std::string_view nick)
{
    try {
        Accept(connection, nick);
    } catch (const LumikoError& error) {
        PrintError(connection, error);
    }
}

void LumikoBridge::HandleCtcp(ConnectionContext& connection, const HostMask& sender, std::string_view args)
{
    const std::string nick = sender.GetNick();
    try {
        if (args == "R") {
            HandleRequest(connection, sender);
        } else if ((args == "A" || args == "C") && LumikoPeers::Of(connection).WasInvited(nick, Now())) {
            connection.Sink().PrintToCurrent({}, nick + " has accepted your invite on Lumiko", EvDCC);
            if (args == "A")
                OfferSession(connection, nick);
        }
    } catch (const LumikoError& error) {
        PrintError(connection, error);
    }
}

void LumikoBridge::HandleRequest(ConnectionContext& connection, const HostMask& sender)
{
    std::string text = "R";
    if (Preferences.GetIgnore().IsIgnored(sender, text, IgnoreVideoChat))
        return;
    // 0 accepts at once, 1 asks the user, and other values drop the request without an answer.
    switch (Preferences.GetOnLumikoRequest()) {
    case 0:
        Accept(connection, sender.GetNick());
        break;
    case 1:
        if (DccOffers* offers = InstalledDccOffers(); offers && offers->AdmitOffer(connection, sender.GetNick(), DccOfferKind::Chat)) {
            connection.Sink().PlaySound(SoundDCCOffer);
            // A request carries no port or address yet, hence the zeros; the 1 marks a video chat.
            offers->ShowChatOffer(connection, sender, 0, 0, 1);
        }
        break;
    default:
        break;
    }
}

void LumikoBridge::Accept(ConnectionContext& connection, std::string_view nick)
{
    LumikoPeers::Of(connection).Accepted(nick, Now());
    // Read once, so that the answer and the step after it agree: "C" tells the peer to wait for an
    // offer from this side.
    const bool inSession = library_.IsConnected();
    QueueCtcp(connection, nick, inSession ? "LUMIKO C" : "LUMIKO A");
    // The side already in a session offers it.
    if (inSession)
        OfferSession(connection, nick);
}

// The offer is queued last, so when the program is not available or does not launch, the peer
// hears nothing.
void LumikoBridge::OfferSession(ConnectionContext& connection, std::string_view nick)
{
    if (!library_.IsAvailable())
        throw LumikoError("Lumiko doesn't seem to be properly installed on this machine.");
    if (!library_.Launch(connection.Session().Nick))
        throw LumikoError("Cannot launch Lumiko!");
    QueueCtcp(connection, nick, "DCC CHAT LUMIKO_R " + OfferEnd(connection));
}

// Returns 1 only when the word is neither of the two; a dropped or failed line still counts as
// handled and gives 0.
int LumikoBridge::HandleDccChat(ConnectionContext& connection, std::string_view word, const HostMask& sender,
                                std::uint32_t address)
{
    const bool offer = EqualsNoCase(word, "LUMIKO_R");
    if (!offer && !EqualsNoCase(word, "LUMIKO_A"))
        return 1;
    const std::string nick = sender.GetNick();
    std::string text(word);
    if (Preferences.GetIgnore().IsIgnored(sender, text, IgnoreVideoChat)
        || !LumikoPeers::Of(connection).IsPeer(nick, Now()))
        return 0;
    try {
        if (offer)
            OnOffer(connection, nick, address);
        else
            OnAnswer(nick, address);
    } catch (const LumikoError& error) {
        PrintError(connection, error);
    }
    return 0;
}

void LumikoBridge::OnOffer(ConnectionContext& connection, std::string_view nick, std::uint32_t address)
{
    if (!library_.Launch(connection.Session().Nick))
        throw LumikoError("Cannot launch Lumiko!");
    // Queued before connecting, because the peer admits this side's address when the answer
    // arrives.
    QueueCtcp(connection, nick, "DCC CHAT LUMIKO_A " + OfferEnd(connection));
    library_.Connect(AddressToString(address));
    library_.Show();
}

// Does not launch the program: OfferSession did so before the offer, and if it has stopped since,
// there is no session left to admit the peer to.
void LumikoBridge::OnAnswer(std::string_view nick, std::uint32_t address)
{
    if (!library_.IsRunning())
        throw LumikoError("Lumiko has been stopped!");
    if (!library_.Invite(AddressToString(address)))
        throw LumikoError("Lumiko: cannot add " + std::string(nick) + " among the allowed clients: "
                          + (library_.IsFull() ? "you have invited too many people." : "an unexpected error occurred."));
    library_.Show();
}
