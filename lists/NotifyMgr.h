// The nicks watched for coming online, and the ISON lines that poll them.
#pragma once

#include "lists/RecordList.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

class TNotifyHandler;

class TNotify {
public:
    static constexpr std::string_view kRecordWord = "Notify";

    TNotify() = default;
    explicit TNotify(std::string_view nick) : Nick(nick) {}

    // "Nick" only: the online state is never stored.
    void Load(Registry& registry, std::string_view subkey);
    void Save(Registry& registry, std::string_view subkey) const;

    std::string Nick;
    // Set while the last report of any connection had the nick online.
    bool Online = false;
};

// Nicks compare with ASCII case folding.
class NotifyMgr : public RecordList<TNotify> {
public:
    // Told of every entry whose online state SetOnline sets (the notify
    // window's row update). Assign never copies it.
    using OnlineHook = std::function<void(const TNotify&)>;

    // Appends an entry unless one has an equal nick; saves nothing.
    void AddNick(std::string_view nick);
    // Sets the state of the first entry with an equal nick and tells the
    // hook; a nick not in the list changes nothing.
    void SetOnline(std::string_view nick, bool online);
    void SetOnlineHook(OnlineHook hook) { onlineHook_ = std::move(hook); }

    // Queues a line; false when it was refused (a full send queue).
    using QueueLine = std::function<bool(const std::string&)>;

    // Polls at `now` (seconds): queues "ISON" and the nicks, each led by a
    // blank, in lines whose part after "ISON" stays within 505 bytes (a
    // longer single nick goes alone), and tells the handler which nicks each
    // line that was queued asks about. Sends nothing before the handler's
    // connection is registered, nor while the handler still awaits replies
    // to an earlier poll, unless they have had two intervals.
    void SendIson(TNotifyHandler& handler, std::time_t now, std::time_t interval, const QueueLine& queueLine) const;

private:
    OnlineHook onlineHook_;
};
