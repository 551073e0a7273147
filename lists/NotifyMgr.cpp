/*
 * Keeps the watched nicks and turns them into ISON polls. A poll packs the nicks into lines,
 * passes the lines to the caller's queue, then tells the handler which nicks each line asked
 * about, so a reply can be matched to its line. Online states come back through SetOnline, which
 * updates the entry before the hook sees it.
 */
#include "lists/NotifyMgr.h"

#include "lists/NotifyHandler.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <algorithm>
#include <vector>

namespace {

// A line "ISON" + batch must stay within 512 bytes with room to spare.
constexpr std::size_t kIsonLimit = 512;
constexpr std::size_t kIsonReserve = 8;

}  // namespace

void TNotify::Load(Registry& registry, std::string_view subkey)
{
    LoadRecordValues(registry, subkey, [this](const Registry& r) { Nick = ReadTextValue(r, "Nick"); });
}

void TNotify::Save(Registry& registry, std::string_view subkey) const
{
    SaveRecordValues(registry, subkey, [this](Registry& r) { r.WriteString("Nick", Nick); });
}

void NotifyMgr::AddNick(std::string_view nick)
{
    for (std::size_t i = 0; i < Count(); ++i)
        if (EqualsNoCase(Get(i)->Nick, nick))
            return;
    Add(std::make_unique<TNotify>(nick));
}

void NotifyMgr::SetOnline(std::string_view nick, bool online)
{
    for (std::size_t i = 0; i < Count(); ++i) {
        TNotify* entry = Get(i);
        if (EqualsNoCase(entry->Nick, nick)) {
            entry->Online = online;
            if (onlineHook_)
                onlineHook_(*entry);
            return;
        }
    }
}

void NotifyMgr::SendIson(TNotifyHandler& handler, std::time_t now, std::time_t interval,
                         const QueueLine& queueLine) const
{
    if (!handler.Polling() || handler.AwaitingReplies(now))
        return;
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> lineNicks;
    std::string batch;
    std::vector<std::string> nicks;
    const auto endLine = [&] {
        lines.push_back("ISON" + batch);
        lineNicks.push_back(std::move(nicks));
        batch.clear();
        // The move above leaves nicks in an unspecified state; clearing makes it empty for the
        // next line.
        nicks.clear();
    };
    for (std::size_t i = 0; i < Count(); ++i) {
        const std::string& nick = Get(i)->Nick;
        // An empty batch takes a nick of any length. Otherwise batch and nick may reach 504 bytes;
        // the blank makes 505 and "ISON" 509, which leaves room for the line end.
        if (!batch.empty() && batch.size() + nick.size() + kIsonReserve > kIsonLimit)
            endLine();
        batch += ' ';
        batch += nick;
        nicks.push_back(nick);
    }
    if (!batch.empty())
        endLine();
    // A refused line gets no reply: only the lines before it are awaited.
    std::size_t queued = 0;
    while (queued < lines.size() && queueLine(lines[queued]))
        ++queued;
    // The nicks of refused lines are passed too, with queued marking where they begin. An interval
    // of 30 gives up at now + 60; zero or less counts as 1.
    handler.ExpectReplies(std::move(lineNicks), queued, now + 2 * std::max<std::time_t>(interval, 1));
}
