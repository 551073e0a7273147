// The /DNS look-ups: a name to its address, or a dotted address to its name,
// printed in the asking connection's current window when the answer comes.
#pragma once

#include "platform/network/HostResolver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ConnectionContext;

// One pending look-up. The asking connection is found again by its server
// host when the answer arrives, so a closed one simply gets nothing.
class DNSReq {
public:
    // Starts the look-up at once.
    DNSReq(HostResolver& resolver, std::string_view query, std::string_view serverHost, LookupDone done);
    // Cancels the look-up while its handle is still set.
    ~DNSReq();
    DNSReq(const DNSReq&) = delete;
    DNSReq& operator=(const DNSReq&) = delete;

    // The answer in words: the name for an address, the dotted address for a name.
    std::string ResultText() const;

    HostLookupId GetHandle() const { return Handle; }
    const std::string& GetServerHost() const { return ServerHost; }
    const std::string& GetQuery() const { return Query; }
    void ClearHandle() { Handle = 0; }
    void SetResult(const LookupResult& result) { Result = result; }

private:
    HostResolver& resolver_;
    std::string Query;
    std::string ServerHost;
    HostLookupId Handle = 0;
    LookupResult Result;
    bool IsAddress = false;
    std::uint32_t Address = 0;  // network order
};

class HostLookups {
public:
    // The connection whose server host equals the text, ASCII case folded; null when none.
    using FindServer = std::function<ConnectionContext*(std::string_view serverHost)>;

    HostLookups(HostResolver& resolver, FindServer findServer);
    // Cancels what is still pending.
    ~HostLookups();
    HostLookups(const HostLookups&) = delete;
    HostLookups& operator=(const HostLookups&) = delete;

    void LookupHost(std::string_view text, ConnectionContext& connection);
    void LookupDone(HostLookupId handle, const LookupResult& result);

    std::size_t PendingCount() const { return pending_.size(); }

private:
    HostResolver& resolver_;
    FindServer findServer_;
    std::vector<std::unique_ptr<DNSReq>> pending_;
};
