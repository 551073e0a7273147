/*
 * Entries live in two parallel vectors, keys_ and values_, in file order, and index_ maps a
 * section and key, ignoring case, to their position. Load fills them through Append, reads go
 * through Find, and changes stay in memory until the destructor renders the entries and replaces
 * the file. Code that adds, removes or moves entries has to keep both vectors the same length and
 * the index in step with them. Only changes through the write and erase methods mark the object as
 * changed, so a file that was merely read is not written back.
 */
#include "irc/MyIniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Text.h"

#include <charconv>
#include <unordered_set>

namespace {

// CR and LF would end the line early and let a value form a line of its own.
std::string BlankLineEnds(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

}  // namespace

// Keys that compare equal must hash equal, so the hash has to ignore case just as NoCasePairEqual
// does.
std::size_t MyIniFile::NoCasePairHash::operator()(const SectionAndKeyView& k) const
{
    return FoldedHash(k.first) * 31 + FoldedHash(k.second);
}

bool MyIniFile::NoCasePairEqual::operator()(const SectionAndKeyView& a, const SectionAndKeyView& b) const
{
    return EqualsNoCase(a.first, b.first) && EqualsNoCase(a.second, b.second);
}

MyIniFile::MyIniFile(std::filesystem::path fileName, bool loadNow)
    : fileName_(std::move(fileName))
{
    if (loadNow)
        Load();
}

MyIniFile::~MyIniFile()
{
    if (changed_)
        WriteFileAtomically(fileName_, Render());
}

void MyIniFile::Load()
{
    std::string content;
    // An unreadable file leaves the object empty but usable, and the first write then creates its
    // entries.
    if (!ReadWholeFile(fileName_, content))
        return;
    std::string_view rest = content;
    // Entries ahead of the first header are filed under kNoSection, the name Render also starts
    // with, so they are written back without a header.
    std::string section(kNoSection);
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        // Both CRLF and LF line ends are read; Render writes LF.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // Only the last byte goes, whatever it is.
            std::string_view name = line.substr(1);
            if (!name.empty())
                name.remove_suffix(1);
            section = name;
            continue;
        }
        // The first '=' divides the line, so "a=b=c" has the key "a" and the value "b=c". Blanks
        // around it are kept, and a line without '=' is not stored.
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos)
            Append(section, line.substr(0, eq), line.substr(eq + 1));
    }
}

const std::string* MyIniFile::Find(std::string_view section, std::string_view key) const
{
    const auto it = index_.find(SectionAndKeyView(section, key));
    // The pointer leads into values_ and is good only until an entry is added or erased.
    return it == index_.end() ? nullptr : &values_[it->second];
}

std::string MyIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    const std::string* value = Find(section, key);
    return std::string(value ? std::string_view(*value) : def);
}

int MyIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    const std::string* value = Find(section, key);
    if (!value)
        return def;
    int n = 0;
    const char* end = value->data() + value->size();
    const auto [stop, error] = std::from_chars(value->data(), end, n);
    // The number must fill the whole value: "12" is read, while "12 ", "+12", an empty value or
    // one out of range gives def.
    return error == std::errc() && stop == end ? n : def;
}

void MyIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // An existing entry keeps its place and the spelling of its key; a new one goes to the end,
    // even if its section appears earlier.
    const auto it = index_.find(SectionAndKeyView(section, key));
    if (it != index_.end())
        values_[it->second] = value;
    else
        Append(section, key, value);
    changed_ = true;
}

void MyIniFile::WriteInteger(std::string_view section, std::string_view key, int n)
{
    WriteString(section, key, std::to_string(n));
}

std::vector<std::string> MyIniFile::SectionNames() const
{
    std::vector<std::string> names;
    // The set holds views into keys_, which does not change during this call. Each name is given
    // once, in its first spelling.
    std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual> seen;
    for (const SectionAndKey& k : keys_)
        if (seen.insert(k.first).second)
            names.push_back(k.first);
    return names;
}

void MyIniFile::EraseSection(std::string_view section)
{
    std::size_t kept = 0;
    // Kept entries move down over the erased ones in a single pass, in their old order. With
    // entries 0 to 3 and entry 1 erased, 2 and 3 move to 1 and 2.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (EqualsNoCase(keys_[i].first, section))
            continue;
        // Until something is erased both positions are equal, and the test avoids moving a string
        // onto itself.
        if (kept != i) {
            keys_[kept] = std::move(keys_[i]);
            values_[kept] = std::move(values_[i]);
        }
        ++kept;
    }
    if (kept == keys_.size())
        return;
    keys_.resize(kept);
    values_.resize(kept);
    // Entries after an erased one have new positions, so the old index would lead to wrong values.
    RebuildIndex();
    changed_ = true;
}

void MyIniFile::Append(std::string_view section, std::string_view key, std::string_view value)
{
    keys_.emplace_back(section, key);
    values_.emplace_back(value);
    // try_emplace leaves an existing entry alone, so of two equal keys in a file the first is the
    // one read and changed. The second stays in the vectors and is written out again.
    index_.try_emplace(keys_.back(), keys_.size() - 1);
}

void MyIniFile::RebuildIndex()
{
    index_.clear();
    for (std::size_t i = 0; i < keys_.size(); ++i)
        index_.try_emplace(keys_[i], i);
}

std::string MyIniFile::Render() const
{
    std::string out;
    std::string current(kNoSection);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        std::string section = BlankLineEnds(keys_[i].first);
        // A header is written whenever the section differs from that of the entry before. Entries
        // in the order A, B, A give three headers, and Load files both A parts under one name
        // again.
        if (!EqualsNoCase(section, current)) {
            out += '[';
            out += section;
            out += "]\n";
            current = std::move(section);
        }
        out += BlankLineEnds(keys_[i].second);
        out += '=';
        out += BlankLineEnds(values_[i]);
        out += '\n';
    }
    return out;
}
