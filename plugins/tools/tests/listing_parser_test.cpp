// The listing reader on single lines where the columns alone would mislead,
// and on input that is longer than its fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bgp_listing.hpp"
#include "bounded_text.hpp"

namespace {

using tovra::ListingParser;
using tovra::Outcome;
using tovra::Route;

// One fed listing: the outcome of each line in order, a copy of the route from the latest line
// that gave kRoute, and the parser itself, so a test can still query it afterwards (incomplete(),
// router_id()).
struct Fed {
    std::vector<Outcome> outcomes;
    Route last{};
    ListingParser parser;
};

// Feeds the router ID line, then the lines.
std::unique_ptr<Fed> feed(const std::vector<std::string>& lines) {
    auto fed = std::make_unique<Fed>();
    // One Route is reused for every line, and it is copied into last only on kRoute, so whatever a
    // refused line leaves in it never reaches last.
    Route route{};
    // The router ID line comes first and must give kNotRouteLine. An empty ID stops the parser for
    // good (see ARouterIdPastItsFieldOrAnEmptyOneStopsTheListing), so each case starts from a
    // parser that holds a real ID.
    EXPECT_EQ(fed->parser.feed("BGP table version is 1, local router ID is 10.9.9.9\n", &route),
              Outcome::kNotRouteLine);
    for (const std::string& line : lines) {
        // Parser state carries over from line to line, so a multi-line case is read as one
        // listing: the current network, a wrapped network and a refused network all affect the
        // lines after them.
        fed->outcomes.push_back(fed->parser.feed(line.c_str(), &route));
        if (fed->outcomes.back() == Outcome::kRoute) fed->last = route;
    }
    return fed;
}

// Only the outcome of each case's last line is checked; any earlier lines set up the state that
// the last line is read against.
TEST(ListingParser, EachRouteLineEndsInOneOutcome) {
    // 126 characters plus " i" makes a path of 128, one past the 127 that
    // APathOf127CharactersStillFits shows to be the most that fits.
    const std::string path130(126, '1');
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        Outcome outcome; // of the last line
    } cases[] = {
        {"continuation before any network",
         {"*>                  192.0.2.2                0             0 300 i"},
         Outcome::kNoNetwork},
        {"locally originated",
         {"*> 10.0.0.0/8       0.0.0.0                  0         32768 i"},
         Outcome::kNoAsPath},
        {"no origin letter",
         {"*> 10.0.0.0/8       192.0.2.2                0             0 300 400"},
         Outcome::kNoOrigin},
        {"origin glued to the path",
         {"*> 10.0.0.0/8       192.0.2.2                0             0 300 400i"},
         Outcome::kNoOrigin},
        {"internal in a five-character status",
         {" *>i  10.0.0.0/8       10.0.0.9                 0    100      0 300 i"},
         Outcome::kInternal},
        {"a path past its 127 characters",
         {"*> 10.0.0.0/8       192.0.2.2                0             0 " + path130 + " i"},
         Outcome::kPathTooLong},
        {"a wrapped network whose rest is another route line",
         {"*> 203.0.113.240/28", "*> 10.0.0.0/8       192.0.2.2                0             0 300 i"},
         Outcome::kRoute},
        {"a network wrapped before a blank line", {"*> 203.0.113.240/28", ""}, Outcome::kNoAsPath},
        {"a \";\" in the path, which would split the route's line",
         {"*> 10.0.0.0/8       192.0.2.2                0             0 300;400 i"},
         Outcome::kUnwritable},
        {"a \";\" in the next hop",
         {"*> 10.0.0.0/8       192.0;2.2                0             0 300 i"},
         Outcome::kUnwritable},
        {"a carriage return inside the line",
         {"*> 10.0.0.0/8       192.0.2.2                0             0 300\r400 i"},
         Outcome::kUnwritable},
        {"a status that is not valid (RIB failure)",
         {"r> 10.0.0.0/8       192.0.2.2                0             0 300 i"},
         Outcome::kNotValid},
        {"a header after the router ID",
         {"Status codes: s suppressed, d damped, h history, * valid, > best"},
         Outcome::kNotRouteLine},
        {"the column titles",
         {"   Network          Next Hop            Metric LocPrf Weight Path"},
         Outcome::kNotRouteLine},
        // Refused rather than cut: a cut field would name another network,
        // next hop or number.
        {"a network past its 255 characters",
         {"*> " + std::string(256, '1') + " 192.0.2.2 0 0 300 i"},
         Outcome::kFieldTooLong},
        {"a next hop past its 63 characters",
         {"*> 10.0.0.0/8       " + std::string(64, '2') + " 0 0 300 i"},
         Outcome::kFieldTooLong},
        {"a local preference past its 31 characters",
         {"*> 10.0.0.0/8       1 " + std::string(33, '3') + " 300 i"},
         Outcome::kFieldTooLong},
        {"a continuation below a refused network is not filed under the one before",
         {"*> 10.0.0.0/8       192.0.2.2                0             0 300 i",
          "*> " + std::string(256, '1') + " 192.0.2.2 0 0 300 i",
          "*>                  192.0.2.3                0             0 300 i"},
         Outcome::kNoNetwork},
    };
    // Each case gets a fresh Fed, so no state leaks between cases; the << c.what names the failing
    // case in the report.
    for (const Case& c : cases) {
        const auto fed = feed(c.lines);
        EXPECT_EQ(fed->outcomes.back(), c.outcome) << c.what;
    }
    // cases[6] is the wrapped network whose next line is a complete route line of its own. The
    // wrapped network never gets its rest, and the parser counts it as one incomplete route.
    EXPECT_EQ(feed(cases[6].lines)->parser.incomplete(), 1);
}

