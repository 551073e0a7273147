/*
 * Runs host look-ups through a resolver that reports by callback, and prints the question and
 * later the answer in the current window. A request starts its look-up when built and waits in
 * pending_; the answer finds it by handle, takes it out and goes to whichever connection
 * findServer_ returns for the stored server host.
 */
#include "session/commands/HostLookups.h"

#include "platform/Address.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SessionSink.h"

#include <algorithm>

DNSReq::DNSReq(HostResolver& resolver, std::string_view query, std::string_view serverHost, LookupDone done)
    : resolver_(resolver), Query(query), ServerHost(serverHost)
{
    IsAddress = ParseAddress(Query, Address);
    Handle = IsAddress ? resolver_.LookupAddress(Address, std::move(done))
                       : resolver_.LookupHost(Query, std::move(done));
}

DNSReq::~DNSReq()
{
    if (Handle)
        resolver_.abortHostLookup(Handle);
}

std::string DNSReq::ResultText() const
{
    return IsAddress ? Result.hostName : AddressToString(Result.address);
}

HostLookups::HostLookups(HostResolver& resolver, FindServer findServer)
    : resolver_(resolver), findServer_(std::move(findServer))
{
}

HostLookups::~HostLookups() = default;

void HostLookups::LookupHost(std::string_view text, ConnectionContext& connection)
{
    connection.Sink().PrintToCurrent(Label("DNS"), "Looking up " + std::string(text), EvLocal);
    pending_.push_back(std::make_unique<DNSReq>(
        resolver_, text, connection.Session().ServerHost,
        [this](HostLookupId handle, const LookupResult& result) { LookupDone(handle, result); }));
}

void HostLookups::LookupDone(HostLookupId handle, const LookupResult& result)
{
    // Zero stands for no look-up, so a zero handle matches nothing, not even a request whose own
    // handle is zero.
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [handle](const auto& request) { return handle && request->GetHandle() == handle; });
    if (it == pending_.end())
        return;
    const std::unique_ptr<DNSReq> request = std::move(*it);
    pending_.erase(it);
    // A finished look-up has nothing to cancel; with the handle left set, the destructor would
    // abort it.
    request->ClearHandle();
    request->SetResult(result);
    ConnectionContext* connection = findServer_ ? findServer_(request->GetServerHost()) : nullptr;
    if (!connection)
        return;
    const std::string text = result.error == LookupError::None
                                 ? "Resolved " + request->GetQuery() + " to " + request->ResultText()
                                 : "Cannot resolve " + request->GetQuery();
    connection->Sink().PrintToCurrent(Label("DNS"), text, EvLocal);
}
