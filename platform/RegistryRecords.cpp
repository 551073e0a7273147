/*
 * Reads, writes, compares and merges record lists kept in a RegistryTree. For a merge, each record
 * of the three lists becomes a canonical text and that text a number, so that the diffs compare
 * plain integers. Each side is then diffed against base into hunks, and hunks of the two sides
 * that touch are gathered into groups. The merged list is built front to back: base records
 * between the groups, and inside a group one side's version or, for two insertions, both. Numbers
 * and records share their positions, so a hunk indexes either.
 */
#include "platform/RegistryRecords.h"

#include "platform/Secrets.h"

#include <algorithm>
#include <map>
#include <span>

namespace {

using Ids = std::vector<int>;

// base[from, to) became side[sideFrom, sideTo).
struct Hunk {
    // Positions count from the start of the whole lists, not of the trimmed middle. A pure
    // deletion has sideFrom == sideTo.
    std::size_t from, to, sideFrom, sideTo;
    bool Inserts() const { return from == to; }
};

// The longest common subsequence is searched within this many cells; a
// larger middle counts as one replaced stretch.
constexpr std::size_t kMaxDiffCells = std::size_t(1) << 21;

// The length in front keeps joined texts apart: "a" then "bc" gives "1:a2:bc", "ab" then "c" gives
// "2:ab1:c".
void AppendSized(std::string& out, std::string_view text)
{
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

// A record as one text, alike exactly when the records read back alike.
std::string Canonical(const StoredRecord& record)
{
    std::string out;
    for (const auto& [name, value] : record) {
        // Names that differ only in case are the same name to the tree, so they must give the same
        // text.
        AppendSized(out, AsciiLower(name));
        switch (value.type) {
        case RegistryType::Integer:
            // A number has no length in front, so the semicolon marks where it ends.
            out += 'i' + std::to_string(value.integer) + ';';
            break;
        case RegistryType::String:
            out += 't';
            AppendSized(out, value.bytes);
            break;
        case RegistryType::Binary:
            // Sealing takes a fresh nonce each time, so one secret sealed twice has different
            // bytes. The plain text is what can be compared; a blob that does not open falls back
            // to its raw bytes under another letter.
            if (const std::optional<std::string> plain = Unseal(value.bytes)) {
                out += 's';
                AppendSized(out, *plain);
            } else {
                out += 'b';
                AppendSized(out, value.bytes);
            }
            break;
        case RegistryType::Missing:
            out += 'm';
            break;
        }
    }
    return out;
}

// The records of all three lists by number, one number per distinct record.
struct Numbered {
    Ids base, mine, theirs;
};

Numbered Number(const StoredRecords& base, const StoredRecords& mine, const StoredRecords& theirs)
{
    std::map<std::string, int> numbers;
    // All three lists share one map, and emplace leaves a text already there with its first
    // number. Base {A, B} and mine {A, C} become {0, 1} and {0, 2}.
    const auto number = [&numbers](const StoredRecords& records) {
        Ids ids;
        ids.reserve(records.size());
        for (const StoredRecord& record : records)
            ids.push_back(numbers.emplace(Canonical(record), static_cast<int>(numbers.size())).first->second);
        return ids;
    };
    Numbered numbered;
    numbered.base = number(base);
    numbered.mine = number(mine);
    numbered.theirs = number(theirs);
    return numbered;
}

// The stretches where side differs from base, in order, each separated from
// the next by at least one record both keep.
std::vector<Hunk> Hunks(const Ids& base, const Ids& side)
{
    std::size_t head = 0;
    while (head < base.size() && head < side.size() && base[head] == side[head])
        ++head;
    // The tail may only use what the head left over, or one record would count twice. For base {A}
    // and side {A, A} the head is 1 and the tail 0, which gives an insertion at 1.
    std::size_t tail = 0;
    while (tail < base.size() - head && tail < side.size() - head
           && base[base.size() - 1 - tail] == side[side.size() - 1 - tail])
        ++tail;
    const std::size_t n = base.size() - head - tail;
    const std::size_t m = side.size() - head - tail;
    std::vector<Hunk> hunks;
    if (n == 0 && m == 0)
        return hunks;
    // With one middle empty this is a plain insertion or deletion and needs no table. The size
    // limit lets through middles of 1447 records each (1448 * 1448 = 2096704 cells) but not of
    // 1448.
    if (n == 0 || m == 0 || (n + 1) * (m + 1) > kMaxDiffCells) {
        hunks.push_back({head, head + n, head, head + m});
        return hunks;
    }
    // common[i][j]: the longest common subsequence of the middles from i and j on.
    std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
    const auto at = [&common, m](std::size_t i, std::size_t j) -> std::uint32_t& { return common[i * (m + 1) + j]; };
    // Filled from the end because each cell needs its neighbours at i + 1 and j + 1; the extra
    // last row and column stay 0.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = base[head + i] == side[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    std::optional<Hunk> open;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && base[head + i] == side[head + j]) {
            if (open)
                hunks.push_back(*open);
            open.reset();
            ++i;
            ++j;
            continue;
        }
        // A new hunk starts empty on both sides and grows one record per round until the next
        // match closes it.
        if (!open)
            open = Hunk{head + i, head + i, head + j, head + j};
        // Steps to where more common records remain, on a tie past the side's record. Base {A, B,
        // C} against {A, X, C} first sets sideTo to 2, then to to 2: base[1, 2) became side[1, 2).
        // The tests for the ends come first, so the table is not read past its edge.
        if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j)))
            open->sideTo = head + ++j;
        else
            open->to = head + ++i;
    }
    if (open)
        hunks.push_back(*open);
    return hunks;
}

