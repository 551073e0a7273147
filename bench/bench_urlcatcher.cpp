// Prints the time the catcher's pattern takes to search one 510-byte line
// without a link, in its exact form and as the two-step search, each with
// and without the pattern's JIT code; the time the catcher's scan takes for
// that line, which it need not search, and for a netsplit's quit line;
// then the save and load times of "Urls.ini" after
// 20,000 records were added (the catcher keeps the newest 5,000), with
// distinct and with shared address endings.
#include "lists/LinkScanner.h"
#include "lists/URLCatcher.h"
#include "settings/Prefs.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kScans = 20000;
// More than the catcher keeps: the file holds its newest kMaxRecords.
constexpr int kRecords = 20000;
constexpr std::size_t kLineLength = 510;

// Chat text with the punctuation links are made of, but no link.
std::string LineWithoutLink()
{
    const std::string words = "so: the build at www and ftp was fine, mail me @ noon. (see [notes]) <ok> ";
    std::string line;
    while (line.size() < kLineLength)
        line += words;
    line.resize(kLineLength);
    return line;
}

double MicrosecondsPerSearch(const LinkSearch& search, const std::string& line, LinkPatternForm form, bool jit,
                             int& found)
{
    const int scans = form == LinkPatternForm::Exact && !(jit && search.UsesJit()) ? kScans / 20 : kScans;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < scans; ++i)
        found += static_cast<int>(search.Find(line, form, jit).links.size());
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / scans;
}

double MicrosecondsPerScan(const LinkScanner& scanner, const std::string& line, int& found)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kScans; ++i)
        scanner.ForEachLink(line, [&](std::string_view) { ++found; });
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / kScans;
}

// What a channel window shows of a netsplit's QUIT.
constexpr std::string_view kQuitLine = "u29750 (u@u29750.example.org) has quit #chan3 (irc.example.org split.example.org)";

double MicrosecondsPerQuitLine(TURLCatcher& catcher)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kScans; ++i)
        catcher.ScanStripped("-", kQuitLine);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / kScans;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string line = LineWithoutLink();
    int found = 0;
    const LinkSearch search(kCatcherLinkPattern);
    std::printf("The catcher's pattern on a %zu-byte line without a link, us per line:\n", line.size());
    std::printf("  %-22s %12s %12s %8s\n", "", "exact", "two-step", "ratio");
    for (const bool jit : {true, false}) {
        const double exact = MicrosecondsPerSearch(search, line, LinkPatternForm::Exact, jit, found);
        const double twoStep = MicrosecondsPerSearch(search, line, LinkPatternForm::TwoStep, jit, found);
        const char* name = !jit ? "no JIT" : search.UsesJit() ? "JIT" : "JIT (not available)";
        std::printf("  %-22s %12.2f %12.2f %7.1fx\n", name, exact, twoStep, exact / twoStep);
    }
    const LinkScanner scanner;
    std::printf("the catcher's scan of that line: %.2f us\n", MicrosecondsPerScan(scanner, line, found));

    TPrefs prefs;
    {
        TURLCatcher catcher(prefs);
        const double us = MicrosecondsPerQuitLine(catcher);
        std::printf("the catcher's scan of a netsplit's quit line (%zu bytes, %zu link caught): %.2f us per line\n",
                    kQuitLine.size(), catcher.Count(), us);
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_urlcatcher.XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "Urls.ini";
    bool allLoaded = true;
    // The duplicate index hashes little more than a key's last six bytes,
    // so addresses that share their ending share one chain.
    for (const bool sharedEnding : {false, true}) {
        TURLCatcher catcher(prefs);
        for (int i = 0; i < kRecords; ++i) {
            const std::string n = std::to_string(i);
            const std::string address = sharedEnding ? "https://example.org/page/" + n + "/index.html"
                                                     : "https://example.org/index.html?page=" + n;
            catcher.Add(std::make_unique<TURL>("nick" + n, address, catcher.Now()));
        }
        auto start = std::chrono::steady_clock::now();
        catcher.Save(file);
        const double saveMs = MillisecondsSince(start);

        TURLCatcher loaded(prefs);
        start = std::chrono::steady_clock::now();
        loaded.Load(file);
        const double loadMs = MillisecondsSince(start);
        allLoaded = allLoaded && loaded.Count() == catcher.Count();

        std::printf("Urls.ini of %zu records, %d added (%ju bytes), addresses %s:\n", catcher.Count(), kRecords,
                    static_cast<std::uintmax_t>(std::filesystem::file_size(file)),
                    sharedEnding ? "all ending in \"/index.html\"" : "with distinct endings");
        std::printf("  save: %.1f ms\n", saveMs);
        std::printf("  load: %.1f ms\n", loadMs);
    }
    std::filesystem::remove_all(folder);
    if (found != 0 || !allLoaded) {
        std::fprintf(stderr, "unexpected: %d links found, or records lost on loading\n", found);
        return 1;
    }
    return 0;
}