// The routes a listing gives, as "network;next hop;path", with the
// outcome of every line.
struct Read {
    // The outcome of every line, including the router ID line's absence: read_lines feeds that
    // line itself and does not record it.
    std::vector<Outcome> outcomes;
    // Each route is written as network;next_hop;path, where path already ends in ";" and the
    // origin letter, for example "300,400;i".
    std::vector<std::string> routes;
};
// Starts from feed({}), a parser that has read only the router ID line, then feeds every line and
// keeps the routes in listing order.
Read read_lines(const std::vector<std::string>& lines) {
    const auto fed = feed({});
    Read read;
    Route route{};
    for (const std::string& line : lines) {
        read.outcomes.push_back(fed->parser.feed(line.c_str(), &route));
        if (read.outcomes.back() == Outcome::kRoute)
            read.routes.push_back(std::string(route.network) + ";" + route.next_hop + ";" + route.path);
    }
    return read;
}

// Regression: a history, damped, suppressed or RIB-failure line did not
// become the current network, so the paths printed under it were filed
// under the last valid network above.
TEST(ListingParser, EveryRouteLineSetsTheCurrentNetworkWhateverItsStatus) {
    const Read read = read_lines({
        "*> 10.1.0.0/16      192.0.2.2                0             0 300 400 i",
        "h  10.2.0.0/16      192.0.2.5                0             0 300 500 i",
        "*                   192.0.2.6                0             0 300 500 i",
        "d  10.3.0.0/16      192.0.2.7                0             0 300 i",
        "h                   192.0.2.8                0             0 300 i",
        "*>                  192.0.2.9                0             0 300 i",
        "s> 10.4.0.0/16      192.0.2.10               0             0 300 i",
        "*                   192.0.2.11               0             0 300 i",
        "r> 10.5.0.0/16      192.0.2.12               0             0 300 i",
        "r>i                 10.0.0.9                 0    100      0 300 i",
        "*                   192.0.2.13               0             0 300 i",
        "h  203.0.113.240/28",
        "                    192.0.2.14               0             0 300 i",
        "*                   192.0.2.15               0             0 300 i",
    });
    EXPECT_EQ(read.outcomes,
              (std::vector<Outcome>{Outcome::kRoute, Outcome::kNotValid, Outcome::kRoute, Outcome::kNotValid,
                                    Outcome::kNotValid, Outcome::kRoute, Outcome::kNotValid, Outcome::kRoute,
                                    Outcome::kNotValid, Outcome::kNotValid, Outcome::kRoute,
                                    Outcome::kWrapped, Outcome::kNotValid, Outcome::kRoute}));
    EXPECT_EQ(read.routes, (std::vector<std::string>{
                               "10.1.0.0/16;192.0.2.2;300,400;i",
                               "10.2.0.0/16;192.0.2.6;300,500;i",
                               "10.3.0.0/16;192.0.2.9;300;i",
                               "10.4.0.0/16;192.0.2.11;300;i",
                               "10.5.0.0/16;192.0.2.13;300;i",
                               "203.0.113.240/28;192.0.2.15;300;i",
                           }));
}

