// Receive speed: 100,000 server lines from a loopback peer through the
// connection's line cutting and line handling, in lines per second.
#include "bench/SilentSink.h"
#include "platform/network/HostResolver.h"
#include "platform/socket/IODispatcher.h"
#include "platform/socket/TcpSocket.h"
#include "session/ServerConnection.h"
#include "session/ident/Identd.h"
#include "settings/Server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Shared by the generator, the sink's stop and the final check, which have to agree on the count.
constexpr int kLines = 100000;

// Quits the application at the last line.
class CountingSink : public SilentSink {
public:
    // The test is for equality, so quit is asked for once. A line arriving after that still raises
    // the count, and main then reports failure because the total differs.
    void RawLine(std::string_view) override
    {
        if (++lines == kLines)
            QCoreApplication::quit();
    }

    int lines = 0;
};

// Repeats the eight lines in turn, so each occurs 12,500 times. The CR LF endings are part of the
// text because the connection has to cut the stream into lines itself.
std::string ServerLines()
{
    const char* mix[] = {
        ":alice!~alice@host-1.example.com PRIVMSG #velko :has anyone tried the new build yet?\r\n",
        ":bob!bob@10.1.2.3 PRIVMSG #velko :yes, it works fine here\r\n",
        ":dave!d@d.example.net NOTICE velkobench :hello there\r\n",
        ":irc.example.org 372 velkobench :- a line of the message of the day, of a usual length\r\n",
        ":erin!erin@e.example.org JOIN #velko\r\n",
        ":irc.example.org 353 velkobench = #velko :@op +voice nick1 nick2 nick3 nick4 nick5 nick6\r\n",
        ":frank!f@f.example.org QUIT :Client closed connection\r\n",
        ":irc.example.org 005 velkobench CHANTYPES=# MODES=4 NETWORK=Example :are supported\r\n",
    };
    std::string bytes;
    for (int i = 0; i < kLines; ++i)
        bytes += mix[i % std::size(mix)];
    return bytes;
}

// The server end of the link. It sends everything as soon as the client is accepted, without
// waiting for a sign-on, and sets no callback for what the client sends back.
struct Peer {
    static void OnListener(Socket*, SocketEvent event, std::intptr_t value, void* user)
    {
        auto* self = static_cast<Peer*>(user);
        if (event != SocketEvent::Accepted)
            return;
        // The event's value carries the accepted socket as a pointer, and the unique_ptr takes
        // ownership of it.
        self->accepted.reset(reinterpret_cast<TcpSocket*>(value));
        self->accepted->SetDispatcher(self->dispatcher);
        self->accepted->SetCallback(nullptr, nullptr);
        // Started just before the send, so neither connecting nor building the bytes is in the
        // measured time.
        self->clock.start();
        self->accepted->Send(self->bytes.data(), static_cast<int>(self->bytes.size()));
    }

    IODispatcher* dispatcher = nullptr;
    std::string bytes;
    std::unique_ptr<TcpSocket> accepted;
    QElapsedTimer clock;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    IODispatcher dispatcher;
    TIdentd identd(dispatcher, 0);
    HostResolver resolver;
    CountingSink sink;

    Peer peer;
    peer.dispatcher = &dispatcher;
    // The text must be ready before the event loop runs, because OnListener sends it on accepting.
    peer.bytes = ServerLines();
    TcpSocket listener;
    listener.SetDispatcher(&dispatcher);
    listener.SetCallback(&Peer::OnListener, &peer);
    // Port 0 lets the system choose a free port, which LocalPort gives to the settings below.
    if (!listener.Bind(0) || !listener.Listen(1)) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }

    TServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(listener.LocalPort());
    settings.Username = "bench";
    settings.Nicks = {"velkobench"};
    ServerConnection connection(settings, dispatcher, identd, resolver, sink);
    connection.Connect();
    // Ends a stalled run after 120 seconds. The exit code 2 makes the check below fail, whereas
    // the sink's quit returns 0.
    QTimer::singleShot(120 * 1000, &app, [] { QCoreApplication::exit(2); });
    const int result = app.exec();
    if (result != 0 || sink.lines != kLines) {
        std::fprintf(stderr, "only %d of %d lines arrived\n", sink.lines, kLines);
        return 1;
    }
    // Read once the event loop has returned, so it spans the first send to the last line handled.
    // Half a second would print as 200,000 lines/s.
    const double seconds = static_cast<double>(peer.clock.nsecsElapsed()) / 1e9;
    std::printf("%d lines in %.3f s: %.0f lines/s\n", kLines, seconds, kLines / seconds);
    return 0;
}
