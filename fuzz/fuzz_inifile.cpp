// Loads arbitrary bytes as an INI file. A rewritten file must read back and
// rewrite to the same bytes, and an erased section must be gone.
#include "irc/MyIniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Text.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

const std::filesystem::path& Folder()
{
    // Never destroyed, so the exit handler can still use it.
    static const auto* folder = [] {
        // fsync is cheap on a memory file system.
        std::string pattern = std::filesystem::exists("/dev/shm") ? "/dev/shm/fuzz_inifile.XXXXXX"
                                                                  : "/tmp/fuzz_inifile.XXXXXX";
        Require(mkdtemp(pattern.data()) != nullptr);
        return new std::filesystem::path(pattern);
    }();
    static const bool cleanup = std::atexit([] { std::filesystem::remove_all(*folder); }) == 0;
    Require(cleanup);
    return *folder;
}

void Plant(const std::filesystem::path& path, std::string_view content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    Require(out.good());
}

std::string Rewrite(const std::filesystem::path& path)
{
    {
        MyIniFile ini(path);
        ini.WriteString("fuzz", "k", "v");
    }
    std::string content;
    Require(ReadWholeFile(path, content));
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = Folder() / "test.ini";
    Plant(path, std::string_view(reinterpret_cast<const char*>(data), size));

    const std::string once = Rewrite(path);
    Require(Rewrite(path) == once);

    MyIniFile ini(path);
    const std::vector<std::string> sections = ini.SectionNames();
    Require(!sections.empty());
    ini.ReadInteger(sections.front(), "k", 0);
    ini.EraseSection(sections.front());
    for (const std::string& name : ini.SectionNames())
        Require(!EqualsNoCase(name, sections.front()));
    Require(ini.ReadString("fuzz", "k", "gone") == (EqualsNoCase(sections.front(), "fuzz") ? "gone" : "v"));
    return 0;
}
