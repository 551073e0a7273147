// A small INI-style file held wholly in memory. Entries keep file order and
// are written back in that order, and only when something was written.
// No Qt here: the fuzz targets compile MyIniFile.cpp directly. The date
// reads and writes are in IniDateTime.h.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class MyIniFile {
public:
    // Entries before the first section header belong to this section.
    static constexpr std::string_view kNoSection = "none";

    explicit MyIniFile(std::filesystem::path fileName, bool loadNow = true);
    // Replaces the file atomically when anything was written; a file that
    // cannot be written loses the changes silently.
    ~MyIniFile();
    MyIniFile(const MyIniFile&) = delete;
    MyIniFile& operator=(const MyIniFile&) = delete;

    // Appends the file's entries; a file that cannot be read adds nothing.
    void Load();

    // Section and key names compare ASCII-case-insensitively; the first
    // matching entry answers.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // The default unless the whole value is a decimal int.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;

    // Changes the first matching entry or appends one.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int n);

    // Each section that holds an entry, once, in the spelling and order of
    // its first entry.
    std::vector<std::string> SectionNames() const;
    void EraseSection(std::string_view section);

private:
    using SectionAndKey = std::pair<std::string, std::string>;
    using SectionAndKeyView = std::pair<std::string_view, std::string_view>;
    struct NoCasePairHash {
        using is_transparent = void;
        std::size_t operator()(const SectionAndKeyView& k) const;
        std::size_t operator()(const SectionAndKey& k) const { return (*this)(SectionAndKeyView(k)); }
    };
    struct NoCasePairEqual {
        using is_transparent = void;
        bool operator()(const SectionAndKeyView& a, const SectionAndKeyView& b) const;
    };

    const std::string* Find(std::string_view section, std::string_view key) const;
    void Append(std::string_view section, std::string_view key, std::string_view value);
    void RebuildIndex();
    std::string Render() const;

    std::filesystem::path fileName_;
    std::vector<SectionAndKey> keys_;
    std::vector<std::string> values_;  // parallel to keys_
    // Each (section, key) to its first entry in keys_.
    std::unordered_map<SectionAndKey, std::size_t, NoCasePairHash, NoCasePairEqual> index_;
    bool changed_ = false;
};
