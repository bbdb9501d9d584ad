// Texts from files shown on a terminal: control characters escaped, every
// other byte as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "printable.hpp"

namespace {

TEST(Printable, ControlCharactersAreEscapedAndNothingElseChanges) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"top.r1", "top.r1"},
        {"red\x1b[31mtext\x1b[0m", "red\\x1b[31mtext\\x1b[0m"}, // colours
        {"a\x1b]0;title\x07", "a\\x1b]0;title\\x07"},           // a window title
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"one\ntwo\tthree\r", "one\\x0atwo\\x09three\\x0d"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\u009b2J"},                                                           // C1 as UTF-8
        {"caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac", "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac"}, // letters, no-break space
        {"\xff\xc2", "\xff\xc2"},                                                   // not UTF-8: as it was
        {"back\\slash", "back\\slash"},
    };
    for (const auto& c : cases) EXPECT_EQ(xeq::printable(c.text), c.shown) << c.text;
}

// A face's output keeps its line ends and tabs; a C1 control split across
// two writes is escaped all the same.
TEST(Printable, AStreamKeepsLineEndsAndTabs) {
    std::ostringstream out;
    {
        xeq::PrintableStreambuf printable(out.rdbuf());
        std::ostream shown(&printable);
        shown << "name\t\x1b[2J\n"
              << "csi\xc2";
        shown << "\x9b"
              << "1;1H\n"
              << "\xc2\xa0"
              << "end\xc2";
    }
    EXPECT_EQ(out.str(), "name\t\\x1b[2J\ncsi\\u009b1;1H\n\xc2\xa0"
                         "end\xc2");
}

} // namespace
