// Strips arbitrary bytes and checks what the results must hold.
#include "irc/FormattingCodes.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string plain = StripFormatting(text);
    // Stripping only drops bytes, so neither result may be longer than its input.
    Require(plain.size() <= text.size());
    for (char c : plain)
        Require(IsTextByte(c));

    const std::string colourless = StripColours(text);
    Require(colourless.size() <= text.size());
    Require(colourless.find_first_of("\x03\x04") == std::string::npos);

    // Removing the colours first leaves the other codes for the full strip, so both routes must
    // end at the same text. A parameter skipped by one route but not the other shows up here.
    Require(StripFormatting(colourless) == plain);
    Require(StripColours(colourless) == colourless);
    return 0;
}
