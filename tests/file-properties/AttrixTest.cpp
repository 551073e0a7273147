// The file-properties library on real files of the build tree's file system.
#include "file-properties/Attrix.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Attributes = std::map<std::string, std::string>;

// Uses the l-variants, so for a symbolic link it reads the link itself. A failed listing gives
// length -1, the loop does not run and the map stays empty.
Attributes Read(const std::string& path)
{
    Attributes found;
    char names[4096];
    const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
    // The names come back to back, each ended by a NUL: for "user.a" the next name starts 6 + 1 =
    // 7 bytes further on.
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[8192];
        const ssize_t size = lgetxattr(path.c_str(), names + at, value, sizeof value);
        // A failed read is kept as a marker value, so it shows up as a difference when maps are
        // compared.
        found[names + at] = size < 0 ? "<unreadable>" : std::string(value, static_cast<std::size_t>(size));
    }
    return found;
}

// Leaves a file of exactly 4 bytes. An existing file is only truncated, so it keeps its inode and
// with it its attributes. The mode is narrowed by the umask.
bool Make(const std::string& path, mode_t mode = 0644)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool ok = write(fd, "data", 4) == 4;
    close(fd);
    return ok;
}

// What one call printed on stderr.
std::string Write(const std::string& path, const char* app, const char* comment)
{
    testing::internal::CaptureStderr();
    AX_WriteProperties(path.c_str(), app, comment);
    return testing::internal::GetCapturedStderr();
}

struct Attrix : testing::Test {
    void SetUp() override
    {
        const std::string probe = dir.Path() + "/probe";
        ASSERT_TRUE(Make(probe));
        // Only the two "not supported" errors skip the test; after any other failure the test runs
        // on and its own checks decide.
        if (setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
            GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no user attributes";
        unlink(probe.c_str());
    }
    std::string In(const std::string& name) const { return dir.Path() + "/" + name; }

    TempDir dir{BuildTreeScratch()};
};

TEST_F(Attrix, WritesBothPropertiesAndLeavesOthers)
{
    struct Case {
        const char* name;
        Attributes before;
        const char* app;
        const char* comment;
        // The complete set expected afterwards: the maps are compared whole, so a lost, changed or
        // additional attribute fails the case.
        Attributes after;
    };
    const Case cases[] = {
        {"a plain file", {}, "Velko", "Received from bob on irc.example",
         {{"user.xdg.comment", "Received from bob on irc.example"}, {"user.xdg.publisher", "Velko"}}},
        {"a file with tags",
         {{"user.xdg.tags", "red"}, {"user.xdg.comment", "old"}},
         "Velko",
         "new",
         {{"user.xdg.tags", "red"}, {"user.xdg.comment", "new"}, {"user.xdg.publisher", "Velko"}}},
        {"empty values", {}, "", "", {{"user.xdg.comment", ""}, {"user.xdg.publisher", ""}}},
        {"UTF-8 text", {}, "Velko", "Received from J\xC3\xB6rg on irc.example",
         {{"user.xdg.comment", "Received from J\xC3\xB6rg on irc.example"}, {"user.xdg.publisher", "Velko"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = In("file");
        ASSERT_TRUE(Make(path));
        // Stored by size, without an ending NUL, the same form in which Read returns values.
        for (const auto& [name, value] : c.before)
            ASSERT_EQ(setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0);
        EXPECT_EQ(Write(path, c.app, c.comment), "");
        EXPECT_EQ(Read(path), c.after);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // The size is still that of "data", so the properties did not go into the file's content.
        EXPECT_EQ(info.st_size, 4);
        // Without this the next Make would truncate the same file and keep its attributes, and the
        // "red" tag of the second case would turn up in the third.
        unlink(path.c_str());
    }
}

TEST_F(Attrix, AMissingFileIsNotCreated)
{
    EXPECT_EQ(Write(In("missing"), "Velko", "c"), "Failed StgOpenStorageEx\n");
    EXPECT_NE(access(In("missing").c_str(), F_OK), 0);
}

TEST_F(Attrix, ASymbolicLinkIsNotFollowed)
{
    ASSERT_TRUE(Make(In("target")));
    ASSERT_EQ(symlink(In("target").c_str(), In("link").c_str()), 0);
    // The link is refused with the same message as a missing file, and the empty map of the target
    // shows that nothing was written through it.
    EXPECT_EQ(Write(In("link"), "Velko", "c"), "Failed StgOpenStorageEx\n");
    EXPECT_TRUE(Read(In("target")).empty());
}

TEST_F(Attrix, AWriteTheFileSystemRefusesIsReported)
{
    ASSERT_TRUE(Make(In("file")));
    const std::string huge(1 << 17, 'x');  // past any attribute size limit
    // 131072 bytes is twice the 65536 that Linux allows for one attribute value. The message
    // differs from the one for a missing file, since here the file opens and the write is what
    // fails.
    EXPECT_EQ(Write(In("file"), "Velko", huge.c_str()), "Failed IPropertyStorage::WriteMultiple\n");
}

TEST_F(Attrix, AReadOnlyFileIsLeftAlone)
{
    const std::string path = In("readonly");
    // Creating a file with mode 0444 still yields a descriptor open for writing, so Make can fill
    // it. The chmod after it sets the exact mode whatever the umask took away.
    ASSERT_TRUE(Make(path, 0444));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Root opens any file for writing: the call runs as nobody.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The message is collected through a pipe, since the call runs in another process and the
        // capture that Write uses belongs to this one.
        dup2(out[1], 2);
        // The group goes first: once the user is no longer root, the group could not be changed
        // any more. Exit status 2 tells the parent that the switch failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        AX_WriteProperties(path.c_str(), "Velko", "c");
        // _exit skips destructors and exit handlers, so the child neither removes the folder that
        // the parent still uses nor flushes the parent's buffered output again.
        _exit(0);
    }
    // While the parent holds a write end open, read would never report the end and the loop below
    // would hang.
    close(out[1]);
    std::string printed;
    char block[256];
    // Drained before waitpid, so the child cannot block on a full pipe while the parent waits for
    // it.
    for (ssize_t n; (n = read(out[0], block, sizeof block)) > 0;)
        printed.append(block, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(printed, "Failed StgOpenStorageEx\n");
    EXPECT_TRUE(Read(path).empty());
}

}  // namespace
