// The colour and bold/italic style of every line kind, and the colours of the
// message view's own surfaces. Colours are 0x00BBGGRR: red in the lowest byte.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

class MyIniFile;
class Registry;

// Indexes 24 to 29; the others are TIRCEvent kinds.
enum InterfaceColour : int {
    ClrTextBackground = 24,
    ClrNickBackground = 25,
    ClrTimestampBackground = 26,
    ClrNick = 27,
    ClrTimestamp = 28,
    ClrEventLabel = 29,
};

inline constexpr int kColorSetSize = 31;

constexpr std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

// The 16 colours that the 0x03 code picks from.
inline constexpr std::array<std::uint32_t, 16> kIrcPalette = {
    Rgb(255, 255, 255), Rgb(0, 0, 0),     Rgb(0, 0, 128),     Rgb(0, 128, 0),
    Rgb(255, 0, 0),     Rgb(128, 0, 0),   Rgb(128, 0, 128),   Rgb(255, 128, 0),
    Rgb(255, 255, 0),   Rgb(0, 255, 0),   Rgb(0, 128, 128),   Rgb(0, 255, 255),
    Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(128, 128, 128), Rgb(192, 192, 192),
};

// The file of named colour sets, one section each.
std::filesystem::path ColorSetFilePath();

class ColorSet {
public:
    ColorSet();

    // index from 0 to 30.
    std::uint32_t GetColor(int index) const { return Colors[Slot(index)]; }
    void SetColor(int index, std::uint32_t value) { Colors[Slot(index)] = value; }
    bool IsBold(int index) const { return (Styles[Slot(index)] & kBold) != 0; }
    void SetBold(int index, bool on) { SetStyleBit(index, kBold, on); }
    bool IsItalic(int index) const { return (Styles[Slot(index)] & kItalic) != 0; }
    void SetItalic(int index, bool on) { SetStyleBit(index, kItalic, on); }
    std::uint8_t GetStyle(int index) const { return Styles[Slot(index)]; }

    // "Color0".."Color30" and "Style0".."Style30" under a store key.
    void SaveToRegistry(Registry& registry, std::string_view key) const;
    // Missing values keep the current ones.
    void LoadFromRegistry(Registry& registry, std::string_view key);
    // The same names as keys of one section of the colour-set file.
    void SaveToIni(MyIniFile& file, std::string_view section) const;
    void LoadFromIni(const MyIniFile& file, std::string_view section);

    bool operator==(const ColorSet&) const = default;

private:
    static constexpr std::uint8_t kBold = 0x1;
    static constexpr std::uint8_t kItalic = 0x2;

    static std::size_t Slot(int index) { return static_cast<std::size_t>(index); }
    void SetStyleBit(int index, std::uint8_t bit, bool on);

    std::array<std::uint32_t, kColorSetSize> Colors;
    std::array<std::uint8_t, kColorSetSize> Styles{};
};
