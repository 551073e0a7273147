// Prints the time one 510-byte line without a link takes to scan, with the
// exact pattern and with the two-step search, each with and without the
// pattern's JIT code; then the save and load times of "Urls.ini" after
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

double MicrosecondsPerScan(const LinkScanner& scanner, const std::string& line, LinkPatternForm form, int& found)
{
    const int scans = form == LinkPatternForm::Exact && !scanner.UsesJit() ? kScans / 20 : kScans;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < scans; ++i)
        scanner.ForEachLink(line, [&](std::string_view) { ++found; }, form);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / scans;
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
    const LinkScanner jit(LinkScanner::Jit::Use);
    const LinkScanner interpreted(LinkScanner::Jit::Off);
    std::printf("ScanLine of a %zu-byte line without a link, us per line:\n", line.size());
    std::printf("  %-22s %12s %12s %8s\n", "", "exact", "two-step", "ratio");
    for (const LinkScanner* scanner : {&jit, &interpreted}) {
        const double exact = MicrosecondsPerScan(*scanner, line, LinkPatternForm::Exact, found);
        const double twoStep = MicrosecondsPerScan(*scanner, line, LinkPatternForm::TwoStep, found);
        const char* name = scanner == &interpreted ? "no JIT" : jit.UsesJit() ? "JIT" : "JIT (not available)";
        std::printf("  %-22s %12.2f %12.2f %7.1fx\n", name, exact, twoStep, exact / twoStep);
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_urlcatcher.XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "Urls.ini";
    TPrefs prefs;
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
