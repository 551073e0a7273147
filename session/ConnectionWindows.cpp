/*
 * Keeps the connection's channel and query windows, finds them by name in any letter case and has
 * the window host create new ones. The lists hold QPointers, so a window destroyed elsewhere
 * leaves a null entry: searches skip it, and the next add or remove drops it. Updates that reach
 * many windows walk a snapshot, so the lists may change meanwhile.
 */
#include "session/ServerConnection.h"

#include "platform/Text.h"
#include "session/WindowHost.h"

#include <algorithm>

namespace {

template <typename T>
void Prune(std::vector<QPointer<T>>& windows)
{
    std::erase_if(windows, [](const QPointer<T>& window) { return window.isNull(); });
}

// Copies the QPointers, not raw pointers: a window that dies while the caller walks the copy shows
// up as null there.
template <typename T>
std::vector<QPointer<T>> Alive(const std::vector<QPointer<T>>& windows)
{
    std::vector<QPointer<T>> alive;
    for (const QPointer<T>& window : windows)
        if (window)
            alive.push_back(window);
    return alive;
}

}  // namespace

ChannelTarget* ServerConnection::FindChanWin(std::string_view name) const
{
    for (const QPointer<ChannelTarget>& window : chanWindows_)
        if (window && EqualsNoCase(window->Name(), name))
            return window;
    return nullptr;
}

QueryTarget* ServerConnection::FindQueryWin(std::string_view nick, bool create, bool skipDCC)
{
    // With skipDCC a query that is a DCC chat does not count, so a second window for the same nick
    // can be created beside it.
    for (const QPointer<QueryTarget>& window : queryWindows_)
        if (window && EqualsNoCase(window->Peer(), nick) && !(skipDCC && window->IsDCC()))
            return window;
    // Null when the caller wants no new window or no host is set; callers must expect it even with
    // create.
    if (!create || !windowHost_)
        return nullptr;
    QueryTarget* window = windowHost_->CreateQuery(*this, nick);
    // The host may give no window; then nothing enters the list.
    if (window)
        AddQueryWin(window);
    return window;
}

void ServerConnection::RemoveChanWin(ChannelTarget* window)
{
    // Compares pointers only, never looking into the window, and drops dead entries in the same
    // pass.
    std::erase_if(chanWindows_, [&](const QPointer<ChannelTarget>& w) { return w.isNull() || w == window; });
}

void ServerConnection::RemoveQueryWin(QueryTarget* window)
{
    std::erase_if(queryWindows_, [&](const QPointer<QueryTarget>& w) { return w.isNull() || w == window; });
}

std::vector<QPointer<ChannelTarget>> ServerConnection::ChannelSnapshot() const
{
    return Alive(chanWindows_);
}

std::vector<QPointer<QueryTarget>> ServerConnection::QuerySnapshot() const
{
    return Alive(queryWindows_);
}

ChannelTarget* ServerConnection::CreateChanWin(std::string_view name)
{
    if (!windowHost_)
        return nullptr;
    ChannelTarget* window = windowHost_->CreateChannel(*this, name);
    if (window)
        AddChanWin(window);
    return window;
}

void ServerConnection::AddChanWin(ChannelTarget* window)
{
    // Clears dead entries so the list does not grow with each closed window; a window already
    // listed is not looked for.
    Prune(chanWindows_);
    chanWindows_.emplace_back(window);
}

void ServerConnection::AddQueryWin(QueryTarget* window)
{
    Prune(queryWindows_);
    queryWindows_.emplace_back(window);
}

void ServerConnection::UpdateUserHost(std::string_view nick, std::string_view userHost)
{
    // Tested again in the loop, because updating one window may destroy another that was alive
    // when the snapshot was taken.
    for (const QPointer<ChannelTarget>& window : ChannelSnapshot())
        if (window)
            window->SetUserHost(nick, userHost);
    for (const QPointer<QueryTarget>& window : QuerySnapshot())
        if (window)
            window->PeerHostChanged(nick, userHost);
}
