// Loads and rewrites an INI file of 20,000 sections of four keys each and
// prints both times.
#include "irc/MyIniFile.h"

#include "platform/AtomicFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Times MyIniFile on a generated file in a temporary folder. The content is built and written
// first, outside both timings; then the constructor is timed as the load and the destruction as
// the rewrite, with one look-up and one change between them.
constexpr int kSections = 20000;

std::string MakeContent()
{
    std::string content;
    for (int i = 0; i < kSections; ++i) {
        const std::string n = std::to_string(i);
        content += "[URL" + n + "]\r\n";
        content += "Description=Link number " + n + " seen in #channel\r\n";
        content += "User=nick" + n + "\r\n";
        content += "URL=https://example.org/page/" + n + "?from=irc&id=" + n + "\r\n";
        content += "Date=2024-01-02T15:04:05\r\n";
    }
    return content;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_inifile.XXXXXX";
    // mkdtemp replaces the six X's in place, so from here on the string holds the real folder
    // name.
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / "Urls.ini";
    const std::string content = MakeContent();
    if (!WriteFileAtomically(path, content)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }

    // An optional, so that construction and destruction happen exactly where the clock is read.
    std::optional<MyIniFile> ini;
    auto start = std::chrono::steady_clock::now();
    ini.emplace(path);
    const double loadMs = MillisecondsSince(start);

    // Asks for the last section with the case of both names changed (the file has URL19999 and
    // User). The default is empty, so a miss cannot pass for nick19999.
    const bool found = ini->ReadString("url19999", "user", "") == "nick19999";
    // Changed before the clock restarts, so that the second time covers the destruction alone.
    ini->WriteString("URL0", "User", "someone else");
    start = std::chrono::steady_clock::now();
    ini.reset();
    const double rewriteMs = MillisecondsSince(start);

    std::printf("sections: %d, entries: %d, file: %zu bytes\n", kSections, kSections * 4, content.size());
    std::printf("load: %.1f ms\n", loadMs);
    std::printf("rewrite: %.1f ms\n", rewriteMs);
    std::filesystem::remove_all(folder);
    // Tested last, so a failed look-up still prints the times and removes the folder.
    if (!found) {
        std::fprintf(stderr, "look-up after load failed\n");
        return 1;
    }
    return 0;
}
