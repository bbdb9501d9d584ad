// GEOREF and MGRS texts: every text the library writes is valid, reads back
// and names the cell or square that holds the point; texts that are not
// GEOREF or MGRS are refused. The engine's own reference outputs are read
// where the shared reference folder is present; the fixture rows below keep
// the same checks running without it.
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "api_fixture.hpp"

namespace gxr_test {
namespace {

// The shared folder of reference data, or empty when this checkout has none.
std::string referenceDirectory() {
    const char* env = std::getenv("GXR_REFERENCE_DATA");
    const std::string dir = env != nullptr ? env : GXR_TEST_REFERENCE_DATA;
    return fs::is_directory(dir) ? dir : std::string();
}

// A row of the engine's reference tests: tab-separated fields.
std::vector<std::vector<std::string>> referenceRows(const std::string& file) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(fs::path(referenceDirectory()) / "geotrans39" / file);
    std::string line;
    for (int header = 0; header < 3 && std::getline(in, line); ++header) {}
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        for (std::string& f : fields)
            while (!f.empty() && (f.back() == ' ' || f.back() == '\r')) f.pop_back();
        if (fields.size() > 14) rows.push_back(std::move(fields));
    }
    return rows;
}

class GridTextTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        ASSERT_EQ(initialise(), GXR_OK);
    }

    // The text of one point at the precision, or the status that refused it.
    int write(const char* system, double lat, double lon, int precision, std::string* text,
              const char* datum = "WGE") {
        GxrCoordParams params{};
        params.precision = precision;
        const GxrPoint3 p = geodetic(lat, lon);
        GxrPointArray result{};
        const int status = GXR_CoordinatesConvert(datum, datum, "GD", system, nullptr, &params, 1, &p,
                                                  &result, &diagnostic_);
        const GxrGridPoint& g = *static_cast<const GxrGridPoint*>(result.points);
        if (status == GXR_OK) *text = std::strcmp(system, "MG") == 0 ? g.mgrs : g.georef;
        GXR_PtrFree(&result.points);
        return status;
    }

    // The point a text reads as, or the status that refused it.
    int read(const char* system, const std::string& text, double* lat, double* lon,
             const char* datum = "WGE") {
        GxrGridPoint g{};
        std::snprintf(std::strcmp(system, "MG") == 0 ? g.mgrs : g.georef, 21, "%s", text.c_str());
        GxrPointArray result{};
        const int status = GXR_CoordinatesConvert(datum, datum, system, "GD", nullptr, nullptr, 1, &g,
                                                  &result, &diagnostic_);
        const GxrPoint3& p = *static_cast<const GxrPoint3*>(result.points);
        *lat = p.geodetic.latitude;
        *lon = p.geodetic.longitude;
        GXR_PtrFree(&result.points);
        return status;
    }
};

// ------------------------------------------------------------------ GEOREF

// A GEOREF cell read independently of the library: south-west corner and
// size, in degrees.
struct Cell {
    double lat, lon, size;
};

constexpr double kCellMinutes[] = {60, 10, 1, 0.1, 0.01, 0.001};

std::optional<Cell> georefCell(const std::string& text, int precision) {
    static const std::string bands = "ABCDEFGHJKLMNPQRSTUVWXYZ", degrees = "ABCDEFGHJKLMNPQ";
    const std::size_t digits = (text.size() - 4) / 2;
    static constexpr std::size_t kDigits[] = {0, 2, 2, 3, 4, 5};
    if (text.size() < 4 || digits != kDigits[precision] || text.size() != 4 + 2 * digits) return std::nullopt;
    const std::size_t x = bands.find(text[0]), y = bands.find(text[1]);
    const std::size_t dx = degrees.find(text[2]), dy = degrees.find(text[3]);
    if (x == std::string::npos || y > 11 || dx == std::string::npos || dy == std::string::npos)
        return std::nullopt;
    Cell c{-90.0 + 15.0 * static_cast<double>(y) + static_cast<double>(dy),
           -180.0 + 15.0 * static_cast<double>(x) + static_cast<double>(dx), kCellMinutes[precision] / 60};
    if (digits == 0) return c;
    const double scale = std::pow(10.0, static_cast<double>(digits) - 2);
    const double lonMinutes = std::stod(text.substr(4, digits)) / scale;
    const double latMinutes = std::stod(text.substr(4 + digits)) / scale;
    if (lonMinutes >= 60 || latMinutes >= 60) return std::nullopt;
    c.lon += lonMinutes / 60;
    c.lat += latMinutes / 60;
    return c;
}

