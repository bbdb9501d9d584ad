// GEOREF and MGRS texts as the library writes and reads them, apart from the
// engine. 3.7 rounds GEOREF texts where GEOREF truncates, writes texts it
// cannot read back, accepts minutes of 60, refuses polar MGRS squares whose
// corner lies outside the polar area and leaks on MGRS texts it refuses late;
// so GEOREF texts are written and checked here, and MGRS texts are read here
// into the UTM or UPS point the engine then converts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gxr::engine {

// The GEOREF text of the cell holding the point (radians) at precision 0 to
// 5: four letters, then longitude and latitude minutes with 0, 2 (tens of
// minutes, a trailing 0), 2, 3, 4 or 5 digits each, cut toward the cell's
// south-west corner.
std::string georefText(double latitude, double longitude, int precision);

// The side bits a GEOREF input text earns: 0 when it is a GEOREF text, the
// minute bits for minutes of 60 or more, else the string bit.
long georefTextBits(std::string_view text);

// An MGRS text read as the south-west corner of the square it names, in the
// grid the engine converts from.
struct MgrsReading {
    bool polar = false; // UPS, else UTM
    long zone = 0;      // UTM
    char hemisphere = 'N';
    double easting = 0, northing = 0;
};

// The engine letters the rows of UTM's 100 km squares in one of two ways,
// by the ellipsoid of the datum: the old way on Clarke 1866, Clarke 1880,
// Bessel 1841 and Bessel 1841 (Namibia), the current way on all others.
enum class MgrsLettering { current, old };
MgrsLettering mgrsLettering(std::string_view ellipsoidCode);

// Nothing for a text that is not MGRS: blanks may separate its parts and
// letters may be lower case; at most 5 digits each for easting and northing.
std::optional<MgrsReading> readMgrs(std::string_view text, MgrsLettering lettering);

} // namespace gxr::engine