// Whether a hunk touches the stretch [from, to) of base that a group covers.
bool Touches(const Hunk& hunk, std::size_t from, std::size_t to)
{
    if (from == to)
        return hunk.Inserts() ? hunk.from == from : hunk.from < from && from < hunk.to;
    // Strictly inside only: for the group [2, 4) an insertion at 3 touches, while one at 2 or 4
    // stays a change of its own. Likewise a replaced stretch starting at 4 does not touch.
    if (hunk.Inserts())
        return from < hunk.from && hunk.from < to;
    return hunk.from < to && from < hunk.to;
}

// Walks both hunk lists in base order and appends to merged_. It holds references, so the three
// lists must outlive it, and Run moves the result out, so an object serves one run.
class Merger {
public:
    Merger(const StoredRecords& base, const StoredRecords& mine, const StoredRecords& theirs)
        : base_(base), mine_(mine), theirs_(theirs), ids_(Number(base, mine, theirs))
    {
    }

    // With base {A, B, C, D}, mine {A, X, C, D} and theirs {A, B, C, Y}, the hunks [1, 2) and [3,
    // 4) form two groups and the result is {A, X, C, Y}. Had theirs changed B to Z instead, both
    // hunks would share one group and X would stand.
    StoredRecords Run()
    {
        const std::vector<Hunk> ownHunks = Hunks(ids_.base, ids_.mine);
        const std::vector<Hunk> otherHunks = Hunks(ids_.base, ids_.theirs);
        std::size_t own = 0;
        std::size_t other = 0;
        while (own < ownHunks.size() || other < otherHunks.size()) {
            // A group starts at the first hunk; at one place an insertion
            // comes before a stretch replaced there.
            const auto before = [](const Hunk& a, const Hunk& b) {
                return a.from < b.from || (a.from == b.from && a.Inserts());
            };
            // The end of the other list is tested first, so neither list is read past its end.
            const bool ownFirst = other == otherHunks.size()
                || (own < ownHunks.size() && !before(otherHunks[other], ownHunks[own]));
            const Hunk& first = ownFirst ? ownHunks[own] : otherHunks[other];
            const std::size_t from = first.from;
            std::size_t to = first.to;
            const std::size_t ownStart = own;
            const std::size_t otherStart = other;
            // The first hunk touches its own stretch, so these loops take it in and the outer loop
            // always advances. Each hunk taken may widen the stretch until it reaches one of the
            // other side, hence the repeat until neither list adds any.
            for (bool grew = true; grew;) {
                grew = false;
                for (; own < ownHunks.size() && Touches(ownHunks[own], from, to); ++own, grew = true)
                    to = std::max(to, ownHunks[own].to);
                for (; other < otherHunks.size() && Touches(otherHunks[other], from, to); ++other, grew = true)
                    to = std::max(to, otherHunks[other].to);
            }
            KeepBase(from);
            const std::span<const Hunk> ownGroup(ownHunks.data() + ownStart, own - ownStart);
            const std::span<const Hunk> otherGroup(otherHunks.data() + otherStart, other - otherStart);
            if (ownGroup.empty()) {
                Take(theirs_, otherGroup, from, to);
            } else if (otherGroup.empty() || from != to) {
                // Either only this side changed the stretch, or both did and mine wins it whole.
                Take(mine_, ownGroup, from, to);
            } else {
                // An empty stretch holds at most one insertion from each side, since hunks of one
                // side have a kept record between them; front() is therefore the whole group.
                TakeBothInsertions(ownGroup.front(), otherGroup.front());
            }
            // Skips the base records the group covered, so that KeepBase does not bring them back.
            kept_ = to;
        }
        KeepBase(base_.size());
        return std::move(merged_);
    }

private:
    void KeepBase(std::size_t to)
    {
        for (; kept_ < to; ++kept_)
            merged_.push_back(base_[kept_]);
    }

