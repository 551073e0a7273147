/*
 * Tests where configuration and data folders are placed, with which modes they are made, and how a
 * file is replaced as a whole. Environment variables steer the folders, so the tests set them and
 * put them back.
 */
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Paths, VelkoHomeReplacesBothFolders)
{
    TempHome home;
    EXPECT_EQ(ConfigFolder(), std::filesystem::path(home.Path()));
    EXPECT_EQ(DataFolder(), std::filesystem::path(home.Path()));
    EXPECT_EQ(ResolveDataPath("Downloads/"), std::filesystem::path(home.Path()) / "Downloads/");
    // Backslashes in a stored path become slashes, and an absolute path, as below, is left where
    // it is.
    EXPECT_EQ(ResolveDataPath("Data\\Urls.ini"), std::filesystem::path(home.Path()) / "Data/Urls.ini");
    EXPECT_EQ(ResolveDataPath("/var/x"), std::filesystem::path("/var/x"));
}

TEST(Paths, XdgFoldersWithoutVelkoHome)
{
    TempDir dir;
    // VELKO_HOME replaces both folders, so it has to go for the XDG variables to count, and it is
    // put back at the end.
    const std::string saved = std::getenv("VELKO_HOME");
    unsetenv("VELKO_HOME");
    setenv("XDG_CONFIG_HOME", (dir.Path() + "/cfg").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.Path() + "/data").c_str(), 1);
    EXPECT_EQ(ConfigFolder(), std::filesystem::path(dir.Path()) / "cfg/velko");
    EXPECT_EQ(DataFolder(), std::filesystem::path(dir.Path()) / "data/velko");
    EnsureDataFolders();
    struct stat st {};
    ASSERT_EQ(stat((dir.Path() + "/data/velko/Logs").c_str(), &st), 0);
    // Both the subfolder and its parent must be open to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir.Path() + "/data/velko").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("VELKO_HOME", saved.c_str(), 1);
}

TEST(AtomicFile, ReplacesContentWithMode)
{
    TempDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.Path()) / "f";
    ASSERT_TRUE(WriteFileAtomically(file, "first"));
    // The NUL inside the text shows that the length given counts, not the first zero byte.
    ASSERT_TRUE(WriteFileAtomically(file, std::string("sec\0ond", 7)));
    std::string content;
    ASSERT_TRUE(ReadWholeFile(file, content));
    EXPECT_EQ(content, std::string("sec\0ond", 7));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The written file is the one entry expected in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary left";
    // Writing does not create a missing folder; it fails.
    EXPECT_FALSE(WriteFileAtomically(std::filesystem::path(dir.Path()) / "missing/f", "x"));
    EXPECT_FALSE(ReadWholeFile(std::filesystem::path(dir.Path()) / "nope", content));
}
