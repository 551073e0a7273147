/*
 * Holds a set of 31 colours and style bytes and carries it to and from two stores, the registry
 * and an ini file. A new set starts from the default table, and loading lays the stored values
 * over the current ones, so a partial store gives a mix of both. The two stores share the names
 * built by the helpers below.
 */
#include "settings/ColorSet.h"

#include "irc/MyIniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <string>

namespace {

// The position is the colour's index, so an entry added in the middle would shift the meaning of
// values already saved. Rgb(255, 128, 0) is stored as 255 + 128 * 256 = 33023.
constexpr std::array<std::uint32_t, kColorSetSize> kDefaultColors = {
    Rgb(0, 0, 0),       // Normal
    Rgb(0, 0, 0),       // Message
    Rgb(0, 0, 0),       // Own message
    Rgb(255, 0, 255),   // Join
    Rgb(0, 128, 0),     // Part
    Rgb(0, 0, 128),     // Quit
    Rgb(0, 0, 255),     // CTCP
    Rgb(0, 0, 128),     // DCC
    Rgb(0, 0, 0),       // DCC Chat
    Rgb(0, 0, 0),       // Info
    Rgb(0, 0, 128),     // Error
    Rgb(0, 128, 0),     // Nick changes
    Rgb(0, 0, 0),       // MOTD
    Rgb(128, 0, 128),   // Action
    Rgb(128, 0, 0),     // Wallops
    Rgb(0, 128, 0),     // Topic
    Rgb(128, 0, 128),   // Kick
    Rgb(0, 128, 0),     // Mode
    Rgb(255, 128, 0),   // Notify
    Rgb(128, 0, 0),     // Notice
    Rgb(0, 0, 255),     // Invite
    Rgb(0, 0, 0),       // Whois
    Rgb(255, 0, 0),     // Highlight
    Rgb(0, 0, 0),       // Local messages
    Rgb(255, 255, 255), // Text background
    Rgb(221, 221, 221), // Nick background
    Rgb(204, 204, 204), // Timestamp background
    Rgb(0, 0, 0),       // Nick
    Rgb(0, 0, 0),       // Timestamp
    Rgb(0, 0, 0),       // Event labels
    Rgb(34, 34, 34),    // Script output
};

std::string ColorName(int i)
{
    return "Color" + std::to_string(i);
}

std::string StyleName(int i)
{
    return "Style" + std::to_string(i);
}

}  // namespace

std::filesystem::path ColorSetFilePath()
{
    return DataFolder() / "Data" / "Colors.ini";
}

ColorSet::ColorSet() : Colors(kDefaultColors) {}

void ColorSet::SetStyleBit(int index, std::uint8_t bit, bool on)
{
    std::uint8_t& style = Styles[Slot(index)];
    // Changes one bit and leaves the others: style 3 with bold (1) turned off gives 2, still
    // italic.
    style = on ? static_cast<std::uint8_t>(style | bit) : static_cast<std::uint8_t>(style & ~bit);
}

void ColorSet::SaveToRegistry(Registry& registry, std::string_view key) const
{
    if (!registry.OpenKey(key, true))
        return;
    for (int i = 0; i < kColorSetSize; ++i) {
        // The first failed write ends the loop, and the values written before it stay in the
        // store; the key is closed either way.
        if (!registry.WriteInteger(ColorName(i), Colors[Slot(i)]) || !registry.WriteInteger(StyleName(i), Styles[Slot(i)]))
            break;
    }
    registry.CloseKey();
}

void ColorSet::LoadFromRegistry(Registry& registry, std::string_view key)
{
    if (!registry.OpenKey(key, false))
        return;
    for (int i = 0; i < kColorSetSize; ++i) {
        // Colour and style are looked up separately, so a store with one of them changes just that
        // one.
        if (const auto color = registry.ReadInteger(ColorName(i)))
            Colors[Slot(i)] = *color;
        if (const auto style = registry.ReadInteger(StyleName(i)))
            Styles[Slot(i)] = static_cast<std::uint8_t>(*style);
    }
    registry.CloseKey();
}

void ColorSet::SaveToIni(MyIniFile& file, std::string_view section) const
{
    for (int i = 0; i < kColorSetSize; ++i) {
        file.WriteInteger(section, ColorName(i), static_cast<int>(Colors[Slot(i)]));
        file.WriteInteger(section, StyleName(i), Styles[Slot(i)]);
    }
}

void ColorSet::LoadFromIni(const MyIniFile& file, std::string_view section)
{
    for (int i = 0; i < kColorSetSize; ++i) {
        // The current value goes in as the default for an absent key; the ini side works with int,
        // hence the casts.
        Colors[Slot(i)] = static_cast<std::uint32_t>(file.ReadInteger(section, ColorName(i), static_cast<int>(Colors[Slot(i)])));
        Styles[Slot(i)] = static_cast<std::uint8_t>(file.ReadInteger(section, StyleName(i), Styles[Slot(i)]));
    }
}