    // side's version of base[from, to).
    void Take(const StoredRecords& side, std::span<const Hunk> hunks, std::size_t from, std::size_t to)
    {
        // The group can be wider than this side's hunks. If mine changed [1, 2) and the group is
        // [1, 3), base[2] is appended as mine left it.
        std::size_t at = from;
        for (const Hunk& hunk : hunks) {
            merged_.insert(merged_.end(), base_.begin() + static_cast<std::ptrdiff_t>(at),
                           base_.begin() + static_cast<std::ptrdiff_t>(hunk.from));
            merged_.insert(merged_.end(), side.begin() + static_cast<std::ptrdiff_t>(hunk.sideFrom),
                           side.begin() + static_cast<std::ptrdiff_t>(hunk.sideTo));
            at = hunk.to;
        }
        merged_.insert(merged_.end(), base_.begin() + static_cast<std::ptrdiff_t>(at),
                       base_.begin() + static_cast<std::ptrdiff_t>(to));
    }

    // Theirs first, then those of mine they did not add too.
    void TakeBothInsertions(const Hunk& ownHunk, const Hunk& otherHunk)
    {
        // Each match is erased once used, so repeats count: theirs {X, Y} and mine {Y, Y, Z} give
        // X, Y, Y, Z.
        std::vector<int> added(ids_.theirs.begin() + static_cast<std::ptrdiff_t>(otherHunk.sideFrom),
                               ids_.theirs.begin() + static_cast<std::ptrdiff_t>(otherHunk.sideTo));
        merged_.insert(merged_.end(), theirs_.begin() + static_cast<std::ptrdiff_t>(otherHunk.sideFrom),
                       theirs_.begin() + static_cast<std::ptrdiff_t>(otherHunk.sideTo));
        for (std::size_t i = ownHunk.sideFrom; i < ownHunk.sideTo; ++i) {
            const auto same = std::find(added.begin(), added.end(), ids_.mine[i]);
            if (same != added.end())
                added.erase(same);
            else
                merged_.push_back(mine_[i]);
        }
    }

