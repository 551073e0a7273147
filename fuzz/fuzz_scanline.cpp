// Scans arbitrary bytes for links and checks what every link found must hold.
#include "irc/FormattingCodes.h"
#include "irc/LinkText.h"
#include "lists/LinkScanner.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// A link starts as a scheme word, "www.", "ftp." or the user part of an
// e-mail address does.
bool CanStartLink(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LinkScanner scanner;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string stripped = StripFormatting(text);

    std::size_t position = 0;
    std::size_t links = 0;
    scanner.ForEachLink(text, [&](std::string_view link) {
        Require(!link.empty());
        Require(CanStartLink(link.front()));
        for (char c : link)
            Require(IsTextByte(c));
        // In order, each from the text left after the one before.
        const std::size_t found = stripped.find(link, position);
        Require(found != std::string::npos);
        position = found + link.size();
        Require(++links <= stripped.size());

        const LinkText made = MakeLinkText(link);
        Require(made.text.size() <= link.size());
        const std::string address = LinkUrl(made);
        Require(address.size() >= made.text.size());
    });
    return 0;
}
