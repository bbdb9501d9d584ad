// Texts from files on their way to a terminal: what could steer it is
// escaped, every other character kept.
#include <gtest/gtest.h>

#include <sstream>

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

// A face's output keeps its line ends and tabs; a C1 control split across
// two writes is escaped all the same.
TEST(Printable, AStreamKeepsLineEndsAndTabs) {
    std::ostringstream out;
    {
        xeqhost::PrintableStreambuf printable(out.rdbuf());
        std::ostream shown(&printable);
        shown << "name\t\x1b[2J\n"
              << "csi\xc2";
        shown << "\x9b"
              << "1;1H\n"
              << "\xc2\xa0"
              << "end\xc2";
    }
    EXPECT_EQ(out.str(), "name\t\\x1B[2J\ncsi\\u009B1;1H\n\xc2\xa0"
                         "end\\xC2");
}

} // namespace