    const StoredRecords& base_;
    const StoredRecords& mine_;
    const StoredRecords& theirs_;
    const Numbered ids_;
    StoredRecords merged_;
    // How many base records are dealt with, whether copied or replaced.
    std::size_t kept_ = 0;
};

}  // namespace

std::size_t StoredRecordCount(std::optional<std::uint32_t> count)
{
    if (!count)
        return 0;
    const auto signedCount = static_cast<std::int32_t>(*count);
    // Tested before the cast to size_t, which would turn -1 (stored as 0xFFFFFFFF) into a huge
    // count and then into the upper bound.
    if (signedCount <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(signedCount), kMaxStoredRecords);
}

std::string RecordKeyPath(std::string_view list, std::string_view recordWord, std::size_t i)
{
    std::string path(list);
    path += '\\';
    path += recordWord;
    path += std::to_string(i);
    return path;
}

bool IsRecordKeyName(std::string_view name, std::string_view recordWord)
{
    // The word alone is no record name: "Filter12" passes, "Filter" and "Filter1a" do not.
    if (recordWord.empty() || name.size() <= recordWord.size() || !EqualsNoCase(name.substr(0, recordWord.size()), recordWord))
        return false;
    const std::string_view digits = name.substr(recordWord.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

StoredRecords ReadStoredRecords(const RegistryTree& tree, std::string_view list, std::string_view recordWord)
{
    StoredRecords records;
    const RegistryTree::Values* values = tree.FindValues(list);
    if (!values)
        return records;
    const auto count = values->find("Count");
    // A "Count" of another type is treated as missing, so the list reads as empty.
    const std::size_t n = StoredRecordCount(
        count != values->end() && count->second.type == RegistryType::Integer ? std::optional(count->second.integer)
                                                                               : std::nullopt);
    records.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const RegistryTree::Values* record = tree.FindValues(RecordKeyPath(list, recordWord, i));
        // The empty record holds the place, so that later records keep their index.
        records.push_back(record ? *record : StoredRecord());
    }
    return records;
}

void WriteStoredRecords(RegistryTree& tree, std::string_view list, std::string_view recordWord,
                        const StoredRecords& records)
{
    const std::string stored = tree.CreateKey(list);
    // Old records go first: otherwise a list shrinking from three to two would leave the third
    // subkey behind, and values a record no longer has would survive. The names are copies, so
    // deleting during the loop is fine.
    for (const std::string& name : tree.SubkeyNames(stored))
        if (IsRecordKeyName(name, recordWord))
            tree.DeleteTree(stored + '\\' + name);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Made even for a record without values, which would otherwise get no subkey.
        const std::string path = tree.CreateKey(RecordKeyPath(stored, recordWord, i));
        for (const auto& [name, value] : records[i])
            tree.SetValue(path, name, value);
    }
    tree.SetValue(stored, "Count", RegistryValue::Integer(static_cast<std::uint32_t>(records.size())));
}

bool SameStoredValue(const RegistryValue& a, const RegistryValue& b)
{
    if (a == b)
        return true;
    if (a.type != RegistryType::Binary || b.type != RegistryType::Binary)
        return false;
    const std::optional<std::string> plainA = Unseal(a.bytes);
    // Without the test of plainA, two different blobs that both fail to open would compare as
    // equal nullopts.
    return plainA && plainA == Unseal(b.bytes);
}

bool SameStoredRecords(const StoredRecords& a, const StoredRecords& b)
{
    // Lists or records of different length are unequal. Within a record both maps sort names
    // without regard to case, so walking them in step pairs the same names.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const StoredRecord& x, const StoredRecord& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& u, const auto& v) {
            return EqualsNoCase(u.first, v.first) && SameStoredValue(u.second, v.second);
        });
    });
}

StoredRecords MergeStoredRecords(const StoredRecords& base, const StoredRecords& mine, const StoredRecords& theirs)
{
    return Merger(base, mine, theirs).Run();
}
