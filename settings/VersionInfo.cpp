/*
 * Turns the build's version constants into a table of two packed words and named strings, then
 * reads them back through VersionInfo. TheVersionInfo keeps one instance for the whole run, made
 * from the table on its first call.
 */
#include "settings/VersionInfo.h"

#include "BuildInfo.h"

#include <cstdio>

static_assert(VELKO_VERSION_MAJOR < 65536 && VELKO_VERSION_MINOR < 65536 &&
                  VELKO_VERSION_RELEASE < 65536 && VELKO_VERSION_BUILD < 65536,
              "each version number must fit in 16 bits");

namespace {
constexpr const char* kDefaultTranslation = "040904E4";
}

// Each word holds two numbers of 16 bits: 2.5 packs to 0x00020005, and the shift and the mask give
// 2 and 5 back. The strings are queried in the body because QueryString reads Translations, which
// has to be filled first.
VersionInfo::VersionInfo(const VersionTable& table)
    : Major(static_cast<int>(table.fileVersionMS >> 16)),
      Minor(static_cast<int>(table.fileVersionMS & 0xFFFF)),
      Release(static_cast<int>(table.fileVersionLS >> 16)),
      Build(static_cast<int>(table.fileVersionLS & 0xFFFF)),
      Translations(table.translations)
{
    LegalNotice = QueryString(table, "LegalCopyright");
    ProductName = QueryString(table, "ProductName");
}

std::string VersionInfo::GetVersionText() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", Major, Minor);
    return text;
}

std::string VersionInfo::QueryString(const VersionTable& table, std::string_view name) const
{
    const std::string_view translation =
        Translations.empty() ? std::string_view(kDefaultTranslation) : std::string_view(Translations.front());
    // The first block of the translation decides; a name missing from it gives an empty string.
    for (const auto& [blockTranslation, strings] : table.stringBlocks) {
        if (blockTranslation != translation)
            continue;
        for (const VersionString& entry : strings)
            if (entry.name == name)
                return std::string(entry.value);
        return {};
    }
    return {};
}

const VersionTable& BuildVersionTable()
{
    static const VersionTable table{
        (VELKO_VERSION_MAJOR << 16) | VELKO_VERSION_MINOR,
        (VELKO_VERSION_RELEASE << 16) | VELKO_VERSION_BUILD,
        {kDefaultTranslation},
        {{kDefaultTranslation,
          {{"ProductName", VELKO_PRODUCT_NAME}, {"LegalCopyright", VELKO_LEGAL_NOTICE}}}},
    };
    return table;
}

const VersionInfo& TheVersionInfo()
{
    static const VersionInfo info(BuildVersionTable());
    return info;
}