// Regression: lines with an origin validation mark before the status were
// not read at all.
TEST(ListingParser, ValidationMarksBeforeTheStatusAreRead) {
    const Read read = read_lines({
        "V*>  10.1.0.0/16      192.0.2.2                0             0 300 i",
        "N*   10.2.0.0/16      192.0.2.3                0             0 300 ?",
        " V*> 10.3.0.0/16      192.0.2.4                0             0 300 e",
        "I*>i 10.4.0.0/16      10.0.0.9                 0    100      0 300 i",
        "N*                    192.0.2.5                0             0 300 400 i",
        "Vh   10.5.0.0/16      192.0.2.6                0             0 300 i",
        "RPKI validation codes: V valid, I invalid, N Not found",
    });
    EXPECT_EQ(read.outcomes,
              (std::vector<Outcome>{Outcome::kRoute, Outcome::kRoute, Outcome::kRoute, Outcome::kInternal,
                                    Outcome::kRoute, Outcome::kNotValid, Outcome::kNotRouteLine}));
    EXPECT_EQ(read.routes, (std::vector<std::string>{
                               "10.1.0.0/16;192.0.2.2;300;i",
                               "10.2.0.0/16;192.0.2.3;300;?",
                               "10.3.0.0/16;192.0.2.4;300;e",
                               "10.4.0.0/16;192.0.2.5;300,400;i",
                           }));
}

// Regression: ", vrf id 0" after the ID was taken into it, and the file
// named after it never assigned.
TEST(ListingParser, TheRouterIdIsTheFirstWordAfterItsMark) {
    struct Case {
        const char* line;
        const char* id;
    } cases[] = {
        {"BGP table version is 7, local router ID is 10.0.0.1, vrf id 0", "10.0.0.1"},
        {"BGP table version is 7, local router ID is 10.0.0.1 ", "10.0.0.1"},
        {"BGP table version is 7, local router ID is 10.0.0.1\r\n", "10.0.0.1"},
        {"local router ID is 10.0.0.1\tvrf default", "10.0.0.1"},
    };
    // The ID runs from after "local router ID is " up to the first comma, blank, tab or line end;
    // the four cases cover each of these endings.
    for (const Case& c : cases) {
        ListingParser parser;
        Route route{};
        EXPECT_EQ(parser.feed(c.line, &route), Outcome::kNotRouteLine) << c.line;
        EXPECT_EQ(std::string(parser.router_id()), c.id) << c.line;
    }
    // A comma right after the mark leaves an empty ID, which stops the listing just as an
    // all-blank ID does.
    ListingParser comma_only;
    Route route{};
    EXPECT_EQ(comma_only.feed("local router ID is , vrf id 0", &route), Outcome::kStop);
}

TEST(ListingParser, APathOf127CharactersStillFits) {
    // 125 characters plus " i" is exactly 127, the longest path that fits.
    const std::string path(125, '1'); // with " i": 127
    const auto fed = feed({"*> 10.0.0.0/8       192.0.2.2                0             0 " + path + " i"});
    ASSERT_EQ(fed->outcomes.back(), Outcome::kRoute);
    // The stored path is the AS path, then ";", then the origin letter.
    EXPECT_EQ(std::string(fed->last.path), path + ";i");
}

