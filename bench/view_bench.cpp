// Message view speed: rows added to a visible view (layout only, and with a
// forced repaint per row), re-laying a screen after a width change, link
// search per row in each pattern form, and peak memory.
#include "lists/LinkSearch.h"
#include "settings/ColorSet.h"
#include "windows/frame/ChildFrames.h"
#include "windows/view/IRCList.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Words, codes and a link or two, cut to length.
std::string CodedLine(int i, std::size_t length)
{
    static const char* const pieces[] = {
        "\x02" "bold\x02 ", "\x03" "4,2colour\x03 ", "plain ", "words ", "www.example.org/page ", "#velko ",
        "\x1f" "under\x1f ", "someone@example.net ", "more ", "text ", "\x16" "rev\x16 ",
    };
    std::string line;
    for (std::size_t k = static_cast<std::size_t>(i); line.size() < length; ++k)
        line += pieces[k % std::size(pieces)];
    line.resize(length);
    return line;
}

// Shows the view and lets the event loop run until its window is exposed,
// so that repaint() paints.
void ShowExposed(TIRCList& view)
{
    view.resize(800, 600);
    view.show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (view.windowHandle() && view.windowHandle()->isExposed())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!view.windowHandle()->isExposed())
        std::printf("  (the view's window is not exposed: repaint() paints nothing)\n");
}

double AddRows(int count, bool repaintEach)
{
    ColorSet colours;
    TIRCList view(nullptr, nullptr, &colours);
    ShowExposed(view);
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i)
        lines.push_back(CodedLine(i, 80));
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        view.AddRow("nick" + std::to_string(i % 17), lines[static_cast<std::size_t>(i % 64)], EvMessage);
        if (repaintEach)
            view.repaint();
    }
    view.repaint();
    return count / SecondsSince(start);
}

double RelayAfterWidthChange()
{
    ColorSet colours;
    TIRCList view(nullptr, nullptr, &colours);
    ShowExposed(view);
    for (int i = 0; i < TIRCList::kMaxRows; ++i)
        view.AddRow("nick", CodedLine(i, 400), EvMessage);
    view.repaint();
    constexpr int rounds = 50;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        view.resize(i % 2 ? 800 : 790, 600);
        view.repaint();
    }
    return SecondsSince(start) / rounds * 1e3;
}

// Words without a link, as long as asked: the common row, and the costly
// one, as the pattern's leading group tries every delimiter from every start.
std::string WordLine(std::size_t length)
{
    static const char* const words[] = {"see ", "and ", "the ", "words ", "of ", "text ", "here ", "now "};
    std::string line;
    for (std::size_t k = 0; line.size() < length; ++k)
        line += words[k % std::size(words)];
    line.resize(length);
    return line;
}

double MicrosecondsPerRow(const std::string& line, LinkPatternForm form, bool jit)
{
    int rounds = 0;
    const auto start = Clock::now();
    do {
        FindLinks(line, form, jit);
        ++rounds;
    } while (SecondsSince(start) < 0.3);
    return SecondsSince(start) / rounds * 1e6;
}

void Run()
{
    // A full repaint costs milliseconds, so the repainting run is shorter.
    constexpr int rows = 100000;
    constexpr int repaintedRows = 5000;
    std::printf("AddRow, 80-byte coded lines, visible 800x600 view:\n");
    std::printf("  coalesced paint, %6d rows:   %10.0f rows/s\n", rows, AddRows(rows, false));
    std::printf("  repaint() per row, %6d rows: %10.0f rows/s\n", repaintedRows, AddRows(repaintedRows, true));
    std::printf("Re-lay one screen of 400-byte rows after a width change: %.2f ms\n", RelayAfterWidthChange());

    std::printf("Link search in rows of words, us per row (JIT %s):\n", LinkSearchUsesJit() ? "available" : "not available");
    std::printf("  %6s %14s %14s %18s\n", "bytes", "interpreted", "JIT", "two-step JIT");
    for (const std::size_t length : {60u, 200u, 510u, 4000u}) {
        const std::string line = WordLine(length);
        std::printf("  %6zu %14.2f %14.2f %18.2f\n", length, MicrosecondsPerRow(line, LinkPatternForm::Exact, false),
                    MicrosecondsPerRow(line, LinkPatternForm::Exact, true),
                    MicrosecondsPerRow(line, LinkPatternForm::TwoStep, true));
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("Peak RSS: %ld KiB\n", usage.ru_maxrss);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseCheapChildFrames();
    QTimer::singleShot(0, [] {
        Run();
        QApplication::quit();
    });
    return QApplication::exec();
}
