/*
 * Decides whether a message from a sender is dropped, and stores the ignore list in the registry.
 * IsIgnored finds the first entry whose mask fits and leaves the verdict to its Check, which may
 * also strip the formatting codes from the text.
 */
#include "lists/IgnoreMgr.h"

#include "irc/FormattingCodes.h"
#include "irc/HostMask.h"
#include "platform/Registry.h"

bool TIgnore::Matches(const HostMask& sender) const
{
    return sender.Match(Mask);
}

bool TIgnore::Check(std::string& text, std::uint32_t bit) const
{
    // IgnoreCodes is masked out because it is not an event. With Events 0x80000001, bit 0x1 is
    // ignored and the text stays as it is, while bit 0x2 is let through with its codes stripped.
    const bool ignored = !Exclude && Events.IsSet(bit & ~static_cast<std::uint32_t>(IgnoreCodes));
    if (!ignored && Events.IsSet(IgnoreCodes))
        text = StripFormatting(text);
    return ignored;
}

void TIgnore::Load(Registry& registry, std::string_view subkey)
{
    LoadRecordValues(registry, subkey, [this](const Registry& r) {
        Mask = ReadTextValue(r, "Mask");
        ReadIntegerInto(r, "Events", Events);
        // Reset first, because ReadBoolInto leaves its target alone when the value is missing.
        Exclude = false;
        ReadBoolInto(r, "Exclude", Exclude);
    });
}

void TIgnore::Save(Registry& registry, std::string_view subkey) const
{
    SaveRecordValues(registry, subkey, [this](Registry& r) {
        r.WriteString("Mask", Mask) && r.WriteInteger("Events", Events.Value())
            && r.WriteInteger("Exclude", Exclude ? 1 : 0);
    });
}

void IgnoreMgr::Add(std::unique_ptr<TIgnore> entry)
{
    // Taken before the move, which leaves the pointer null but the entry itself in place.
    const TIgnore& added = *entry;
    RecordList<TIgnore>::Add(std::move(entry));
    if (addHook_)
        addHook_(added);
}

void IgnoreMgr::Assign(const IgnoreMgr& other)
{
    if (&other == this)
        return;
    Enabled = other.Enabled;
    RecordList<TIgnore>::Assign(other);
}

bool IgnoreMgr::IsIgnored(const HostMask& sender, std::string& text, std::uint32_t bit) const
{
    if (!Enabled)
        return false;
    for (std::size_t i = 0; i < Count(); ++i) {
        const TIgnore& entry = *Get(i);
        // The search ends here even when Check says no, so an exemption must stand before a
        // broader entry to have effect.
        if (entry.Matches(sender))
            return entry.Check(text, bit);
    }
    return false;
}

void IgnoreMgr::Load(Registry& registry, std::string_view key)
{
    LoadRecordList<TIgnore>(registry, key, *this, [this](const Registry& r) { ReadBoolInto(r, "Enabled", Enabled); });
}

void IgnoreMgr::Save(Registry& registry, std::string_view key) const
{
    SaveRecordList<TIgnore>(registry, key, *this,
                            [this](Registry& r) { r.WriteInteger("Enabled", Enabled ? 1 : 0); });
}
