/*
 * Turns host look-ups into callbacks by passing queries to a HostQueries and converting each
 * QHostInfo into a LookupResult. Begin parks the callback in pending_ under a fresh handle, and
 * the answer returns through Finish, which removes the entry before calling it. An abort erases
 * the entry, so an answer that still arrives finds no handle and is dropped.
 */
#include "platform/network/HostResolver.h"

#include "platform/Address.h"

#include <QHostAddress>
#include <QTimer>

#include <arpa/inet.h>

namespace {

LookupError ErrorOf(const QHostInfo& info)
{
    switch (info.error()) {
    case QHostInfo::NoError:
        return LookupError::None;
    case QHostInfo::HostNotFound:
        return LookupError::NotFound;
    default:
        return LookupError::Other;
    }
}

// The first IPv4 address; IPv6 ones may come before it.
LookupResult ForwardResult(const QHostInfo& info)
{
    LookupResult result;
    result.error = ErrorOf(info);
    if (result.error != LookupError::None)
        return result;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            result.address = htonl(address.toIPv4Address());
            return result;
        }
    }
    // A successful look-up that brought only IPv6 addresses ends here as not found.
    result.error = LookupError::NotFound;
    return result;
}

LookupResult ReverseResult(const QHostInfo& info, const std::string& addressText)
{
    LookupResult result;
    result.error = ErrorOf(info);
    if (result.error != LookupError::None)
        return result;
    // QHostInfo reports success with the address text when no name is known.
    result.hostName = info.hostName().toStdString();
    if (result.hostName.empty() || result.hostName == addressText) {
        result.hostName.clear();
        result.error = LookupError::NotFound;
    }
    return result;
}

}  // namespace

int SystemHostQueries::Start(const QString& name, QObject* context, Answer answer)
{
    return QHostInfo::lookupHost(name, context, [answer = std::move(answer)](const QHostInfo& info) { answer(info); });
}

void SystemHostQueries::Abort(int id)
{
    QHostInfo::abortHostLookup(id);
}

HostResolver::HostResolver() : queries_(systemQueries_) {}

HostResolver::HostResolver(HostQueries& queries) : queries_(queries) {}

HostResolver::~HostResolver()
{
    // An entry with queryId -1 has no query to cancel; its timer has this object as context and
    // ends with it.
    for (const auto& [handle, pending] : pending_)
        if (pending.queryId >= 0)
            queries_.Abort(pending.queryId);
}

HostLookupId HostResolver::LookupHost(std::string_view name, LookupDone done)
{
    const HostLookupId handle = Begin(std::move(done));
    std::uint32_t address = 0;
    if (ParseAddress(name, address)) {
        // The zero timer lets the caller receive the handle before done runs with it.
        QTimer::singleShot(0, this, [this, handle, address] { Finish(handle, LookupResult{LookupError::None, address, {}}); });
        return handle;
    }
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Start runs before pending_[handle] is evaluated, so it must not answer from inside the call:
    // Finish would erase the entry and this line would create it again.
    pending_[handle].queryId =
        queries_.Start(text, this, [this, handle](const QHostInfo& info) { Finish(handle, ForwardResult(info)); });
    return handle;
}

HostLookupId HostResolver::LookupAddress(std::uint32_t address, LookupDone done)
{
    const HostLookupId handle = Begin(std::move(done));
    const std::string text = AddressToString(address);
    pending_[handle].queryId = queries_.Start(QString::fromStdString(text), this, [this, handle, text](const QHostInfo& info) {
        Finish(handle, ReverseResult(info, text));
    });
    return handle;
}

void HostResolver::abortHostLookup(HostLookupId handle)
{
    const auto it = pending_.find(handle);
    if (it == pending_.end())
        return;
    if (it->second.queryId >= 0)
        queries_.Abort(it->second.queryId);
    pending_.erase(it);
}

HostLookupId HostResolver::Begin(LookupDone done)
{
    // Counting up before use makes the first handle 1, which keeps 0 free for none.
    const HostLookupId handle = ++lastHandle_;
    pending_[handle] = Pending{-1, std::move(done)};
    return handle;
}

void HostResolver::Finish(HostLookupId handle, const LookupResult& result)
{
    const auto it = pending_.find(handle);
    if (it == pending_.end())
        return;
    // The callback is moved out and its entry erased first, so done may start or abort look-ups
    // without disturbing an iterator still in use.
    const LookupDone done = std::move(it->second.done);
    pending_.erase(it);
    done(handle, result);
}
