// The store file parser: any input either fails to parse or survives a
// write and a second parse unchanged, with every key's parent present.
#include "platform/RegistryFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto tree = ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tree)
        return 0;
    const std::string text = RegistryText(*tree);
    const auto again = ParseRegistryText(text);
    if (!again || !(*again == *tree) || RegistryText(*again) != text)
        std::abort();
    for (const auto& [path, values] : tree->AllKeys()) {
        if (path.empty())
            continue;
        const std::size_t cut = path.rfind('\\');
        const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
        const std::vector<std::string> siblings = tree->SubkeyNames(parent);
        bool listed = false;
        for (const std::string& name : siblings)
            listed = listed || name == path.substr(cut + 1);
        if (!listed)
            std::abort();
    }
    return 0;
}
