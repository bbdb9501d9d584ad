#include "gridtext.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine.h"
#include "texts.h"

namespace gxr::engine {

namespace {

// GEOREF's letters: 15-degree bands of longitude and latitude, then degrees
// within them; I and O are never used.
constexpr std::string_view kLongitudeBands = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view kLatitudeBands = "ABCDEFGHJKLM";
constexpr std::string_view kDegreeLetters = "ABCDEFGHJKLMNPQ";

// Thousandths of a minute, the finest unit of the texts; every coarser
// precision is a whole number of them, so all precisions cut alike.
constexpr std::int64_t kUnitsPerMinute = 1000;
constexpr std::int64_t kUnitsPerDegree = 60 * kUnitsPerMinute;
// Degrees travel to the engine and back in radians, which moves a value on a
// cell boundary by some 1e-14 degrees either way; a shift below this many
// units (0.2 micrometres) is taken as lying on the boundary.
constexpr long double kBoundarySlack = 1e-7L;

// The units east of 180 W (north of 90 S) of an angle in degrees, held
// inside the span so that 180 E and 90 N fall in the last cell.
std::int64_t unitsFrom(long double degrees, long double start, std::int64_t span) {
    const long double units = std::floor((degrees - start) * kUnitsPerDegree + kBoundarySlack);
    if (!(units >= 0)) return 0;
    return std::min(static_cast<std::int64_t>(units), span * kUnitsPerDegree - 1);
}

// The digits of the minutes in the text at precision 1 to 5.
std::string minuteDigits(std::int64_t units, int precision) {
    const std::int64_t thousandths = units % kUnitsPerDegree;
    static constexpr std::int64_t kDivisor[] = {0, 10000, 1000, 100, 10, 1};
    static constexpr int kWidth[] = {0, 1, 2, 3, 4, 5};
    std::string digits = std::to_string(thousandths / kDivisor[precision]);
    digits.insert(0, static_cast<std::size_t>(kWidth[precision]) - digits.size(), '0');
    // Tens of minutes are written as whole minutes, as GEOREF has no digit
    // count of its own for them.
    if (precision == 1) digits += '0';
    return digits;
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool oneOf(std::string_view letters, char c) { return letters.find(upper(c)) != std::string_view::npos; }

int twoDigits(std::string_view d) { return (d[0] - '0') * 10 + (d[1] - '0'); }

} // namespace

std::string georefText(double latitude, double longitude, int precision) {
    const long double degreesPerRadian = 180.0L / std::numbers::pi_v<long double>;
    long double lon = longitude * degreesPerRadian;
    if (lon >= 180) lon -= 360;
    const std::int64_t x = unitsFrom(lon, -180, 360);
    const std::int64_t y = unitsFrom(latitude * degreesPerRadian, -90, 180);
    const std::int64_t xDegrees = x / kUnitsPerDegree, yDegrees = y / kUnitsPerDegree;
    std::string text{kLongitudeBands[static_cast<std::size_t>(xDegrees / 15)],
                     kLatitudeBands[static_cast<std::size_t>(yDegrees / 15)],
                     kDegreeLetters[static_cast<std::size_t>(xDegrees % 15)],
                     kDegreeLetters[static_cast<std::size_t>(yDegrees % 15)]};
    if (precision > 0) text += minuteDigits(x, precision) + minuteDigits(y, precision);
    return text;
}

long georefTextBits(std::string_view text) {
    text = trim(text);
    if (text.size() < 4 || !oneOf(kLongitudeBands, text[0]) || !oneOf(kLatitudeBands, text[1]) ||
        !oneOf(kDegreeLetters, text[2]) || !oneOf(kDegreeLetters, text[3]))
        return kGeorefStringError;
    const std::string_view digits = text.substr(4);
    // Whole minutes and up to three decimals of them, for each coordinate.
    const std::size_t half = digits.size() / 2;
    if (digits.size() % 2 != 0 || (half != 0 && (half < 2 || half > 5)) ||
        !std::all_of(digits.begin(), digits.end(), isDigit))
        return kGeorefStringError;
    if (half == 0) return 0;
    long bits = 0;
    if (twoDigits(digits.substr(0, 2)) >= 60) bits |= kGeorefLongitudeMinuteError;
    if (twoDigits(digits.substr(half, 2)) >= 60) bits |= kGeorefLatitudeMinuteError;
    return bits;
}

namespace {

constexpr double kSquareMetres = 100000;

// UTM's 100 km squares: columns lettered in three sets by zone, rows in a
// cycle of twenty that repeats every 2000 km; I and O are never used.
constexpr std::string_view kUtmBands = "CDEFGHJKLMNPQRSTUVWX";
constexpr std::string_view kUtmColumns[] = {"ABCDEFGH", "JKLMNPQR", "STUVWXYZ"};
constexpr std::string_view kUtmRows = "ABCDEFGHJKLMNPQRSTUV";
constexpr int kRowCycle = 20;

// The rows, in 100 km north of the equator (negative south), of the squares
// each band's area meets, C to X. A band spans fewer rows than the cycle, so
// the row letter names one of them at most.
struct BandRows {
    int first, last;
};
constexpr BandRows kBandRows[] = {
    {-90, -80}, {-81, -71}, {-72, -63}, {-63, -54}, {-54, -45}, {-45, -36}, {-36, -27},
    {-27, -18}, {-18, -9},  {-9, -1},   {0, 8},     {8, 17},    {17, 26},   {26, 35},
    {35, 44},   {44, 53},   {53, 62},   {62, 71},   {70, 80},   {79, 94},
};
// Parallels bow poleward away from the central meridian, so some band limits
// cross a row only under some of its columns: there the band holds only the
// squares of those columns (bit c for the column whose easting starts at
// (c + 1) 100 km). Elsewhere a row a limit crosses belongs to both bands.
struct PartialRow {
    char band;
    int row;
    unsigned columns;
};
constexpr PartialRow kPartialRows[] = {
    {'C', -80, 0b01111110}, {'D', -81, 0b11000011}, {'D', -71, 0b00111100}, {'E', -72, 0b11100111},
    {'V', 71, 0b11100111},  {'W', 70, 0b00111100},  {'W', 80, 0b11000011},  {'X', 79, 0b01111110},
};

// The row letter at the equator: odd zones, then even zones.
constexpr int kEquatorRow[2][2] = {{0, 5}, {10, 15}}; // current, old lettering

// UPS's squares, by band: the column letters from the first column's
// easting on, in 100 km; the rows of each polar area likewise.
struct PolarBand {
    char band;
    bool north;
    std::string_view columns;
    int firstColumn;
};
constexpr PolarBand kPolarBands[] = {
    {'A', false, "JKLPQRSTUXYZ", 8},
    {'B', false, "ABCFGHJKLPQR", 20},
    {'Y', true, "RSTUXYZ", 13},
    {'Z', true, "ABCFGHJ", 20},
};
constexpr std::string_view kSouthPolarRows = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view kNorthPolarRows = "ABCDEFGHJKLMNP";
constexpr int kSouthPolarFirstRow = 8, kNorthPolarFirstRow = 13;

constexpr int kMaxZone = 60;
constexpr int kMaxPrecision = 5;

int letterIndex(std::string_view letters, char c) {
    const std::size_t i = letters.find(upper(c));
    return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

// The UTM row of the square, or nothing where the band has no such square.
std::optional<int> utmRow(int band, int column, int rowLetter, int zone, MgrsLettering lettering) {
    const int scheme = lettering == MgrsLettering::old ? 1 : 0;
    const int cycleRow = (rowLetter - kEquatorRow[scheme][zone % 2 == 0 ? 1 : 0] + kRowCycle) % kRowCycle;
    const BandRows rows = kBandRows[band];
    const int row = rows.first + ((cycleRow - rows.first) % kRowCycle + kRowCycle) % kRowCycle;
    if (row > rows.last) return std::nullopt;
    for (const PartialRow& p : kPartialRows)
        if (p.band == kUtmBands[static_cast<std::size_t>(band)] && p.row == row &&
            (p.columns >> column & 1U) == 0)
            return std::nullopt;
    return row;
}

} // namespace

MgrsLettering mgrsLettering(std::string_view ellipsoidCode) {
    for (std::string_view old : {"CC", "CD", "BR", "BN"})
        if (ellipsoidCode == old) return MgrsLettering::old;
    return MgrsLettering::current;
}

std::optional<MgrsReading> readMgrs(std::string_view text, MgrsLettering lettering) {
    std::string compact;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        compact += c;
    }
    // Zone, band, square and at most ten digits.
    if (compact.size() > 15) return std::nullopt;
    std::string_view t = compact;
    std::size_t zoneDigits = 0;
    while (zoneDigits < t.size() && isDigit(t[zoneDigits])) ++zoneDigits;
    if (zoneDigits > 2) return std::nullopt;
    const int zone = zoneDigits == 0 ? 0 : std::stoi(std::string(t.substr(0, zoneDigits)));
    if (zoneDigits > 0 && (zone < 1 || zone > kMaxZone)) return std::nullopt;
    t.remove_prefix(zoneDigits);
    if (t.size() < 3) return std::nullopt;
    const std::string_view digits = t.substr(3);
    if (digits.size() % 2 != 0 || digits.size() > 2 * kMaxPrecision ||
        !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;

    MgrsReading r;
    long column = 0, row = 0; // of the square, in 100 km
    if (zone == 0) {
        const auto band = std::find_if(std::begin(kPolarBands), std::end(kPolarBands),
                                       [&](const PolarBand& b) { return b.band == upper(t[0]); });
        if (band == std::end(kPolarBands)) return std::nullopt;
        const int c = letterIndex(band->columns, t[1]);
        const int w = letterIndex(band->north ? kNorthPolarRows : kSouthPolarRows, t[2]);
        if (c < 0 || w < 0) return std::nullopt;
        r.polar = true;
        r.hemisphere = band->north ? 'N' : 'S';
        column = band->firstColumn + c;
        row = (band->north ? kNorthPolarFirstRow : kSouthPolarFirstRow) + w;
    } else {
        const int band = letterIndex(kUtmBands, t[0]);
        const int c = letterIndex(kUtmColumns[(zone - 1) % 3], t[1]);
        const int w = letterIndex(kUtmRows, t[2]);
        if (band < 0 || c < 0 || w < 0) return std::nullopt;
        const std::optional<int> utm = utmRow(band, c, w, zone, lettering);
        if (!utm) return std::nullopt;
        r.zone = zone;
        r.hemisphere = *utm < 0 ? 'S' : 'N';
        column = c + 1;
        // Southern northings start 10,000 km south of the equator.
        row = *utm < 0 ? *utm + 100 : *utm;
    }
    // The digits: as many for the easting as for the northing, within the square.
    const std::size_t half = digits.size() / 2;
    const double unit = kSquareMetres / std::pow(10.0, static_cast<double>(half));
    const auto within = [&](std::string_view d) {
        return d.empty() ? 0.0 : std::stod(std::string(d)) * unit;
    };
    r.easting = static_cast<double>(column) * kSquareMetres + within(digits.substr(0, half));
    r.northing = static_cast<double>(row) * kSquareMetres + within(digits.substr(half));
    return r;
}

} // namespace gxr::engine
