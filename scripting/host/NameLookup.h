// Host-name look-ups of script code, made aside from the engine's thread,
// so that it waits for one no longer than the running budget allows (the
// look-up itself runs on to its end alone).
#pragma once

#include <netdb.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

// getaddrinfo's form; what look-ups of names go through.
using AddressLookup = int (*)(const char* host, const char* service, const addrinfo* hints, addrinfo** result);
// Null puts getaddrinfo back.
void SetAddressLookup(AddressLookup lookup);

struct LookedUp {
    enum class Outcome { Found, Failed, BudgetEnded };
    struct Address {
        int family;
        std::string text;  // numeric
    };
    Outcome outcome = Outcome::Failed;
    int error = 0;  // getaddrinfo's, when it failed
    std::vector<Address> addresses;
};

// The addresses of the name in the resolver's order; family AF_UNSPEC or
// AF_INET, socktype SOCK_STREAM or SOCK_DGRAM.
LookedUp LookUpHost(const std::string& host, int family, int socktype);
// The name of the address (it must have one); none when it has none or
// the budget ended first.
std::optional<std::string> LookUpAddressName(const sockaddr_storage& address, socklen_t length);

// Whether the text is an address already (no look-up needed).
bool IsNumericHost(const std::string& host);
