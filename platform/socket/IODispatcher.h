// Turns readiness of watched sockets into calls on them, in the Qt event
// loop. Each watched socket has a read notifier (read and accept bits) and a
// write notifier (write and connect bits), enabled exactly while one of their
// bits is watched. Made after the application object and before any socket.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

class Socket;

// Watch bits.
inline constexpr std::uint32_t kWatchRead = 1;
inline constexpr std::uint32_t kWatchWrite = 2;
inline constexpr std::uint32_t kWatchAccept = 4;
inline constexpr std::uint32_t kWatchConnect = 8;
inline constexpr std::uint32_t kWatchAll = 15;

class IODispatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultCapacity = 1024;

    explicit IODispatcher(int capacity = kDefaultCapacity, QObject* parent = nullptr);
    // Detaches every socket still bound here: their later calls reach no dispatcher.
    ~IODispatcher() override;

    // Only for sockets bound to this dispatcher. A socket that finds the
    // table full stays unwatched, without any report.
    void Watch(Socket* socket, std::uint32_t mask);
    // The entry goes when its mask becomes 0.
    void Unwatch(Socket* socket, std::uint32_t mask);
    // One notification standing for the given watch bits: calls the socket
    // when it has an entry watching one of them (read or accept: readable,
    // write or connect: writable); otherwise nothing.
    void Dispatch(Socket* socket, std::uint32_t bits);

private:
    friend class Socket;

    struct Entry {
        Socket* socket;
        std::uint32_t mask;
        QSocketNotifier* read;
        QSocketNotifier* write;
    };
    struct Deferred {
        std::uint64_t id;
        Socket* socket;
        std::function<void()> action;
    };

    void Attach(Socket* socket);
    // Drops the socket's entry and deferred actions and forgets it.
    void Detach(Socket* socket);
    // Drops the socket's entry and deferred actions.
    void Forget(Socket* socket);
    // Runs the action from the event loop after delayMs, unless the socket is
    // forgotten first.
    void Defer(Socket* socket, int delayMs, std::function<void()> action);
    void RunDeferred(std::uint64_t id);

    Entry* Find(const Socket* socket);
    void ApplyMask(Entry& entry);
    void UpdateNotifier(QSocketNotifier*& notifier, const Entry& entry, QSocketNotifier::Type type,
                        std::uint32_t bits);
    void RemoveEntry(const Socket* socket);

    const int capacity_;
    std::vector<Entry> entries_;
    std::unordered_set<Socket*> attached_;
    std::vector<Deferred> deferred_;
    std::uint64_t nextDeferredId_ = 0;
};
