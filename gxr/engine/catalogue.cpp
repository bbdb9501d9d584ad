// The engine's catalogues that need no tables: the coordinate systems and
// the texts of the status bits.
#include <cstring>
#include <string>
#include <string_view>

#include "engine.h"
#include "texts.h"

namespace gxr::engine {

namespace {

// Pairs an engine status bit with its text; statusText tests each entry with a bitwise and, so
// every bit here acts as a separate flag.
struct BitText {
    int bit;
    const char* text;
};

// The order of this table is the order in which statusText joins the texts of a combined status.
constexpr BitText kEngineTexts[] = {
    {kInputWarning, "Input warning"},
    {kInputError, "Input error"},
    {kOutputWarning, "Output warning"},
    {kOutputError, "Output error"},
    {kNotInitialized, "Engine not initialized"},
    {kEllipsoidFileError, "Ellipsoid file could not be loaded"},
    {kDatumError, "Datum file could not be loaded or datum/ellipsoid operation failed"},
    {kGeoidFileError, "Geoid file could not be loaded"},
    {kInvalidType, "Invalid coordinate system type"},
    {kInvalidDirection, "Invalid direction"},
    {kInvalidState, "Invalid state"},
    {kPrecisionError, "Invalid precision"},
    {kInvalidIndex, "Invalid index"},
    {kInvalidCode, "Invalid code"},
};

// The side bits are held as long, apart from the engine bits, and are looked up only one at a time
// by sideStatusText.
struct SideText {
    long bit;
    const char* text;
};

constexpr SideText kSideTexts[] = {
    {kSemiMajorAxisError, "Ellipsoid semi-major axis must be greater than zero"},
    {kSemiMinorAxisError, "Ellipsoid semi-minor axis must be greater than zero"},
    {kAxisOrderError, "Ellipsoid semi-major axis must be greater than semi-minor axis"},
    {kDatumDomainWarning, "Location is not within valid domain for current datum"},
    {kOriginLatitudeError, "Origin Latitude (or Latitude of True Scale) out of range"},
    {kCentralMeridianError, "Central Meridian out of range"},
    {kLatitudeError, "Latitude out of range"},
    {kLongitudeError, "Longitude out of range"},
    {kEastingError, "Easting/X out of range"},
    {kNorthingError, "Northing/Y out of range"},
    {kRadiusError, "Easting/Northing too far from center of projection"},
    {kHemisphereError, "Standard Parallels cannot be equal and opposite latitudes"},
    {kScaleFactorError, "Scale Factor out of range"},
    {kLongitudeWarning, "Longitude is too far from Central Meridian, distortion may be significant"},
    {kOriginLongitudeError, "Origin Longitude (or Longitude Down from Pole) out of range"},
    {kStandardParallel2Error, "Invalid 2nd Standard Parallel"},
    {kStandardParallel1Error, "Invalid 1st Standard Parallel"},
    {kStandardParallelsZeroError, "1st & 2nd Standard Parallels cannot both be zero"},
    {kZoneError, "Invalid Zone"},
    {kZoneOverrideError, "Invalid Zone Override"},
    {kMgrsStringError, "Invalid MGRS String"},
    {kGeorefStringError, "Invalid GEOREF String"},
    {kGeorefLongitudeMinuteError, "The longitude minute part of the GEOREF string is greater than 60"},
    {kGeorefLatitudeMinuteError, "The latitude minute part of the GEOREF string is greater than 60"},
};

} // namespace

// Finds the entry equal to the whole value, so a combination such as kInputWarning | kInputError,
// or an unknown bit, matches nothing and gets the empty string.
const char* engineStatusText(int bit) {
    for (const BitText& t : kEngineTexts)
        if (t.bit == bit) return t.text;
    return "";
}

// Same lookup over the side texts; a value with two bits set matches no entry.
const char* sideStatusText(long bit) {
    for (const SideText& t : kSideTexts)
        if (t.bit == bit) return t.text;
    return "";
}

// On kNotInitialized, count is left unwritten.
int Engine::systemCount(long* count) const {
    if (!initialized()) return kNotInitialized;
    *count = kSystemCount;
    return 0;
}

int Engine::systemName(long index, char* name) const {
    if (!initialized()) return kNotInitialized;
    // Indexes are one-based: index 1 reads kSystems[0], the geodetic row, so 0 and anything above
    // kSystemCount are refused.
    if (index < 1 || index > kSystemCount) return kInvalidIndex;
    copyBounded(name, kSystems[index - 1].name, kSystemNameLength);
    return 0;
}

int Engine::systemCode(long index, char* code) const {
    if (!initialized()) return kNotInitialized;
    if (index < 1 || index > kSystemCount) return kInvalidIndex;
    copyBounded(code, kSystems[index - 1].code, kSystemCodeLength);
    return 0;
}

// Maps a system code back to its one-based index, the inverse of systemCode; for example "UT"
// matches kSystems[5] and gives index 6.
int Engine::systemIndex(const char* code, long* index) const {
    if (!initialized()) return kNotInitialized;
    // A null code is reported as an invalid code rather than read.
    if (code == nullptr) return kInvalidCode;
    // strnlen reads at most 16 bytes of the caller's text before trimming and comparing.
    std::string_view wanted = trim(std::string_view(code, strnlen(code, 16)));
    for (int i = 0; i < kSystemCount; ++i) {
        if (equalNoCase(wanted, kSystems[i].code)) {
            *index = i + 1;
            return 0;
        }
    }
    // With no matching row, index is left unwritten.
    return kInvalidCode;
}

// Joins the texts of every engine bit set in status, with separator between them; for example,
// kInputWarning | kOutputError gives "Input warning", the separator, then "Output error". A status
// of 0 gives an empty string, and unlike the accessors above, no initialization is checked.
std::string Engine::statusText(int status, const char* separator) {
    std::string text;
    for (const BitText& t : kEngineTexts) {
        if (status & t.bit) {
            if (!text.empty()) text += separator;
            text += t.text;
        }
    }
    return text;
}

} // namespace gxr::engine
