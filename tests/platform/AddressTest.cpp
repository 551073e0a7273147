/*
 * Tests turning IPv4 text into a 32-bit address in network byte order and back. The tables hold
 * host-order values, which the loops convert with ntohl and htonl.
 */
#include "platform/Address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

TEST(Address, ParseAddressForms)
{
    struct Case {
        std::string text;
        bool converts;
        std::uint32_t hostOrder;
    };
    const Case cases[] = {
        {"10.1.2.3", true, 0x0A010203},
        {"10.1.515", true, 0x0A010203},   // a.b.c: c fills 16 bits
        {"10.66051", true, 0x0A010203},   // a.b: b fills 24 bits
        {"167838211", true, 0x0A010203},  // a: all 32 bits
        {"0.0.0.0", true, 0},
        {"255.255.255.254", true, 0xFFFFFFFE},
        {"255.255.255.255", false, 0xFFFFFFFF},
        {"256.1.1.1", false, 0xFFFFFFFF},
        {"10.1.65536", false, 0xFFFFFFFF},
        {"1.2.3.4.5", false, 0xFFFFFFFF},
        {"1..2", false, 0xFFFFFFFF},
        {"1.2.3.", false, 0xFFFFFFFF},
        {"10.1.2.3x", false, 0xFFFFFFFF},
        {" 10.1.2.3", false, 0xFFFFFFFF},
        {"10.1.2.3 x", false, 0xFFFFFFFF},
        {"10.1.2.3\t", false, 0xFFFFFFFF},
        {std::string("10.1.2.3\0junk", 13), false, 0xFFFFFFFF},
        {"irc.example.org", false, 0xFFFFFFFF},
        {"", false, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        // No case expects this starting value, so the check shows that a failed parse writes all
        // ones instead of leaving out untouched.
        std::uint32_t out = 12345;
        EXPECT_EQ(ParseAddress(c.text, out), c.converts) << c.text;
        EXPECT_EQ(ntohl(out), c.hostOrder) << c.text;
    }
}

TEST(Address, AddressToString)
{
    struct Case {
        std::uint32_t hostOrder;
        std::string text;
    };
    const Case cases[] = {
        {0x0A010203, "10.1.2.3"},
        {0, "0.0.0.0"},
        {0x7F000001, "127.0.0.1"},
        {0xFFFFFFFF, "255.255.255.255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressToString(htonl(c.hostOrder)), c.text) << std::hex << c.hostOrder;
}
