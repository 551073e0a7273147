// One connection to the test ngircd, registered and done with the WHO
// actions of its registration, with Windows (made on the rig's sink) as its
// window host. Tests run commands on it and wait for what it prints,
// records and receives.
#pragma once

#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Server.h"
#include "tests/session/ConnectionTestSupport.h"
#include "tests/session/LineTestRig.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/Ngircd.h"

#include <cstdint>
#include <string>

inline ConnectionTimings QuickTimings()
{
    ConnectionTimings timings;
    timings.throttleMs = 20;
    return timings;
}

inline WindowHost& WindowHostOf(HeadlessHost& host)
{
    return host;
}

template <typename Windows>
struct NgircdClient {
    NgircdClient(const NgircdServer& server, const char* nick, std::uint32_t flags = 0) : windows(rig.sink)
    {
        TServer settings = Settings("127.0.0.1", server.Port(), {nick});
        settings.Flags.Set(flags);
        rig.Make(settings, QuickTimings());
        rig.connection->Windows().SetHost(&WindowHostOf(windows));
        rig.connection->Connect();
        registered = rig.WaitRegistered() && WaitUntil([&] { return rig.connection->Who().Actions().empty(); });
    }

    void Run(const std::string& line, ConversationTarget* context = nullptr)
    {
        rig.connection->ExecuteCommand(context, line);
    }
    // Until a printed line shows as `shown` (see Show).
    bool WaitPrinted(const std::string& shown)
    {
        return WaitUntil([&] {
            for (const RecordingSink::Line& l : rig.sink.lines)
                if (Show(l) == shown)
                    return true;
            return false;
        });
    }
    bool WaitPrintedStarting(const std::string& start)
    {
        return WaitUntil([&] {
            for (const RecordingSink::Line& l : rig.sink.lines)
                if (Show(l).rfind(start, 0) == 0)
                    return true;
            return false;
        });
    }
    bool WaitCalled(const std::string& call)
    {
        return WaitUntil([&] { return rig.sink.Called(call); });
    }
    // Until a received line holds part.
    bool WaitRaw(const std::string& part)
    {
        return WaitUntil([&] {
            for (const std::string& l : rig.sink.raw)
                if (l.find(part) != std::string::npos)
                    return true;
            return false;
        });
    }
    void Forget()
    {
        rig.sink.lines.clear();
        rig.sink.calls.clear();
        rig.sink.raw.clear();
    }

    ConnectionRig rig;
    Windows windows;
    bool registered = false;
};
