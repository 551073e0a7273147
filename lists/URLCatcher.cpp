/*
 * Collects links from shown lines into a list without duplicates and keeps that list in an INI
 * file. A line is stripped of formatting and searched, and each link found goes through Catch to
 * Add, which loaded records pass through as well. Add keeps the records and the key index in step,
 * drops the oldest record when the list is full, and gives out rising identities that Find relies
 * on. Hooks are told of records added and of those dropped for room, but not of Remove or Clear.
 */
#include "lists/URLCatcher.h"

#include "irc/FormattingCodes.h"
#include "irc/IniDateTime.h"
#include "irc/LinkText.h"
#include "irc/MyIniFile.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

constexpr std::string_view kRecordSection = "URL";

std::string KeyOf(std::string_view address)
{
    // Just one slash goes: "x/" and "x" share a key, while "x//" becomes "x/". Letter case is kept
    // here.
    if (address.ends_with('/'))
        address.remove_suffix(1);
    return std::string(address);
}

std::string RecordSection(std::size_t i)
{
    return std::string(kRecordSection) + std::to_string(i);
}

// The i of a section named "URL" and i in decimal without leading zeros,
// the only names a record is read from.
std::optional<int> RecordIndex(std::string_view section)
{
    // The bare section name without digits is refused here, so digits below is never empty.
    if (section.size() <= kRecordSection.size()
        || !EqualsNoCase(section.substr(0, kRecordSection.size()), kRecordSection))
        return std::nullopt;
    const std::string_view digits = section.substr(kRecordSection.size());
    // Refusing leading zeros leaves one spelling of the number for each record: "URL7" is read,
    // "URL07" is not.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos
        || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    int i = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
    // A number too large for an int ends here as an error.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return i;
}

}  // namespace

TURL::TURL(std::string_view nick, std::string_view address, QDateTime date)
    : Description(address), User(nick), URL(address), Date(std::move(date))
{
}

void TURL::Load(const MyIniFile& file, std::string_view section)
{
    Description = file.ReadString(section, "Description", "");
    User = file.ReadString(section, "User", "-");
    URL = file.ReadString(section, "URL", "");
    // Passing the present Date as the fallback keeps it when the file has no usable one.
    Date = ReadDateTime(file, section, "Date", Date);
}

void TURL::Save(MyIniFile& file, std::string_view section) const
{
    file.WriteString(section, "Description", Description);
    file.WriteString(section, "User", User);
    file.WriteString(section, "URL", URL);
    WriteDateTime(file, section, "Date", Date);
}

TURLCatcher::TURLCatcher(const CatcherSettings& prefs, Clock clock)
    : prefs_(prefs), clock_(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
{
}

void TURLCatcher::ScanLine(std::string_view nick, std::string_view text)
{
    if (Catching())
        ScanStripped(nick, StripFormatting(text));
}

void TURLCatcher::ScanStripped(std::string_view nick, std::string_view stripped)
{
    if (!Catching())
        return;
    // The text is the same as the last one found to hold no link, so the search is skipped. Texts
    // with links are not remembered and are searched again.
    if (stripped == lastWithoutLink_)
        return;
    const LinkSearchResult found = scanner_.Find(stripped);
    if (found.links.empty()) {
        lastWithoutLink_.assign(stripped);
        return;
    }
    const std::string who(nick);
    for (const LinkSpan& link : found.links)
        Catch(who, stripped.substr(link.start, link.end - link.start));
}

void TURLCatcher::Catch(const std::string& nick, std::string_view matched)
{
    const std::string address = LinkUrl(MakeLinkText(matched));
    // Checked before a record is built, which spares the allocation and the clock call for a
    // repeated link. Add checks again for its other callers.
    if (index_.Find(KeyOf(address)))
        return;
    Add(std::make_unique<TURL>(nick, address, Now()));
}

bool TURLCatcher::Add(std::unique_ptr<TURL> record)
{
    std::string key = KeyOf(record->URL);
    if (index_.Find(key))
        return false;
    if (records_.size() >= kMaxRecords) {
        // Out of the list before anyone is told: the hook may look at it.
        const std::unique_ptr<TURL> oldest = std::move(records_.front());
        records_.pop_front();
        // The stored key is used because URL is public and may have been edited since; a key made
        // from it now could miss the index entry.
        index_.Remove(oldest->indexedKey_);
        if (dropHook_)
            dropHook_(*oldest);
    }
    // The index needs the key before the next line moves it into the record.
    index_.Add(key, nullptr);
    record->indexedKey_ = std::move(key);
    record->id_ = ++lastId_;
    TURL& added = *records_.emplace_back(std::move(record));
    // By now the record is listed, indexed and numbered, so the hook can look it up by its
    // identity.
    if (addHook_)
        addHook_(added);
    return true;
}

TURL* TURLCatcher::Find(std::uint64_t id) const
{
    // The list keeps the order of taking, so identities ascend along it.
    const auto found = std::lower_bound(records_.begin(), records_.end(), id,
                                        [](const std::unique_ptr<TURL>& listed, std::uint64_t wanted) {
                                            return listed->id_ < wanted;
                                        });
    // The search stops at the first identity not below the wanted one, which may belong to another
    // record. With 1, 2 and 4 listed, looking for 3 stops at 4 and gives null.
    return found != records_.end() && (*found)->id_ == id ? found->get() : nullptr;
}

void TURLCatcher::Remove(const TURL* record)
{
    // Only pointer values are compared, so a record that is not listed is never read through.
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [record](const std::unique_ptr<TURL>& listed) { return listed.get() == record; });
    if (found == records_.end())
        return;
    index_.Remove((*found)->indexedKey_);
    records_.erase(found);
}

void TURLCatcher::Clear()
{
    // lastId_ keeps counting, so an identity handed out before a Clear cannot match a record added
    // later.
    records_.clear();
    index_.Clear();
}

void TURLCatcher::Launch(const TURL& record) const
{
    prefs_.OpenURL(record.URL);
}

void TURLCatcher::Load(const std::filesystem::path& fileName)
{
    const MyIniFile file(fileName);
    const int count = file.ReadInteger("Count", "Count", 0);
    // Records 0 to count - 1: those without a section come out alike (empty
    // address, user "-", the load time), so after the first of them the rest
    // are duplicates. Visiting only the sections there are gives the same
    // records without walking a huge count.
    std::vector<int> stored;
    for (const std::string& section : file.SectionNames())
        if (const auto i = RecordIndex(section); i && *i < count)
            stored.push_back(*i);
    std::sort(stored.begin(), stored.end());
    int next = 0;
    const auto loadRecord = [&](int i) {
        // The load time is set first and stays when the section has no valid date.
        auto record = std::make_unique<TURL>(Now());
        record->Load(file, RecordSection(static_cast<std::size_t>(i)));
        Add(std::move(record));
    };
    for (const int i : stored) {
        // One load stands for a whole gap. With count 5 and sections 1 and 3, the order is 0, 1,
        // 2, 3, 4; records 2 and 4 have the same key as 0, so Add refuses them.
        if (i > next)
            loadRecord(next);
        loadRecord(i);
        next = i + 1;
    }
    if (count > next)
        loadRecord(next);
}

void TURLCatcher::Save(const std::filesystem::path& fileName) const
{
    MyIniFile file(fileName, false);
    file.WriteInteger("Count", "Count", static_cast<int>(records_.size()));
    // Sections are numbered by present position, so gaps left by removed records close up.
    for (std::size_t i = 0; i < records_.size(); ++i)
        records_[i]->Save(file, RecordSection(i));
}
