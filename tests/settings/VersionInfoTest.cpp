/*
 * Checks the shared version object against the build's macros, then gives hand-made tables to
 * fresh objects to fix how numbers are unpacked and which translation's strings are used.
 */
#include "settings/VersionInfo.h"

#include "BuildInfo.h"

#include <gtest/gtest.h>

TEST(VersionInfo, BuildTableGivesProductAndVersion)
{
    const VersionInfo& info = TheVersionInfo();
    EXPECT_EQ(info.GetProductName(), "Velko");
    EXPECT_EQ(info.GetMajor(), VELKO_VERSION_MAJOR);
    EXPECT_EQ(info.GetBuild(), VELKO_VERSION_BUILD);
    EXPECT_EQ(info.GetLegalNotice(), VELKO_LEGAL_NOTICE);
    // Compares addresses: both calls must return the same object.
    EXPECT_EQ(&info, &TheVersionInfo());
}

TEST(VersionInfo, Tables)
{
    struct Case {
        const char* what;
        VersionTable table;
        const char* versionText;
        const char* product;
        const char* legal;
    };
    // A table holds two packed numbers, the translation list and the strings of each translation.
    // The high half of the first number is the major version, so (2 << 16) | 3 reads as "2.3". In
    // the second row the list and the string blocks are in opposite order, which shows that the
    // list decides.
    const Case cases[] = {
        {"version text is major.minor",
         {(2u << 16) | 3, (4u << 16) | 5, {"040904E4"}, {{"040904E4", {{"ProductName", "P"}}}}},
         "2.3", "P", ""},
        {"strings come from the first translation only",
         {0, 0, {"040704B0", "040904E4"},
          {{"040904E4", {{"ProductName", "English"}}}, {"040704B0", {{"ProductName", "Deutsch"}}}}},
         "0.0", "Deutsch", ""},
        {"no translation table looks under 040904E4",
         {0, 0, {}, {{"040904E4", {{"ProductName", "X"}, {"LegalCopyright", "(c)"}}}}},
         "0.0", "X", "(c)"},
        {"no table at all", {}, "0.0", "", ""},
    };
    for (const Case& c : cases) {
        VersionInfo info(c.table);
        EXPECT_EQ(info.GetVersionText(), c.versionText) << c.what;
        EXPECT_EQ(info.GetProductName(), c.product) << c.what;
        EXPECT_EQ(info.GetLegalNotice(), c.legal) << c.what;
    }
    VersionInfo v({(2u << 16) | 3, (4u << 16) | 5, {}, {}});
    EXPECT_EQ(v.GetRelease(), 4);
    EXPECT_EQ(v.GetBuild(), 5);
}
