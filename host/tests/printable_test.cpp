// Texts from files on their way to a terminal: what could steer it is
// escaped, every other character kept.
#include <gtest/gtest.h>

#include "utf8.hpp"

namespace {

TEST(Printable, ControlCharactersAndStrayBytesAreEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"top.campus.r1 10.0.0.0/8", "top.campus.r1 10.0.0.0/8"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\x1B[2Jb", "a\\x1B[2Jb"},
        {"title\x1B]0;x\x07", "title\\x1B]0;x\\x07"},
        {"two\nlines\r\t", "two\\x0Alines\\x0D\\x09"},
        {"del\x7F", "del\\x7F"},
        {"c1 \xC2\x9B"
         "31m \xC2\x80",
         "c1 \\u009B31m \\u0080"},
        {"nbsp \xC2\xA0", "nbsp \xC2\xA0"},
        {"stray \xFF\x9B end", "stray \\xFF\\x9B end"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(xeqhost::printable(text), shown) << text;
}

} // namespace
