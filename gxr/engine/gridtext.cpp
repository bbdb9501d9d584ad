#include "gridtext.h"

#include <GeographicLib/MGRS.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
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

}  // namespace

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

std::optional<MgrsReading> readMgrs(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    compact += c;
  }
  // Zone, band, square and at most ten digits.
  if (compact.size() > 15) return std::nullopt;
  MgrsReading r;
  int zone = 0, precision = 0;
  bool north = true;
  try {
    GeographicLib::MGRS::Reverse(compact, zone, north, r.easting, r.northing, precision, false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (zone < 0 || precision < 0 || precision > 5 || !std::isfinite(r.easting) || !std::isfinite(r.northing))
    return std::nullopt;
  r.polar = zone == 0;
  r.zone = zone;
  r.hemisphere = north ? 'N' : 'S';
  return r;
}

}  // namespace gxr::engine
