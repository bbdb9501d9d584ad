// MGRS texts read into the UTM or UPS corner point the engine converts from,
// against GeographicLib's reading as an independent oracle: every square of
// both grids, refused where it is no square of its band.
#include <GeographicLib/MGRS.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gridtext.h"

using namespace gxr::engine;

namespace {

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::optional<MgrsReading> oracle(const std::string& text) {
    MgrsReading r;
    int zone = 0, precision = 0;
    bool north = true;
    try {
        GeographicLib::MGRS::Reverse(text, zone, north, r.easting, r.northing, precision, false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (zone < 0 || precision < 0) return std::nullopt;
    r.polar = zone == 0;
    r.zone = zone;
    r.hemisphere = north ? 'N' : 'S';
    return r;
}

// Compares the readings of one text; returns whether they agree.
::testing::AssertionResult readsAsOracle(const std::string& text) {
    const std::optional<MgrsReading> expected = oracle(text);
    const std::optional<MgrsReading> got = readMgrs(text, MgrsLettering::current);
    if (!expected && !got) return ::testing::AssertionSuccess();
    if (!expected || !got)
        return ::testing::AssertionFailure()
               << text << (got ? " read, GeographicLib refuses it" : " refused");
    if (got->polar != expected->polar || got->zone != expected->zone ||
        got->hemisphere != expected->hemisphere || got->easting != expected->easting ||
        got->northing != expected->northing)
        return ::testing::AssertionFailure()
               << text << " reads as " << got->zone << got->hemisphere << " " << got->easting << " "
               << got->northing << ", GeographicLib " << expected->zone << expected->hemisphere << " "
               << expected->easting << " " << expected->northing;
    return ::testing::AssertionSuccess();
}

// The column sets repeat every three zones and the row letters every two:
// the first six zones and those at the grid's middle and end cover them.
constexpr int kZones[] = {1, 2, 3, 4, 5, 6, 31, 32, 59, 60};

TEST(MgrsReading, EveryUtmSquareAsGeographicLibReadsIt) {
    int read = 0;
    for (int zone : kZones) {
        for (char band : kLetters) {
            for (char column : kLetters) {
                for (char row : kLetters) {
                    const std::string text = std::to_string(zone) + band + column + row;
                    ASSERT_TRUE(readsAsOracle(text));
                    read += readMgrs(text, MgrsLettering::current).has_value();
                }
            }
        }
    }
    // Each zone has some 1,200 squares over its twenty bands.
    EXPECT_GT(read, 10 * 1100);
}

TEST(MgrsReading, EveryUpsSquareAsGeographicLibReadsIt) {
    for (char band : kLetters)
        for (char column : kLetters)
            for (char row : kLetters) ASSERT_TRUE(readsAsOracle(std::string{band, column, row}));
}

TEST(MgrsReading, DigitsZonesAndSpellingsAsGeographicLibReadsThem) {
    const char* texts[] = {
        "18SUH2439607702",
        "18SUH243077",
        "18SUH24",
        "18SUH2439",
        "18SUH243960770",
        "18suh2439607702",
        "08SUH",
        "018SUH",
        "0SUH",
        "00SUH",
        "61SUH",
        "60XVA",
        "18SUH1",
        "18SUH123",
        "18SUH12345678901",
        "18SUH1234a",
        "18SUH+1",
        "18S",
        "18",
        "",
        "S",
        "SUH",
        "ZAC0000000001",
        "AUB",
        "YZC1234567890",
        "BAB99999",
        "1CAF",
        "31VDG",
        "32XNB",
        "1XAV",
        "1CHK",
    };
    for (const char* t : texts) EXPECT_TRUE(readsAsOracle(t));
    // Blanks may separate the parts, which GeographicLib does not take.
    const std::optional<MgrsReading> spaced = readMgrs("18S UH 24396 07702", MgrsLettering::current);
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->easting, 324396);
    EXPECT_EQ(spaced->northing, 4207702);
    EXPECT_FALSE(readMgrs("18SUH 24396 077021", MgrsLettering::current));
}

// The old lettering starts the row cycle ten letters later at the equator;
// the polar squares are lettered alike in both.
TEST(MgrsReading, OldLetteringIsTheCurrentTenRowsOn) {
    constexpr std::string_view kRows = "ABCDEFGHJKLMNPQRSTUV";
    for (int zone : kZones) {
        for (char band : std::string_view("CDEFGHJKLMNPQRSTUVWX")) {
            for (char column : kLetters) {
                for (std::size_t r = 0; r < kRows.size(); ++r) {
                    const std::string prefix = std::to_string(zone) + band + column;
                    const std::optional<MgrsReading> old =
                        readMgrs(prefix + kRows[r] + "1234", MgrsLettering::old);
                    const std::optional<MgrsReading> current =
                        readMgrs(prefix + kRows[(r + 10) % kRows.size()] + "1234", MgrsLettering::current);
                    ASSERT_EQ(old.has_value(), current.has_value()) << prefix << kRows[r];
                    if (old) {
                        EXPECT_EQ(old->easting, current->easting) << prefix << kRows[r];
                        EXPECT_EQ(old->northing, current->northing) << prefix << kRows[r];
                    }
                }
            }
        }
    }
    const std::optional<MgrsReading> polar = readMgrs("ZAC0000000001", MgrsLettering::old);
    ASSERT_TRUE(polar);
    EXPECT_EQ(polar->northing, oracle("ZAC0000000001")->northing);
}

TEST(MgrsReading, LetteringFollowsTheEllipsoid) {
    for (const char* code : {"CC", "CD", "BR", "BN"})
        EXPECT_EQ(mgrsLettering(code), MgrsLettering::old) << code;
    for (const char* code : {"WE", "WD", "RF", "IN", "BB", ""})
        EXPECT_EQ(mgrsLettering(code), MgrsLettering::current) << code;
}

} // namespace
