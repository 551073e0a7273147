// The program's own version, product name and legal notice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One named string of a version table.
struct VersionString {
    std::string_view name;
    std::string_view value;
};

// What a build records about itself: the four numbers, its translations
// and its named strings.
struct VersionTable {
    unsigned fileVersionMS = 0;  // Major << 16 | Minor
    unsigned fileVersionLS = 0;  // Release << 16 | Build
    std::vector<std::string> translations;
    std::vector<std::pair<std::string, std::vector<VersionString>>> stringBlocks;  // by translation
};

class VersionInfo {
public:
    VersionInfo() = default;  // no version table: 0.0.0.0, empty texts
    explicit VersionInfo(const VersionTable& table);

    int GetMajor() const { return Major; }
    int GetMinor() const { return Minor; }
    int GetRelease() const { return Release; }
    int GetBuild() const { return Build; }
    std::string GetVersionText() const;  // "Major.Minor"
    std::string GetProductName() const { return ProductName; }
    std::string GetLegalNotice() const { return LegalNotice; }

    // The named string of the first translation ("040904E4" when there is none).
    std::string QueryString(const VersionTable& table, std::string_view name) const;

private:
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
    std::string LegalNotice;
    std::string ProductName;
    std::vector<std::string> Translations;
};

// The build's own table.
const VersionTable& BuildVersionTable();
// The one instance for the whole run, made on first use.
const VersionInfo& TheVersionInfo();
