// Host-name look-ups that never block: a name to its first IPv4 address, an
// address to its name. Answers arrive from the event loop, never from inside
// the call that asked.
#pragma once

#include <QHostInfo>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// One pending look-up; 0 is none.
using HostLookupId = std::uint64_t;

enum class LookupError : int { None = 0, NotFound = 1, Other = 2 };

struct LookupResult {
    LookupError error = LookupError::None;
    std::uint32_t address = 0;  // a name's address, network order
    std::string hostName;       // an address's name
};

using LookupDone = std::function<void(HostLookupId handle, const LookupResult& result)>;

// The look-ups underneath: QHostInfo's, or a stand-in.
class HostQueries {
public:
    using Answer = std::function<void(const QHostInfo& info)>;

    virtual ~HostQueries() = default;
    // Given an address text, the name of the address is looked up. The
    // answer comes from the event loop, and not after context is gone.
    virtual int Start(const QString& name, QObject* context, Answer answer) = 0;
    virtual void Abort(int id) = 0;
};

class SystemHostQueries : public HostQueries {
public:
    int Start(const QString& name, QObject* context, Answer answer) override;
    void Abort(int id) override;
};

class HostResolver : public QObject {
public:
    // Through QHostInfo.
    HostResolver();
    // Through the given queries, which outlive the resolver.
    explicit HostResolver(HostQueries& queries);
    // Cancels every pending look-up.
    ~HostResolver() override;

    // A name that is a dotted address (inet_addr rules) is not looked up; it
    // completes with that address all the same.
    HostLookupId LookupHost(std::string_view name, LookupDone done);
    // An answer that only gives back the address text is a failure.
    HostLookupId LookupAddress(std::uint32_t address, LookupDone done);
    // The cancelled look-up never answers; an unknown handle is ignored.
    void abortHostLookup(HostLookupId handle);

private:
    struct Pending {
        int queryId = -1;  // none for an answer made here
        LookupDone done;
    };

    HostLookupId Begin(LookupDone done);
    void Finish(HostLookupId handle, const LookupResult& result);

    SystemHostQueries systemQueries_;
    HostQueries& queries_;
    std::unordered_map<HostLookupId, Pending> pending_;
    HostLookupId lastHandle_ = 0;
};
