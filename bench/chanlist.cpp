// Channel-list speed: 100,000 entries through AddEntry and EndList into a
// shown channel-list window (offscreen), then a refilter by users and by
// name, and a re-sort by each column in both directions. Prints the
// milliseconds of each step.
#include "bench/BenchFrame.h"
#include "bench/ResidentMemory.h"
#include "windows/conversation/ChanListWin.h"
#include "windows/frame/ChildFrames.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int kEntries = 100000;

using Clock = std::chrono::steady_clock;

// Runs the step and then draws the list, with a clock for each, so a step that leaves work to the
// next paint shows it in the second figure. grab renders at once, which matters because no event
// loop runs here.
void Step(const char* name, TChanListWin& list, const std::function<void()>& step)
{
    const Clock::time_point start = Clock::now();
    step();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const Clock::time_point drawStart = Clock::now();
    list.List()->viewport()->grab();
    const double drawMs = std::chrono::duration<double, std::milli>(Clock::now() - drawStart).count();
    std::printf("%-34s %9.2f ms   %6d rows shown, drawn in %6.2f ms\n", name, ms, list.Model().rowCount(), drawMs);
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is made, which picks its platform then. A platform
    // chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseCheapChildFrames();

    NoLookups lookups;
    TMainWin frame(BenchFrameSetup(lookups));
    frame.show();
    TServerWin* server = OpenBenchServer(frame);
    // The cast is unchecked, so the server's channel-list window has to be a TChanListWin.
    auto& list = static_cast<TChanListWin&>(*server->ChannelListWindow());
    list.resize(800, 600);

    const double before = ResidentMiB();
    // 7919 shares no factor with 100,000, so each channel number comes up once but out of order: 1
    // gives 7919, 13 gives 2947. The product stays within int at this count; a much larger
    // kEntries would overflow it. The topic literal is split after \x03 because the 4 would
    // otherwise be read as part of the hex escape.
    Step("BeginList, AddEntry x 100000", list, [&] {
        list.BeginList();
        for (int i = 0; i < kEntries; ++i)
            list.AddEntry("#channel" + std::to_string(i * 7919 % kEntries), i % 500,
                          "\x02Topic\x02 number " + std::to_string(i) + " about \x03" "4things\x03 and more");
    });
    Step("EndList", list, [&] { list.EndList(); });
    std::printf("resident memory %.1f MiB before the listing, %.1f MiB after it\n", before, ResidentMiB());

    // User counts run from 0 to 499 evenly, so 80,000 entries have 100 or more.
    Step("Filter: 100 users or more", list, [&] {
        list.MinUsers()->setValue(100);
        list.FilterClick();
    });
    // The user limit goes back to 0 so that the name alone decides. The names are in lower case,
    // and 11,111 of them begin with "#channel9".
    Step("Filter: name holds \"CHANNEL9\"", list, [&] {
        list.MinUsers()->setValue(0);
        list.ChanName()->setText(QStringLiteral("CHANNEL9"));
        list.FilterClick();
    });
    // Clears the last filter so that the sorts below work on the full list.
    Step("Filter: none", list, [&] {
        list.ChanName()->clear();
        list.FilterClick();
    });
    const char* const names[] = {"channel", "users", "topic"};
    // The column constants also index names, so its order has to follow their values.
    for (const int column : {ColumnChannel, ColumnUsers, ColumnTopic}) {
        for (int click = 0; click < 2; ++click) {
            // If the list is already sorted by this column, the first click would not give the
            // ascending order its label states. Another column is clicked first, outside the
            // timing.
            if (list.SortColumn() == column && click == 0)
                list.ListColumnClick(column == ColumnChannel ? ColumnUsers : ColumnChannel);
            const std::string name = std::string("Sort by ") + names[column] + (click == 0 ? " ascending" : " descending");
            Step(name.c_str(), list, [&] { list.ListColumnClick(column); });
        }
    }
    return 0;
}
