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

// The outcome of each fed line in order, the Route of the latest kRoute, and the parser itself, so
// tests can ask for incomplete() or router_id() afterwards.
struct Fed {
    std::vector<Outcome> outcomes;
    Route last{};
    ListingParser parser;
};

// Feeds the router ID line, then the lines.
std::unique_ptr<Fed> feed(const std::vector<std::string>& lines) {
    auto fed = std::make_unique<Fed>();
    // One Route is shared by all lines, so a refused line may leave fields from an earlier one.
    // Only kRoute copies it into last.
    Route route{};
    // The parser reads nothing as a route until it has a router ID, so every case starts with this
    // line.
    EXPECT_EQ(fed->parser.feed("BGP table version is 1, local router ID is 10.9.9.9\n", &route),
              Outcome::kNotRouteLine);
    for (const std::string& line : lines) {
        fed->outcomes.push_back(fed->parser.feed(line.c_str(), &route));
        if (fed->outcomes.back() == Outcome::kRoute) fed->last = route;
    }
    return fed;
}

TEST(ListingParser, EachRouteLineEndsInOneOutcome) {
    // 126 characters, plus " i", make 128: one past the 127 a path may hold, so that case gives
    // kPathTooLong.
    const std::string path130(126, '1');
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        // Only the last line's outcome is checked. Earlier lines in a case, such as a wrapped
        // network, just set up the parser's state.
        Outcome outcome; // of the last line
    } cases[] = {
        {"continuation before any network", {"*>                  192.0.2.2                0             0 300 i"},
         Outcome::kNoNetwork},
        {"locally originated", {"*> 10.0.0.0/8       0.0.0.0                  0         32768 i"}, Outcome::kNoAsPath},
        {"no origin letter", {"*> 10.0.0.0/8       192.0.2.2                0             0 300 400"}, Outcome::kNoOrigin},
        {"origin glued to the path", {"*> 10.0.0.0/8       192.0.2.2                0             0 300 400i"},
         Outcome::kNoOrigin},
        {"internal in a five-character status", {" *>i  10.0.0.0/8       10.0.0.9                 0    100      0 300 i"},
         Outcome::kInternal},
        {"a path past its 127 characters", {"*> 10.0.0.0/8       192.0.2.2                0             0 " + path130 + " i"},
         Outcome::kPathTooLong},
        {"a wrapped network whose rest is another route line",
         {"*> 203.0.113.240/28", "*> 10.0.0.0/8       192.0.2.2                0             0 300 i"}, Outcome::kRoute},
        {"a network wrapped before a blank line", {"*> 203.0.113.240/28", ""}, Outcome::kNoAsPath},
        {"a status that is not valid (RIB failure)", {"r> 10.0.0.0/8       192.0.2.2                0             0 300 i"},
         Outcome::kNotRouteLine},
        // Refused rather than cut: a cut field would name another network,
        // next hop or number.
        {"a network past its 255 characters", {"*> " + std::string(256, '1') + " 192.0.2.2 0 0 300 i"},
         Outcome::kFieldTooLong},
        {"a next hop past its 63 characters", {"*> 10.0.0.0/8       " + std::string(64, '2') + " 0 0 300 i"},
         Outcome::kFieldTooLong},
        {"a local preference past its 31 characters", {"*> 10.0.0.0/8       1 " + std::string(33, '3') + " 300 i"},
         Outcome::kFieldTooLong},
        {"a continuation below a refused network is not filed under the one before",
         {"*> 10.0.0.0/8       192.0.2.2                0             0 300 i",
          "*> " + std::string(256, '1') + " 192.0.2.2 0 0 300 i",
          "*>                  192.0.2.3                0             0 300 i"},
         Outcome::kNoNetwork},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh parser, so no network or wrap carries over from the case before.
        const auto fed = feed(c.lines);
        EXPECT_EQ(fed->outcomes.back(), c.outcome) << c.what;
    }
    // Case 6 is a wrapped network followed by a new route line. The wrap is abandoned and counted,
    // giving incomplete() of 1.
    EXPECT_EQ(feed(cases[6].lines)->parser.incomplete(), 1);
}

TEST(ListingParser, APathOf127CharactersStillFits) {
    const std::string path(125, '1'); // with " i": 127
    const auto fed = feed({"*> 10.0.0.0/8       192.0.2.2                0             0 " + path + " i"});
    ASSERT_EQ(fed->outcomes.back(), Outcome::kRoute);
    // The blank between the path and the origin becomes ";", and the path's own blanks would
    // become ",".
    EXPECT_EQ(std::string(fed->last.path), path + ";i");
}

TEST(ListingParser, ARouterIdPastItsFieldOrAnEmptyOneStopsTheListing) {
    Route route{};
    // 255 characters is the longest ID the field takes; 256 is one too many.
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
            // A refused ID leaves router_id() empty rather than holding a cut part.
            EXPECT_STREQ(parser.router_id(), "");
        }
    }

    ListingParser empty;
    // An ID of blanks only trims to empty, so the parser stops. From then on every line, even a
    // valid route line, gives kStop.
    EXPECT_EQ(empty.feed("BGP table version is 1, local router ID is   \n", &route), Outcome::kStop);
    EXPECT_EQ(empty.feed("*> 10.0.0.0/8       192.0.2.2                0             0 300 i", &route),
              Outcome::kStop);
}

TEST(ListingParser, AnOverlongLineIsCutAndItsRestNeverReadAsALine) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    const std::string rest_as_route = "*> 10.0.0.0/8       192.0.2.2                0             0 300 i";
    // A line of 600 "x" followed by a complete route text. read_listing_line keeps the first 511
    // characters and discards the rest through its newline, so the route text never comes back as
    // a line.
    std::fputs((std::string(600, 'x') + rest_as_route + "\nnext\n").c_str(), file.get());
    std::rewind(file.get());
    char line[tovra::kLineSize];
    ASSERT_TRUE(tovra::read_listing_line(file.get(), line));
    EXPECT_EQ(std::string(line), std::string(511, 'x'));
    ASSERT_TRUE(tovra::read_listing_line(file.get(), line));
    EXPECT_EQ(std::string(line), "next\n");
    // After "next" the file is at its end, and read_listing_line reports false.
    EXPECT_FALSE(tovra::read_listing_line(file.get(), line));
}

TEST(BoundedText, ATextThatDoesNotFitIsRefusedAndTheFieldKept) {
    char field[4] = "old";
    // A field of 4 bytes holds 3 characters; "four" needs 5 bytes with its terminator, so it is
    // refused.
    EXPECT_FALSE(tools::copy_text(field, "four"));
    EXPECT_STREQ(field, "old");
    EXPECT_TRUE(tools::copy_text(field, "new"));
    EXPECT_STREQ(field, "new");
    // An empty text always fits and empties the field.
    EXPECT_TRUE(tools::copy_text(field, ""));
    EXPECT_STREQ(field, "");
}

} // namespace
