// The nicks of one connection that may take part in a video-chat exchange:
// those we sent a request to and those whose request we accepted, each for
// a while after. Kept as a child of the connection, so it goes with it.
#pragma once

#include <QObject>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class ConnectionContext;

class LumikoPeers : public QObject {
    Q_OBJECT

public:
    // Seconds an entry lasts.
    static constexpr std::int64_t kLifetime = 600;
    // Entries kept at most; the oldest go first.
    static constexpr std::size_t kMaxEntries = 64;

    // The connection's, made on first use.
    static LumikoPeers& Of(ConnectionContext& connection);

    // now: seconds on the caller's clock.
    void Invited(std::string_view nick, std::int64_t now);
    void Accepted(std::string_view nick, std::int64_t now);
    // We asked nick: its answer counts.
    bool WasInvited(std::string_view nick, std::int64_t now) const;
    // Either side of an exchange with nick: its offers count.
    bool IsPeer(std::string_view nick, std::int64_t now) const;

private:
    explicit LumikoPeers(QObject* parent) : QObject(parent) {}

    struct Entry {
        std::string nick;
        std::int64_t since;
        bool invited;  // else accepted
    };
    void Note(std::string_view nick, std::int64_t now, bool invited);
    bool Has(std::string_view nick, std::int64_t now, bool invitedOnly) const;

    std::deque<Entry> entries_;  // oldest first
};