// How far outside the cell the point lies, in kilometres (0 inside).
double kilometresOutside(const Cell& c, double lat, double lon) {
    auto outside = [](double v, double low, double size) {
        constexpr double kSlack = 1e-9;
        if (v < low - kSlack) return low - v;
        if (v >= low + size + kSlack) return v - (low + size);
        return 0.0;
    };
    constexpr double kKmPerDegree = 111.2;
    return std::hypot(outside(lat, c.lat, c.size),
                      outside(lon, c.lon, c.size) * std::cos(lat * std::numbers::pi / 180)) *
           kKmPerDegree;
}

TEST_F(GridTextTest, GeorefTextsNameTheCellThatHoldsThePoint) {
    struct Case {
        double lat, lon;
        int precision;
        const char* text;
    } const cases[] = {
        // Cut toward the south-west corner, never rounded into the next cell.
        {38.99999, -77.99999, 0, "GJNJ"},
        {38.99999, -77.99999, 1, "GJNJ0050"},
        {38.99999, -77.99999, 2, "GJNJ0059"},
        {38.99, -77.99, 2, "GJNJ0059"},
        {38.99, -77.99, 5, "GJNJ0060059400"},
        {38.26, -77.74, 1, "GJNJ1010"},
        // On a boundary the cell is the one that starts there.
        {38, -77, 0, "GJPJ"},
        {38, -77, 5, "GJPJ0000000000"},
        {51.4778, -0.0015, 5, "MKQG5991028668"},
        {-33.8688, 151.2093, 5, "YDBM1255807872"},
        // The last meridian and the pole fall in the last cells.
        {90, 180, 3, "ZMQQ599599"},
        {-90, -180, 2, "AAAA0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text;
        ASSERT_EQ(write("GE", c.lat, c.lon, c.precision, &text), GXR_OK);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(GridTextTest, RandomGeorefTextsReadBackToTheirCells) {
    std::mt19937 random(25);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
    int outsideCells = 0, unreadable = 0;
    double worst = 0;
    for (int i = 0; i < 2000; ++i) {
        const double la = lat(random), lo = lon(random);
        for (int precision = 0; precision <= 5; ++precision) {
            std::string text;
            ASSERT_EQ(write("GE", la, lo, precision, &text), GXR_OK);
            const std::optional<Cell> cell = georefCell(text, precision);
            double readLat = 0, readLon = 0;
            if (!cell || read("GE", text, &readLat, &readLon) != GXR_OK) {
                ++unreadable;
                ADD_FAILURE() << la << " " << lo << " at " << precision << ": " << text << " is not GEOREF";
                continue;
            }
            // The engine reads a text as its cell's south-west corner.
            EXPECT_NEAR(readLat, cell->lat, 1e-9) << text;
            EXPECT_NEAR(readLon, cell->lon, 1e-9) << text;
            const double km = kilometresOutside(*cell, la, lo);
            if (km > 0) {
                ++outsideCells;
                worst = std::max(worst, km);
                ADD_FAILURE() << la << " " << lo << " at " << precision << ": " << text << " lies " << km
                              << " km away";
            }
        }
    }
    std::cout << "GEOREF, 2000 points at precisions 0 to 5: " << unreadable << " unreadable texts, "
              << outsideCells << " naming another cell, worst " << worst << " km\n";
}

TEST_F(GridTextTest, TextsThatAreNotGeorefAreRefused) {
    struct Case {
        const char* text;
        bool valid;
    } const cases[] = {
        {"GJPJ6000", false}, // 60 minutes
        {"GJPJ0060", false},
        {"GJNJ1", false},  // a digit without its pair
        {"GJPJ11", false}, // one digit per coordinate is no GEOREF precision
        {"GJPJ101", false},
        {"GIPJ", false}, // I and O are never letters of GEOREF
        {"GJPO", false},
        {"GNPJ", false},             // latitude bands end at M
        {"GJRJ", false},             // degree letters end at Q
        {"GJPJ000000000000", false}, // six digits per coordinate
        {"GJPJ1a10", false},
        {"GJ", false},
        {"", false},
        {"\xfcJPJ", false},
        {"GJPJ", true},
        {"gjpj1515", true}, // the engine reads lower case
        {"GJPJ5959", true},
        {" GJPJ150150 ", true},
        {"ZMQQ5999959999", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double lat = 0, lon = 0;
        const int status = read("GE", c.text, &lat, &lon);
        if (c.valid) {
            EXPECT_EQ(status, GXR_OK);
        } else {
            EXPECT_EQ(status, GXR_DTCC_ERROR);
            EXPECT_NE(diagnostic_.inputStatus, 0);
        }
    }
}

// ------------------------------------------------------------------- MGRS

// Metres between two points close together.
double metresApart(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kMetresPerDegree = 111195;
    const double dLon = std::remainder(lon2 - lon1, 360.0); // 180 E and 180 W are one meridian
    return std::hypot(lat2 - lat1, dLon * std::cos(lat1 * std::numbers::pi / 180)) * kMetresPerDegree;
}

// The square an MGRS text names, read by GeographicLib: its zone (0 for
// UPS), hemisphere, south-west corner and side in metres.
struct Square {
    int zone = 0;
    bool north = true;
    double x = 0, y = 0, size = 0;
};

std::optional<Square> squareOf(const std::string& text) {
    Square s;
    int precision = 0;
    try {
        GeographicLib::MGRS::Reverse(text, s.zone, s.north, s.x, s.y, precision, false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (s.zone < 0) return std::nullopt;
    s.size = std::pow(10.0, 5 - precision);
    return s;
}

// Whether the square holds the point, within a millimetre: the engine's
// projection and GeographicLib's agree to well below that.
bool holds(const Square& s, double lat, double lon) {
    try {
        int zone = 0;
        bool north = true;
        double x = 0, y = 0, tx = 0, ty = 0;
        GeographicLib::UTMUPS::Forward(lat, lon, zone, north, x, y, s.zone);
        int transferred = 0;
        GeographicLib::UTMUPS::Transfer(zone, north, x, y, s.zone, s.north, tx, ty, transferred);
        constexpr double kSlack = 1e-3;
        return tx >= s.x - kSlack && tx < s.x + s.size + kSlack && ty >= s.y - kSlack &&
               ty < s.y + s.size + kSlack;
    } catch (const std::exception&) {
        return false;
    }
}

// Points over the whole grid, the polar areas drawn more densely, and the
// polar square whose corner lies outside the polar area.
std::vector<std::pair<double, double>> mgrsPoints() {
    std::vector<std::pair<double, double>> points = {{-80.5, -162}, {84.5, 10}, {-80, 0}, {38, -77}};
    std::mt19937 random(252);
    std::uniform_real_distribution<double> lat(-80, 84), lon(-180, 180), south(-90, -79.5), north(83.5, 90);
    for (int i = 0; i < 600; ++i) points.emplace_back(lat(random), lon(random));
    for (int i = 0; i < 300; ++i) points.emplace_back(south(random), lon(random));
    for (int i = 0; i < 300; ++i) points.emplace_back(north(random), lon(random));
    return points;
}

TEST_F(GridTextTest, EveryMgrsTextReadsBackIntoItsSquare) {
    int unreadable = 0, outside = 0, written = 0;
    for (const auto& [lat, lon] : mgrsPoints()) {
        for (int precision = 0; precision <= 5; ++precision) {
            std::string text;
            ASSERT_EQ(write("MG", lat, lon, precision, &text), GXR_OK) << lat << " " << lon;
            ++written;
            const std::optional<Square> square = squareOf(text);
            ASSERT_TRUE(square) << text;
            EXPECT_TRUE(holds(*square, lat, lon)) << lat << " " << lon << " not in " << text;
            double readLat = 0, readLon = 0;
            if (read("MG", text, &readLat, &readLon) != GXR_OK) {
                ++unreadable;
                ADD_FAILURE() << text << " written for " << lat << " " << lon << " does not read back";
            } else if (!holds(*square, readLat, readLon)) {
                ++outside;
                ADD_FAILURE() << text << " reads as " << readLat << " " << readLon << ", outside its square";
            }
        }
    }
    std::cout << "MGRS, " << written << " texts: " << unreadable << " do not read back, " << outside
              << " read outside their square\n";
}

TEST_F(GridTextTest, TextsThatAreNotMgrsAreRefused) {
    struct Case {
        const char* text;
        bool valid;
    } const cases[] = {
        {"\xfc"
         "7NdV",
         false},          // leaked 2 KiB in the engine when it saw it
        {"7NDV", false},  // square DV lies outside band N of zone 7
        {"18SUZ", false}, // Z is no row letter
        {"61SUH", false},
        {"18IUH", false},
        {"18SUH1", false}, // odd digits
        {"18SUH123456123456", false},
        {"AAA", false}, // no such polar square
        {"18", false},
        {"", false},
        {"18SUH", true},
        {"18suh2407", true}, // the engine reads lower case
        {"18S UH 24396 07702", true},
        {"AUB", true}, // a polar square whose corner lies outside the polar area
        {"ZAC0000000001", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double lat = 0, lon = 0;
        const int status = read("MG", c.text, &lat, &lon);
        if (c.valid) {
            EXPECT_EQ(status, GXR_OK);
        } else {
            EXPECT_EQ(status, GXR_DTCC_ERROR);
            EXPECT_NE(diagnostic_.inputStatus, 0);
        }
    }
}

// On datums of Clarke 1866, Clarke 1880 and Bessel 1841 the engine letters
// the rows of its squares the old way, ten rows on from the current one; its
// texts there were once read with the current lettering and refused, or
// read 1000 km away.
TEST_F(GridTextTest, TextsOnOldLetteredDatumsReadBack) {
    struct Case {
        const char* datum;
        double lat, lon;
    } const cases[] = {
        {"NAS-C", 38, -77}, {"NAS-C", -0.5, -80}, {"ARF-A", -22, 24}, {"TOY-M", 36, 139}, {"SCK", -22, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datum);
        std::string text, current;
        ASSERT_EQ(write("MG", c.lat, c.lon, 5, &text, c.datum), GXR_OK);
        ASSERT_EQ(write("MG", c.lat, c.lon, 5, &current), GXR_OK);
        EXPECT_NE(text.substr(0, 5), current.substr(0, 5)) << text << " lettered as on WGS 84";
        double lat = 0, lon = 0;
        ASSERT_EQ(read("MG", text, &lat, &lon, c.datum), GXR_OK) << text;
        // The square's corner, within the 1 m square of the point.
        EXPECT_LT(metresApart(c.lat, c.lon, lat, lon), 1.5) << text << " reads as " << lat << " " << lon;
    }
}

// The engine kept two objects of some 2 KiB for every such text it refused,
// so a long-running caller reading bad texts grew without bound.
TEST_F(GridTextTest, RefusedMgrsTextsLeaveNoMemoryBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps its own heap";
#else
    double lat = 0, lon = 0;
    ASSERT_EQ(read("MG", "7NDV", &lat, &lon), GXR_DTCC_ERROR); // the engine's state settles first
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(read("MG", "7NDV", &lat, &lon), GXR_DTCC_ERROR);
        ASSERT_EQ(read("MG",
                       "\xfc"
                       "7NdV",
                       &lat, &lon),
                  GXR_DTCC_ERROR);
    }
    EXPECT_LT(mallinfo2().uordblks, before + 64 * 1024);
#endif
}

// The engine's reference rows: geodetic points on 100 km square corners and
// edges to MGRS, and MGRS texts to geodetic points. OUTPUT is the published
// answer, CALCULATED what the engine's version 3.9 wrote.
struct GeoToMgrsRow {
    double lat, lon;
    const char* output;
    const char* calculated;
};

// Rows of geoToMgrs_WE.txt, grids.txt and geoToMgrs_pss_we.txt, kept here so
// that a checkout without the reference folder still runs them.
const GeoToMgrsRow kGeoToMgrsRows[] = {
    {0.000000, -0.592328, "30NYF6799300000", "30NYF6799300000"},
    {0.000000, 1.202947, "31NCA0000000000", "31NBA9999900000"},
    {4.521318, 1.197373, "31NCF0000000000", "31NBE9999999999"},
    {0.000000, 6.592328, "32NKF3200700000", "32NKF3200600000"},
    {40.000000, -180.000000, "01TBE4390032069", "01TBE4390032069"},
    {40.000000, 179.999990, "60TYK5609932068", "60TYK5609832069"},
    {85.498700, 0.000000, "ZAC0000000001", "ZAC0000000001"},
    {85.409650, 11.309930, "ZBC0000000001", "ZAC9999900001"},
};

// Published and computed answers differ where a point lies within rounding
// of a boundary (its degrees are written with six decimals, some 0.1 m):
// the text must then name one of the squares that meet there.
bool acceptable(const std::string& text, const std::string& output, const std::string& calculated, double lat,
                double lon) {
    if (text == output || text == calculated) return true;
    const std::optional<Square> square = squareOf(text);
    return square && holds(*square, lat, lon);
}

TEST_F(GridTextTest, MgrsTextsAgreeWithTheEngineReferenceRows) {
    std::vector<GeoToMgrsRow> rows(std::begin(kGeoToMgrsRows), std::end(kGeoToMgrsRows));
    std::vector<std::vector<std::string>> shared;
    for (const char* file : {"geoToMgrs_WE.txt", "geoToMgrs_psn_we.txt", "geoToMgrs_pss_we.txt"})
        for (auto& r : referenceRows(file)) shared.push_back(std::move(r));
    for (const auto& r : shared)
        rows.push_back({std::stod(r[7]), std::stod(r[8]), r[10].c_str(), r[13].c_str()});
    int published = 0, computed = 0, other = 0;
    for (const GeoToMgrsRow& row : rows) {
        std::string text;
        ASSERT_EQ(write("MG", row.lat, row.lon, 5, &text), GXR_OK) << row.lat << " " << row.lon;
        if (text == row.output)
            ++published;
        else if (text == row.calculated)
            ++computed;
        else
            ++other;
        EXPECT_TRUE(acceptable(text, row.output, row.calculated, row.lat, row.lon))
            << row.lat << " " << row.lon << ": " << text << ", published " << row.output << ", 3.9 "
            << row.calculated;
    }
    std::cout << rows.size() << " rows to MGRS: " << published << " as published, " << computed
              << " as 3.9 computed, " << other << " neither\n";
}

struct MgrsToGeoRow {
    const char* text;
    double lat, lon; // as 3.9 computed them
};

const MgrsToGeoRow kMgrsToGeoRows[] = {
    {"30NYF6799300000", 0.000000, -0.592328},  {"31NBF0000000000", 4.518516, 0.296624},
    {"32VJR9775814135", 63.129341, 3.000008},  {"AZB0000000003", -80.075273, -174.805557},
    {"BAB0000000003", -80.115838, 180.000000}, {"YZC0000000001", 85.409641, -11.309955},
};

// The published points of these rows are not always the texts' corners
// (near the poles they lie up to 0.6 m away), so the texts are held to what
// 3.9 computed, written with six decimals (at most 0.1 m).
TEST_F(GridTextTest, MgrsTextsReadAsTheEngineReferenceRowsSay) {
    std::vector<std::tuple<std::string, double, double>> rows;
    for (const MgrsToGeoRow& r : kMgrsToGeoRows) rows.emplace_back(r.text, r.lat, r.lon);
    for (const char* file : {"mgrsToGeo_WE.every10th.txt", "mgrsToGeo_psn_we.txt", "mgrsToGeo_pss_we.txt"})
        for (const auto& r : referenceRows(file)) rows.emplace_back(r[7], std::stod(r[13]), std::stod(r[14]));
    double worst = 0;
    for (const auto& [text, lat, lon] : rows) {
        double readLat = 0, readLon = 0;
        ASSERT_EQ(read("MG", text, &readLat, &readLon), GXR_OK) << text;
        const double metres = metresApart(lat, lon, readLat, readLon);
        worst = std::max(worst, metres);
        EXPECT_LT(metres, 0.1) << text << " reads as " << readLat << " " << readLon;
    }
    std::cout << rows.size() << " MGRS texts read: at most " << worst << " m from what 3.9 computed\n";
}

} // namespace
} // namespace gxr_test
