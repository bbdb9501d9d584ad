// The one reader of addresses, masks, wildcards and "A.B.C.D/N", and the
// classful length, against tables of texts.
#include <gtest/gtest.h>

#include "address.hpp"

namespace routepolicy {
namespace {

struct ParseCase {
    const char* text;
    const char* read; // "a.b.c.d" or "a.b.c.d/len" as read; "" when refused
};

// Writes a parse back in the table's form. A bare address gets no "/", since its length stays
// empty.
std::string read_back(std::string_view text) {
    const std::optional<AddressWithLength> parsed = parse_address_with_length(text);
    if (!parsed) return "";
    return dotted(parsed->address) + (parsed->length ? "/" + std::to_string(*parsed->length) : "");
}

TEST(AddressWithLength, ReadOrRefused) {
    const ParseCase cases[] = {
        {"10.1.2.3/24", "10.1.2.3/24"}, // host bits kept
        {"10.1.2.3", "10.1.2.3"},
        {"0.0.0.0/0", "0.0.0.0/0"},
        {"255.255.255.255/32", "255.255.255.255/32"},
        {"10.0.0.0/33", ""},
        {"10.0.0.0/", ""},
        {"10.0.0.0/024", ""},
        {"10.0.0.0/-1", ""},
        {"10.0.0.0/+8", ""},
        {"10.0.0.0/ 8", ""},
        {"10.0.0.0/8/8", ""},
        {"10.0.0/8", ""},
        {"10.0.0.256/8", ""},
        {"", ""},
    };
    // Refused: length 33, an empty length, three digits, a sign or a space, a second "/", three
    // octets, an octet of 256.
    for (const ParseCase& c : cases) EXPECT_EQ(read_back(c.text), c.read) << c.text;
    // parse_prefix clears the host bits that parse_address_with_length keeps, and it needs the
    // length.
    EXPECT_EQ(parse_prefix("10.1.2.3/24"), (Prefix{0x0A010200, 24}));
    EXPECT_FALSE(parse_prefix("10.1.2.3").has_value());
}

TEST(ClassfulLength, ClassesAToCOnly) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"0.0.0.0", 8},
        {"10.0.0.0", 8},
        {"127.255.0.0", 8},
        {"128.0.0.0", 16},
        {"191.255.0.0", 16},
        {"192.0.0.0", 24},
        {"223.255.255.0", 24},
        {"224.0.0.0", std::nullopt},
        {"240.0.0.0", std::nullopt},
    };
    // Each text must parse, since the result is dereferenced.
    for (const auto& [text, length] : cases) EXPECT_EQ(classful_length(*parse_address(text)), length) << text;
}

TEST(Address, TextsRoutersWrite) {
    EXPECT_EQ(parse_mask("255.255.255.252"), 30);
    // Non-contiguous masks and wildcards are refused, and a wildcard of only zeros means length
    // 32.
    EXPECT_FALSE(parse_mask("255.0.255.0"));
    EXPECT_EQ(parse_wildcard("0.0.0.255"), 24);
    EXPECT_EQ(parse_wildcard("0.0.0.0"), 32);
    EXPECT_FALSE(parse_wildcard("0.255.0.255"));
    EXPECT_FALSE(parse_address("10.0.0.256"));
    EXPECT_FALSE(parse_address("10.0.0"));
    EXPECT_FALSE(parse_address("10.0.0.1.2"));
    EXPECT_FALSE(parse_address_with_length("10.0.0.1/33"));
    EXPECT_FALSE(parse_address_with_length("10.0.0.1/"));
    EXPECT_EQ(parse_address_with_length("10.0.0.1/30")->length, 30);
    EXPECT_EQ(to_string(Prefix::of(*parse_address("10.1.2.3"), 16)), "10.1.0.0/16");
}

TEST(Address, EveryFormReadsBackAndNothingElseReads) {
    for (int length = 0; length <= 32; ++length) {
        EXPECT_EQ(parse_mask(dotted(mask_of(length))), length);
        EXPECT_EQ(parse_wildcard(dotted(~mask_of(length))), length);
    }
    for (const Address a : {0u, 1u, 0x0A000001u, 0x7F000001u, 0xC0A80101u, 0xFFFFFFFFu})
        EXPECT_EQ(parse_address(dotted(a)), a) << dotted(a);
    // An octet may have up to three digits, leading zeros included; "0255", with four digits, is
    // refused below.
    EXPECT_EQ(parse_address("010.001.000.009"), 0x0A010009u);
    // Refused: empty or missing octets, a trailing space, letters, a sign, 256, and an appended
    // length.
    for (const char* text : {"", ".", "1..2.3", ".1.2.3", "1.2.3.", "1.2.3.0255", "1.2.3.4 ", "a.b.c.d",
                             "1.2.-3.4", "256.0.0.1", "1.2.3.4/24"})
        EXPECT_FALSE(parse_address(text)) << text;
}

} // namespace
} // namespace routepolicy
