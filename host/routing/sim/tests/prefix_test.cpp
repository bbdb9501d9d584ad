// The one reader of addresses, masks and "A.B.C.D/N", and the classful
// length, against a table of texts.
#include <gtest/gtest.h>

#include "core/prefix.hpp"

namespace routesim {
namespace {

struct ParseCase {
    const char* text;
    const char* read; // "a.b.c.d" or "a.b.c.d/len" as read; "" when refused
};

std::string read_back(std::string_view text) {
    const std::optional<AddressWithLength> parsed = parse_address_with_length(text);
    if (!parsed) return "";
    return dotted(parsed->address) + (parsed->length ? "/" + std::to_string(*parsed->length) : "");
}

TEST(AddressWithLength, ReadOrRefused) {
    // A length is accepted only as plain decimal from 0 to 32, with no leading zero, sign, space
    // or second slash. The address must have four octets, each no more than 255.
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
    for (const ParseCase& c : cases) EXPECT_EQ(read_back(c.text), c.read) << c.text;
    // parse_prefix requires the length, so a bare address yields no value.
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
    // Addresses from 224 upward have no classful length.
    for (const auto& [text, length] : cases) EXPECT_EQ(classful_length(*parse_address(text)), length) << text;
}

} // namespace
} // namespace routesim
