/*
 * Decides by extension whether a file is accepted. Accepts asks FindFor, which walks the list in
 * order and returns the first enabled filter whose Matches succeeds, so the order of filters
 * settles overlaps. A file no filter claims is accepted.
 */
#include "lists/FileFilterMgr.h"

#include "platform/Registry.h"
#include "platform/Text.h"

bool TFileFilter::Matches(std::string_view fileName) const
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // "photo.JPG" gives "jpg" and "a.tar.gz" gives "gz". Only this side is lowered; Extensions is
    // searched as stored.
    const std::string extension = AsciiLower(fileName.substr(dot + 1));
    // For "name." the extension is empty, and find would report an empty string at position 0,
    // matching any filter.
    return !extension.empty() && Extensions.find(extension) != std::string::npos;
}

void TFileFilter::Load(Registry& registry, std::string_view subkey)
{
    LoadRecordValues(registry, subkey, [this](const Registry& r) {
        Name = ReadTextValue(r, "Name");
        Extensions = ReadTextValue(r, "Extensions");
        Directory = ReadTextValue(r, "Directory");
        // Action keeps its default, FileFilterIgnore, unless ReadIntegerInto stores a value.
        ReadIntegerInto(r, "Action", Action);
        // A present value is the whole flag word.
        if (const auto flags = r.ReadInteger("Flags"))
            Flags.SetValue(*flags);
    });
}

void TFileFilter::Save(Registry& registry, std::string_view subkey) const
{
    SaveRecordValues(registry, subkey, [this](Registry& r) {
        r.WriteString("Name", Name) && r.WriteString("Extensions", Extensions)
            && r.WriteString("Directory", Directory) && r.WriteInteger("Action", Action)
            && r.WriteInteger("Flags", Flags.Value());
    });
}

const TFileFilter* FileFilterMgr::FindFor(std::string_view fileName) const
{
    for (std::size_t i = 0; i < Count(); ++i) {
        const TFileFilter* filter = Get(i);
        if (filter->Flags.IsSet(kFileFilterEnabled) && filter->Matches(fileName))
            return filter;
    }
    return nullptr;
}

bool FileFilterMgr::Accepts(std::string_view fileName) const
{
    const TFileFilter* filter = FindFor(fileName);
    // Any Action other than FileFilterIgnore accepts, including a value outside the enum.
    return !filter || filter->Action != FileFilterIgnore;
}
