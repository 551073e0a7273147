#include "scripting/host/NameLookup.h"

#include "scripting/host/BudgetWait.h"

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

std::atomic<AddressLookup> installed{nullptr};

struct Found {
    std::mutex mutex;
    LookedUp result;
    std::optional<std::string> name;
};

std::string NumericText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = address->sa_family == AF_INET6
        ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr)
        : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    return inet_ntop(address->sa_family, raw, text, sizeof text) ? text : "";
}

}  // namespace

void SetAddressLookup(AddressLookup lookup)
{
    installed.store(lookup);
}

LookedUp LookUpHost(const std::string& host, int family, int socktype)
{
    auto found = std::make_shared<Found>();
    const AddressLookup lookup = installed.load() ? installed.load() : getaddrinfo;
    const bool done = RunAsideWithinBudget([found, host, family, socktype, lookup] {
        addrinfo hints{};
        hints.ai_family = family;
        hints.ai_socktype = socktype;
        addrinfo* list = nullptr;
        LookedUp result;
        result.error = lookup(host.c_str(), nullptr, &hints, &list);
        result.outcome = result.error == 0 ? LookedUp::Outcome::Found : LookedUp::Outcome::Failed;
        for (const addrinfo* entry = result.error == 0 ? list : nullptr; entry; entry = entry->ai_next)
            if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6)
                result.addresses.push_back({entry->ai_family, NumericText(entry->ai_addr)});
        if (list)
            freeaddrinfo(list);
        if (result.outcome == LookedUp::Outcome::Found && result.addresses.empty())
            result.outcome = LookedUp::Outcome::Failed;
        const std::lock_guard lock(found->mutex);
        found->result = std::move(result);
    });
    if (!done)
        return {LookedUp::Outcome::BudgetEnded, 0, {}};
    const std::lock_guard lock(found->mutex);
    return std::move(found->result);
}

std::optional<std::string> LookUpAddressName(const sockaddr_storage& address, socklen_t length)
{
    auto found = std::make_shared<Found>();
    const bool done = RunAsideWithinBudget([found, address, length] {
        char name[NI_MAXHOST] = {};
        const bool named = getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, name, sizeof name,
                                       nullptr, 0, NI_NAMEREQD) == 0;
        const std::lock_guard lock(found->mutex);
        if (named)
            found->name = name;
    });
    if (!done)
        return std::nullopt;
    const std::lock_guard lock(found->mutex);
    return found->name;
}

bool IsNumericHost(const std::string& host)
{
    unsigned char bytes[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}
