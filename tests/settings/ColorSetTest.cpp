/*
 * Checks the defaults of a ColorSet, its style bits, and its trips through the registry and
 * through ini sections. Changed() builds the altered set that both trips save, load and compare.
 * The load tests then offer partial, mistyped or absent data and expect each entry that can't be
 * read to keep the value it had before the load.
 */
#include "irc/IrcEvent.h"
#include "irc/MyIniFile.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "settings/ColorSet.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kColorsKey = "Software\\ZubSoftware\\Velko\\Colors";

ColorSet Changed()
{
    ColorSet set;
    set.SetColor(EvInfo, Rgb(1, 2, 3));
    set.SetColor(EvScript, 0x00FFFFFF);
    set.SetBold(EvJoin, true);
    set.SetItalic(EvJoin, true);
    set.SetItalic(ClrNick, true);
    return set;
}

}  // namespace

TEST(ColorSet, Defaults)
{
    const ColorSet set;
    EXPECT_EQ(set.GetColor(EvInfo), 0u);
    EXPECT_EQ(set.GetColor(EvJoin), 16711935u);
    EXPECT_EQ(set.GetColor(EvNotify), Rgb(255, 128, 0));
    EXPECT_EQ(set.GetColor(ClrNickBackground), Rgb(221, 221, 221));
    EXPECT_EQ(set.GetColor(EvScript), Rgb(34, 34, 34));
    for (int i = 0; i < kColorSetSize; ++i)
        EXPECT_EQ(set.GetStyle(i), 0) << i;
    EXPECT_EQ(kIrcPalette[4], Rgb(255, 0, 0));
    EXPECT_EQ(kIrcPalette[7], 0x0080FFu);
}

TEST(ColorSet, StyleBitsAreIndependent)
{
    ColorSet set;
    set.SetBold(5, true);
    set.SetItalic(5, true);
    set.SetBold(5, false);
    // Bold is bit 1 and italic is bit 2, so the three calls take the style from 1 to 3 to 2.
    EXPECT_EQ(set.GetStyle(5), 2);
    EXPECT_TRUE(set.IsItalic(5));
    EXPECT_FALSE(set.IsBold(5));
    EXPECT_EQ(set.GetStyle(6), 0);
}

TEST(ColorSet, RegistryRoundTripAndPartialKeys)
{
    TempHome home;
    {
        Registry registry;
        // There is no Commit() here: the values must be in the store once this Registry goes out
        // of scope, because a second one reads them.
        Changed().SaveToRegistry(registry, kColorsKey);
    }
    ColorSet loaded;
    {
        Registry registry;
        loaded.LoadFromRegistry(registry, kColorsKey);
    }
    EXPECT_EQ(loaded, Changed());

    {
        Registry registry;
        ASSERT_TRUE(DeleteRegistryKeyTree(registry, kColorsKey));
        ASSERT_TRUE(registry.OpenKey(kColorsKey, true));
        registry.WriteInteger("Color3", 0x123456);
        // 259 is 0x103, and only its low byte 3 is expected to count, which is bold plus italic.
        registry.WriteInteger("Style4", 259);
        registry.WriteString("Color5", "12");
    }
    ColorSet partial;
    Registry registry;
    partial.LoadFromRegistry(registry, kColorsKey);
    ColorSet expected;
    expected.SetColor(3, 0x123456);
    expected.SetBold(4, true);
    expected.SetItalic(4, true);
    EXPECT_EQ(partial, expected);

    // Starting from changed values exposes a load that falls back to defaults when the key is
    // missing.
    ColorSet untouched = Changed();
    untouched.LoadFromRegistry(registry, "Software\\ZubSoftware\\Velko\\NoColors");
    EXPECT_EQ(untouched, Changed());
    EXPECT_FALSE(registry.KeyExists("Software\\ZubSoftware\\Velko\\NoColors"));
}

TEST(ColorSet, IniSections)
{
    TempDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.Path()) / "Colors.ini";
    {
        MyIniFile ini(file, false);
        Changed().SaveToIni(ini, "Dark");
    }
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text));
    std::string lines = text;
    std::erase(lines, '\r');
    EXPECT_TRUE(lines.starts_with("[Dark]\nColor0=0\nStyle0=0\nColor1=0\nStyle1=0\n")) << lines.substr(0, 80);

    // The saved text is kept in front, so "Dark" and "Odd" are read from one file.
    ASSERT_TRUE(WriteFileAtomically(file, text + "[Odd]\r\nColor2=255\r\nStyle2=259\r\nColor3=red\r\n"));
    MyIniFile ini(file);
    ColorSet dark;
    // Section names match whatever their case: "dark" finds "[Dark]".
    dark.LoadFromIni(ini, "dark");
    EXPECT_EQ(dark, Changed());

    ColorSet odd;
    odd.LoadFromIni(ini, "Odd");
    EXPECT_EQ(odd.GetColor(2), 255u);
    EXPECT_EQ(odd.GetStyle(2), 3);
    EXPECT_EQ(odd.GetColor(3), ColorSet().GetColor(3));

    ColorSet missing = Changed();
    missing.LoadFromIni(ini, "Light");
    EXPECT_EQ(missing, Changed());
}

TEST(ColorSet, FileLivesInTheDataFolder)
{
    EXPECT_EQ(ColorSetFilePath(), DataFolder() / "Data" / "Colors.ini");
}
