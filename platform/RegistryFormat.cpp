/*
 * Turns a registry tree into the store file's line text and back. A value line names no key: it
 * belongs to the last key line above it, so the writer emits a key's values right after its line
 * and the parser carries the current key along. Parsing is all or nothing: a field helper answers
 * nullopt for malformed input, and the parser then refuses the whole text instead of returning a
 * partial tree.
 */
#include "platform/RegistryFormat.h"

#include "platform/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::string_view kHeader = "velko-registry 2";
constexpr std::string_view kOldHeader = "velko-registry 1";
constexpr std::string_view kEndLine = "end";
constexpr char kHexDigits[] = "0123456789abcdef";

bool NeedsEscape(unsigned char c)
{
    return c < 0x21 || c > 0x7E || c == '%';
}

void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        // Made unsigned before the shift: where char is signed, a byte from 0x80 up would give a
        // negative index into kHexDigits.
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
}

void AppendHex(std::string& out, std::string_view data)
{
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xF];
    }
}

std::optional<std::string> Unescape(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte == '%') {
            // Both digits must lie inside the field. In "a%2" the percent sign is at 1 and 1 + 2
            // reaches the size 3, so the field is refused.
            if (i + 2 >= field.size())
                return std::nullopt;
            const int high = HexDigitValue(field[i + 1]);
            const int low = HexDigitValue(field[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else if (NeedsEscape(byte)) {
            // A raw byte the writer would have escaped, such as a tab, means the text is not in
            // this form.
            return std::nullopt;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view field)
{
    if (field.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(field.size() / 2);
    for (std::size_t i = 0; i < field.size(); i += 2) {
        const int high = HexDigitValue(field[i]);
        const int low = HexDigitValue(field[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

std::optional<std::uint32_t> FromDecimal(std::string_view field)
{
    // Ten digits are enough for 4294967295, and the largest ten-digit number fits the 64-bit sum
    // with room to spare, so the range check after the loop sees the true value.
    if (field.empty() || field.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t cut = line.find(' ');
        // Without a further space, cut is npos and substr takes the rest, so a last field is
        // pushed even when empty. "str Name " gives three fields, the third empty, which is how an
        // empty string is read back. The result has at least one field, so the caller may read
        // fields[0].
        fields.push_back(line.substr(0, cut));
        if (cut == std::string_view::npos)
            return fields;
        line.remove_prefix(cut + 1);
    }
}

void AppendValueLine(std::string& out, std::string_view name, const RegistryValue& value)
{
    switch (value.type) {
    case RegistryType::Integer:
        out += "int ";
        AppendEscaped(out, name);
        out += ' ';
        out += std::to_string(value.integer);
        break;
    case RegistryType::String:
        out += "str ";
        AppendEscaped(out, name);
        out += ' ';
        AppendEscaped(out, value.bytes);
        break;
    case RegistryType::Binary:
        out += "bin ";
        AppendEscaped(out, name);
        out += ' ';
        AppendHex(out, value.bytes);
        break;
    case RegistryType::Missing:
        // Returns before the line end is added, so a missing value leaves no blank line.
        return;
    }
    out += '\n';
}

std::optional<RegistryValue> ParseValue(std::string_view tag, std::string_view field)
{
    if (tag == "int") {
        if (const auto integer = FromDecimal(field))
            return RegistryValue::Integer(*integer);
    } else if (tag == "str") {
        if (const auto text = Unescape(field))
            return RegistryValue::String(*text);
    } else if (tag == "bin") {
        if (const auto data = FromHex(field))
            return RegistryValue::Binary(*data);
    }
    return std::nullopt;
}

}  // namespace

std::string RegistryText(const RegistryTree& tree)
{
    std::string out(kHeader);
    out += '\n';
    for (const auto& [path, values] : tree.AllKeys()) {
        // The root gets no key line. Its values are read back as the root's only when they stand
        // before the first key line, so the tree has to list the root first.
        if (!path.empty()) {
            out += "key ";
            AppendEscaped(out, path);
            out += '\n';
        }
        for (const auto& [name, value] : values)
            AppendValueLine(out, name, value);
    }
    out += kEndLine;
    out += '\n';
    return out;
}

std::optional<RegistryTree> ParseRegistryText(std::string_view text)
{
    RegistryTree tree;
    if (text.empty())
        return tree;
    std::string currentKey;
    bool headerSeen = false;
    bool needsEnd = false;
    bool ended = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!headerSeen) {
            if (line != kHeader && line != kOldHeader)
                return std::nullopt;
            headerSeen = true;
            // Only the current header demands an end line. In an older file a line "end" is not
            // special and fails below as a line of one field.
            needsEnd = line == kHeader;
            continue;
        }
        if (line.empty())
            continue;
        // After the end line blank lines may follow, but nothing else.
        if (ended)
            return std::nullopt;
        if (needsEnd && line == kEndLine) {
            ended = true;
            continue;
        }
        const std::vector<std::string_view> fields = SplitFields(line);
        if (fields[0] == "key" && fields.size() == 2) {
            const auto path = Unescape(fields[1]);
            if (!path)
                return std::nullopt;
            currentKey = tree.CreateKey(NormalKeyPath(*path));
            continue;
        }
        // A key line with a stray extra field also gets here. With three fields it passes this
        // test, and ParseValue then refuses "key" as a tag.
        if (fields.size() != 3)
            return std::nullopt;
        const auto name = Unescape(fields[1]);
        auto value = ParseValue(fields[0], fields[2]);
        if (!name || !value)
            return std::nullopt;
        tree.SetValue(currentKey, *name, std::move(*value));
    }
    // Text cut exactly between two lines has no malformed line, so the absent end line is the only
    // sign of the loss.
    if (needsEnd && !ended)
        return std::nullopt;
    return tree;
}

bool CouldBeRegistryText(std::string_view text)
{
    // Compares only as far as both texts reach, so "velko-" passes. The two headers differ in
    // their last character alone, so a shortened old header passes here too and just the complete
    // one needs the second test.
    const std::size_t shared = std::min(text.size(), kHeader.size());
    return text.substr(0, shared) == kHeader.substr(0, shared) || text.starts_with(kOldHeader);
}
