#include "lists/FileFilterMgr.h"

#include "platform/Registry.h"
#include "platform/Text.h"

bool TFileFilter::Matches(std::string_view fileName) const
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string extension = AsciiLower(fileName.substr(dot + 1));
    return !extension.empty() && Extensions.find(extension) != std::string::npos;
}

void TFileFilter::Load(Registry& registry, std::string_view subkey)
{
    if (!registry.OpenKey(subkey, false))
        return;
    Name = registry.ReadString("Name").value_or("");
    Extensions = registry.ReadString("Extensions").value_or("");
    Directory = registry.ReadString("Directory").value_or("");
    if (const auto action = registry.ReadInteger("Action"))
        Action = static_cast<std::uint8_t>(*action);
    if (const auto flags = registry.ReadInteger("Flags"))
        Flags.SetValue(*flags);
    registry.CloseKey();
}

void TFileFilter::Save(Registry& registry, std::string_view subkey) const
{
    if (!registry.OpenKey(subkey, true))
        return;
    registry.WriteString("Name", Name) && registry.WriteString("Extensions", Extensions)
        && registry.WriteString("Directory", Directory) && registry.WriteInteger("Action", Action)
        && registry.WriteInteger("Flags", Flags.Value());
    registry.CloseKey();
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
