// What the CTCP handling hands DCC offers to: the transfer manager and the
// offer dialogs. Installed by the DCC side; with none installed a file
// offer stops after its checks and an offer to ask about shows nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class HostMask;
class ConnectionContext;

// What an offer dialog asks about.
enum class DccOfferKind { Chat, File };

class DccOffers {
public:
    virtual ~DccOffers() = default;

    // Addresses in network order, ports in host order. A transfer belongs
    // to a connection and a nick: RESUME and ACCEPT must match both as
    // well as the port.

    // Receives an offered file into path (inside the download folder),
    // from the start or appended to what is there.
    virtual void ReceiveFile(ConnectionContext& connection, std::string_view nick, bool resume, std::uint16_t port,
                             std::uint32_t address, std::uint64_t size, const std::string& path) = 0;
    // A send of ours on that port to that nick resumes at position; false
    // when there is no such transfer.
    virtual bool SetResumePosition(ConnectionContext& connection, std::string_view nick, std::uint16_t port,
                                   std::uint64_t position) = 0;
    // The peer accepted our resume: the receive on that port connects.
    virtual void ConnectByPort(ConnectionContext& connection, std::string_view nick, std::uint16_t port) = 0;
    // The size of a regular file; none when there is none or it cannot be read.
    virtual std::optional<std::uint64_t> FileSizeOf(const std::string& path);
    // Whether a transfer that is not over reads or writes the path.
    virtual bool HoldsPath(const std::string& path);
    // Whether a name that had to be shortened may not take the path: there
    // is a file (of any kind) or a transfer holds it; the engine adds what
    // an offer waiting in a dialog would save to.
    virtual bool PathTaken(const std::string& path);
    // Whether one more offer from the nick may be taken: to receive at once
    // without dialog, else to wait in a dialog of that kind. A refused one
    // is reported by the engine.
    virtual bool AdmitOffer(ConnectionContext& connection, std::string_view nick, std::optional<DccOfferKind> dialog);

    // The modeless offer dialogs. fileName is the safe base name.
    virtual void ShowSendOffer(ConnectionContext& connection, const HostMask& sender, std::uint64_t size,
                               std::string_view fileName, std::uint16_t port, std::uint32_t address) = 0;
    // kind 0: a DCC chat, 1: a video chat.
    virtual void ShowChatOffer(ConnectionContext& connection, const HostMask& sender, std::uint16_t port,
                               std::uint32_t address, int kind) = 0;
};

// Null removes it. An installed one outlives its installation.
void InstallDccOffers(DccOffers* offers);
// The installed one; null when there is none.
DccOffers* InstalledDccOffers();
