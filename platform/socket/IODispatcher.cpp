/*
 * Keeps a table of watched sockets and a list of delayed actions, both served by the Qt event
 * loop. Watch and Unwatch edit an entry's mask and ApplyMask brings its two notifiers into line; a
 * notifier that fires goes through Dispatch, which looks the socket up again before calling it.
 * Forget removes a socket from both collections, so a late signal or timer finds nothing to run.
 */
#include "platform/socket/IODispatcher.h"

#include "platform/socket/Socket.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr std::uint32_t kReadBits = kWatchRead | kWatchAccept;
constexpr std::uint32_t kWriteBits = kWatchWrite | kWatchConnect;

}  // namespace

IODispatcher::IODispatcher(int capacity, QObject* parent) : QObject(parent), capacity_(capacity)
{
}

// Clearing dispatcher_ keeps a socket that lives longer from calling Detach on a destroyed object.
IODispatcher::~IODispatcher()
{
    // The notifiers are children and go with this object.
    for (Socket* socket : attached_)
        socket->dispatcher_ = nullptr;
}

void IODispatcher::Watch(Socket* socket, std::uint32_t mask)
{
    if (!socket || socket->dispatcher_ != this || !socket->IsValid())
        return;
    Entry* entry = Find(socket);
    if (!entry) {
        // The limit applies to new entries only; a socket already in the table can still gain
        // bits.
        if (static_cast<int>(entries_.size()) >= capacity_)
            return;
        entry = &entries_.emplace_back(Entry{socket, 0, nullptr, nullptr});
    }
    entry->mask |= mask & kWatchAll;
    ApplyMask(*entry);
}

void IODispatcher::Unwatch(Socket* socket, std::uint32_t mask)
{
    Entry* entry = Find(socket);
    if (!entry)
        return;
    entry->mask &= ~mask;
    if (entry->mask == 0)
        RemoveEntry(socket);
    else
        ApplyMask(*entry);
}

void IODispatcher::Dispatch(Socket* socket, std::uint32_t bits)
{
    const Entry* entry = Find(socket);
    if (!entry)
        return;
    // Only bits still watched count: a mask of 3 (read and write) against the read bits 5 leaves
    // 1, so the socket is told it is readable.
    const std::uint32_t watched = entry->mask & bits;
    // The socket may delete itself or change the table: nothing after the call.
    if (watched & kReadBits)
        socket->OnReadable();
    else if (watched & kWriteBits)
        socket->OnWritable();
}

void IODispatcher::Attach(Socket* socket)
{
    attached_.insert(socket);
}

void IODispatcher::Detach(Socket* socket)
{
    Forget(socket);
    attached_.erase(socket);
}

void IODispatcher::Forget(Socket* socket)
{
    RemoveEntry(socket);
    std::erase_if(deferred_, [socket](const Deferred& d) { return d.socket == socket; });
}

void IODispatcher::Defer(Socket* socket, int delayMs, std::function<void()> action)
{
    // The timer carries an id, not a position, because erasing other actions shifts the vector.
    const std::uint64_t id = ++nextDeferredId_;
    deferred_.push_back(Deferred{id, socket, std::move(action)});
    QTimer::singleShot(delayMs, this, [this, id] { RunDeferred(id); });
}

void IODispatcher::RunDeferred(std::uint64_t id)
{
    const auto it = std::find_if(deferred_.begin(), deferred_.end(),
                                 [id](const Deferred& d) { return d.id == id; });
    if (it == deferred_.end())
        return;
    // Moved out and erased before the call, since the action may defer another or forget its
    // socket, and both change deferred_.
    const std::function<void()> action = std::move(it->action);
    deferred_.erase(it);
    action();
}

IODispatcher::Entry* IODispatcher::Find(const Socket* socket)
{
    // The pointer holds only until entries_ next grows or shrinks.
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [socket](const Entry& e) { return e.socket == socket; });
    return it == entries_.end() ? nullptr : &*it;
}

void IODispatcher::ApplyMask(Entry& entry)
{
    UpdateNotifier(entry.read, entry, QSocketNotifier::Read, kReadBits);
    UpdateNotifier(entry.write, entry, QSocketNotifier::Write, kWriteBits);
}

void IODispatcher::UpdateNotifier(QSocketNotifier*& notifier, const Entry& entry,
                                  QSocketNotifier::Type type, std::uint32_t bits)
{
    const bool wanted = (entry.mask & bits) != 0;
    if (!notifier) {
        if (!wanted)
            return;
        notifier = new QSocketNotifier(entry.socket->Handle(), type, this);
        // The signal handler captures the socket, not the entry, because entries move within the
        // vector.
        Socket* socket = entry.socket;
        connect(notifier, &QSocketNotifier::activated, this, [this, socket, bits] { Dispatch(socket, bits); });
    }
    notifier->setEnabled(wanted);
}

void IODispatcher::RemoveEntry(const Socket* socket)
{
    Entry* entry = Find(socket);
    if (!entry)
        return;
    // The entry may be removed from inside one of its notifiers' signals.
    for (QSocketNotifier* notifier : {entry->read, entry->write}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    *entry = entries_.back();
    // The last entry has filled the gap, so the table keeps no order.
    entries_.pop_back();
}
