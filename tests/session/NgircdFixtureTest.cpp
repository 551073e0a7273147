/*
 * Checks the ngircd test server itself with raw clients: registration, a refused nick, a restart,
 * a password and a missing message of the day.
 */
#include "tests/support/Ngircd.h"

#include <gtest/gtest.h>

TEST(NgircdFixture, ServesRegistersAndRestartsOnTheSamePort)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    RawIrcClient alice;
    ASSERT_TRUE(alice.Connect(server.Port()));
    ASSERT_TRUE(alice.Register("alice"));
    RawIrcClient other;
    ASSERT_TRUE(other.Connect(server.Port()));
    EXPECT_FALSE(other.Register("alice")) << "a taken nick is refused";

    const int port = server.Port();
    ASSERT_TRUE(server.Restart()) << server.Output();
    EXPECT_EQ(server.Port(), port);
    EXPECT_TRUE(alice.WaitForClose());
    RawIrcClient again;
    ASSERT_TRUE(again.Connect(port));
    // The restart closed alice's first connection, so her nick is free again.
    EXPECT_TRUE(again.Register("alice"));
}

TEST(NgircdFixture, PasswordAndMissingMotd)
{
    NgircdServer server({.password = "secret", .motdMissing = true});
    ASSERT_TRUE(server.Start()) << server.Output();
    RawIrcClient wrong;
    ASSERT_TRUE(wrong.Connect(server.Port()));
    EXPECT_FALSE(wrong.Register("bob"));

    RawIrcClient right;
    ASSERT_TRUE(right.Connect(server.Port()));
    // PASS has to come before the registration, as IRC takes it only then.
    ASSERT_TRUE(right.Send("PASS secret"));
    ASSERT_TRUE(right.Register("bob"));
    // 422 is the reply for a missing MOTD.
    EXPECT_TRUE(right.WaitFor(" 422 "));
}