TEST(ListingParser, ARouterIdPastItsFieldOrAnEmptyOneStopsTheListing) {
    Route route{};
    // 255 characters is the longest ID that fits; 256 is one past it.
    for (const size_t length : {size_t{255}, size_t{256}}) {
        ListingParser parser;
        const std::string id_line = "BGP table version is 1, local router ID is " + std::string(length, '7');
        const Outcome outcome = parser.feed(id_line.c_str(), &route);
        if (length == 255) {
            EXPECT_EQ(outcome, Outcome::kNotRouteLine);
            EXPECT_EQ(std::string(parser.router_id()), std::string(255, '7'));
        } else {
            // Never cut: two long IDs cut alike would share route files.
            EXPECT_EQ(outcome, Outcome::kStop);
            EXPECT_STREQ(parser.router_id(), "");
        }
    }

    ListingParser empty;
    // An ID that is only blanks gives kStop as well.
    EXPECT_EQ(empty.feed("BGP table version is 1, local router ID is   \n", &route), Outcome::kStop);
    // Once stopped, the parser stays stopped: even a well-formed route line after that gives
    // kStop.
    EXPECT_EQ(empty.feed("*> 10.0.0.0/8       192.0.2.2                0             0 300 i", &route),
              Outcome::kStop);
}

// Regression: a line holding a NUL byte swallowed the line after it, and
// its route was lost.
TEST(ListingParser, ALineHoldingNulBytesIsReadOnceAndTheNextStaysALine) {
    // The unique_ptr's deleter is fclose, so the temporary file is closed on every exit, including
    // a failed ASSERT.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    using namespace std::string_literals;
    const std::string text = "*> 10.1.0.0/16      192.0.2.2                0             0 300 i\r\0\n"s +
                             "*> 10.2.0.0/16      192.0.2.3    \0            0             0 300 i\n"s +
                             "\0\n"s + "*> 10.3.0.0/16      192.0.2.4                0             0 300 i\n";
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.get()), text.size());
    std::rewind(file.get());
    std::vector<std::string> lines;
    char line[tovra::kLineSize];
    while (tovra::read_listing_line(file.get(), line)) lines.emplace_back(line);
    // Four reads for four newline-ended lines: no NUL made a line merge with the one after it.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "*> 10.3.0.0/16      192.0.2.4                0             0 300 i\n");
    const Read read = read_lines(lines);
    EXPECT_EQ(read.routes,
              (std::vector<std::string>{"10.1.0.0/16;192.0.2.2;300;i", "10.2.0.0/16;192.0.2.3;300;i",
                                        "10.3.0.0/16;192.0.2.4;300;i"}));
}

TEST(ListingParser, AnOverlongLineIsCutAndItsRestNeverReadAsALine) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    const std::string rest_as_route = "*> 10.0.0.0/8       192.0.2.2                0             0 300 i";
    // 600 "x" characters run straight into text that would be a valid route line if it were read
    // on its own.
    std::fputs((std::string(600, 'x') + rest_as_route + "\nnext\n").c_str(), file.get());
    std::rewind(file.get());
    char line[tovra::kLineSize];
    ASSERT_TRUE(tovra::read_listing_line(file.get(), line));
    // The overlong line comes back as its first 511 characters, with no newline.
    EXPECT_EQ(std::string(line), std::string(511, 'x'));
    ASSERT_TRUE(tovra::read_listing_line(file.get(), line));
    // The rest of the line, route text included, is dropped up to its newline, so the next read is
    // "next\n".
    EXPECT_EQ(std::string(line), "next\n");
    // At end of file the reader returns false.
    EXPECT_FALSE(tovra::read_listing_line(file.get(), line));
}

TEST(BoundedText, ATextThatDoesNotFitIsRefusedAndTheFieldKept) {
    char field[4] = "old";
    // "four" needs 5 bytes with its NUL and field holds 4, so the copy is refused and the old text
    // stays whole.
    EXPECT_FALSE(tools::copy_text(field, "four"));
    EXPECT_STREQ(field, "old");
    // "new" plus its NUL fills the 4 bytes exactly.
    EXPECT_TRUE(tools::copy_text(field, "new"));
    EXPECT_STREQ(field, "new");
    // An empty text is accepted and empties the field.
    EXPECT_TRUE(tools::copy_text(field, ""));
    EXPECT_STREQ(field, "");
}

} // namespace
