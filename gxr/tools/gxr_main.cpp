// gxr: coordinate conversion, catalogues and distances from the command line,
// through the library's public interface only.
#include <gxr/gxr.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "angle_text.hpp"

namespace {

using gxr_tool::Angle;
using gxr_tool::AngleStyle;
using gxr_tool::Axis;

// Status 1 is returned when a point, a method or the engine fails, and 2 for command-line
// mistakes, as the convert help tells users.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Decimals a user may ask for: beyond these a double carries no more digits.
constexpr int kMaxAngleDigits = 12;
constexpr int kMaxLengthDigits = 9;
// The digits of MGRS and GEOREF texts the engine supports.
constexpr int kMaxGridDigits = 5;

using Arguments = std::vector<std::string>;

// One row per command. run receives only the arguments after the command name; synopsis and help
// feed the usage screens.
struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    int (*run)(const Arguments&);
};

// Appended to every help screen, the overview included.
const char* const kEnvironment =
    "Environment: USER_DATA (a writable folder for the per-user tables, required)\n"
    "and GXR_DATA_DIR or DTCC_DATA_DIR (the engine's data files, required; on\n"
    "Debian /usr/share/geotranz/data).\n";

const char* const kConvertHelp =
    "Converts one point given on the command line, or one point per line of\n"
    "standard input (fields separated by blanks or commas; the output uses the\n"
    "input's separator; lines starting with # are skipped).\n"
    "\n"
    "  -s SYSTEM, -t SYSTEM  source and target systems by two-letter code\n"
    "                        (gxr systems); default GD\n"
    "  -S DATUM, -T DATUM    source and target datums by code (gxr datums);\n"
    "                        default WGE\n"
    "  -p KEY=VALUE,...      parameters of the source system\n"
    "  -q KEY=VALUE,...      parameters of the target system\n"
    "  -d                    geodetic output in degrees, minutes and seconds\n"
    "                        with hemisphere letters (38d30'15.500\"N)\n"
    "  -:                    geodetic output in degrees:minutes:seconds\n"
    "  -a DIGITS             decimals of output angles (of the degrees, or of\n"
    "                        the seconds with -d and -:), 0 to 12; default 9,\n"
    "                        3 for seconds\n"
    "  -l DIGITS             decimals of output metres, 0 to 9; default 3,\n"
    "                        4 for GC and LC, GD heights to the millimetre\n"
    "                        without trailing zeros\n"
    "  -g DIGITS             digits of MG and GE output, 0 to 5; default 5\n"
    "\n"
    "Points:  GD    latitude longitude [height in metres]\n"
    "         GC LC x y z\n"
    "         UT    zone hemisphere easting northing (or 18N easting northing)\n"
    "         UP    hemisphere easting northing\n"
    "         MG GE the grid reference text\n"
    "         other systems: easting northing\n"
    "Numbers may carry an exponent (3.2e5). Angles are decimal degrees\n"
    "(-77.5), degrees-minutes-seconds (77d30'W, 77d30'0\"W, 77:30:00) or carry\n"
    "a hemisphere letter before or after (77.5W, W77.5); with letters,\n"
    "latitude and longitude may come in either order. A line with an empty\n"
    "field between commas (38,,-77) is refused.\n"
    "\n"
    "Parameter keys (each system takes only its own; gxr systems lists them):\n"
    "  lat0 lon0      origin latitude, central meridian (angles)\n"
    "  lat1 lat2      standard parallels (angles)\n"
    "  lat_ts         latitude of true scale (CP, PG)\n"
    "  x0 y0          false easting and northing (metres)\n"
    "  k              scale factor\n"
    "  h0 orient      origin height (metres) and orientation (angle) of LC\n"
    "  zone override  UTM zone 1 to 60, used with override=1 only\n"
    "  height         GD heights: none, ellipsoid or msl\n"
    "\n"
    "A point the library warns about (outside the datum's area, far from a\n"
    "central meridian) converts and the warning goes to standard error. A\n"
    "point that fails prints * and the reason on standard error; the exit\n"
    "status is then 1 (2 for a usage error).\n"
    "\n"
    "Examples:\n"
    "  gxr convert -t UT 38 -77                    Geodetic to UTM, WGS 84\n"
    "  gxr convert -t UT 38d30'15.5\"N 77d0'30\"W\n"
    "  gxr convert -s MG -d 18SUH2439607702         MGRS to degrees-minutes-seconds\n"
    "  gxr convert -t MG -g 3 38 -77              MGRS with 3 digits\n"
    "  gxr convert -T NAS-C 38 -77 0               datum shift WGE -> NAS-C\n"
    "  gxr convert -t UT -q zone=17,override=1 38 -77\n"
    "  gxr convert -t LE -q lat0=39,lon0=-96,lat1=33,lat2=45 38 -77\n"
    "  gxr convert -t UT < points.csv\n";

const char* const kSystemsHelp = "Lists the coordinate systems: type number, code, name and the parameter\n"
                                 "keys the system takes.\n"
                                 "\n"
                                 "Example:\n"
                                 "  gxr systems\n";

const char* const kDatumsHelp = "Lists the datums: code, ellipsoid code and name, user datums included.\n"
                                "\n"
                                "Example:\n"
                                "  gxr datums | grep NAS\n";

const char* const kEllipsoidsHelp =
    "Lists the ellipsoids: the earth-model number gxr distance -e takes (- for\n"
    "an ellipsoid that is no earth model), code and name, user ellipsoids\n"
    "included. Model 1, the sphere, has no ellipsoid of the engine.\n"
    "\n"
    "Example:\n"
    "  gxr ellipsoids\n"
    "  gxr distance -e $(gxr ellipsoids | awk '$2 == \"CC\" {print $1}') 38 -77 39 -76\n";

const char* const kDistanceHelp =
    "Prints the distance in metres between two points by every method, or by\n"
    "one. Angles as for gxr convert; heights in whole metres. With -D, solves\n"
    "the direct problem instead: from a point along an azimuth (degrees\n"
    "clockwise from north) for a distance in metres (negative goes backwards),\n"
    "the end point and the azimuth there, on the geodesic.\n"
    "\n"
    "  -m METHOD   great-circle, rhumb (on the earth model), straight (the\n"
    "              chord, heights included) or geodesic\n"
    "  -e MODEL    earth model 1 to 23 (gxr ellipsoids lists them); default 3,\n"
    "              WGS 84\n"
    "  -l DIGITS   decimals of the metres, 0 to 9; default 3\n"
    "  -D          the direct problem: LAT1 LON1 AZIMUTH DISTANCE\n"
    "\n"
    "The geodesic takes longitudes the shorter way round, needs them less than\n"
    "3.14 radians apart, and does not settle for nearly antipodal points; both\n"
    "are reported as such.\n"
    "\n"
    "Examples:\n"
    "  gxr distance 38 -77 51.4778 -0.0015\n"
    "  gxr distance -m geodesic 38d53'N 77d02'W 51d28'40\"N 0d0'5\"W\n"
    "  gxr distance -m straight 38 -77 38.1 -77 0 1000\n"
    "  gxr distance -D 38 -77 45 100000\n";

const char* const kHelpHelp = "Shows the commands, or one command's options and examples.\n"
                              "\n"
                              "Example:\n"
                              "  gxr help convert\n";

// Declared ahead so that kCommands can name the runners, which are defined further down.
int runConvert(const Arguments& args);
int runSystems(const Arguments& args);
int runDatums(const Arguments& args);
int runEllipsoids(const Arguments& args);
int runDistance(const Arguments& args);
int runHelp(const Arguments& args);

// The order here is the order of the overview. main and runHelp find a row by exact,
// case-sensitive name.
const Command kCommands[] = {
    {"convert",
     "gxr convert [-s SYSTEM] [-t SYSTEM] [-S DATUM] [-T DATUM] [-p KEYS] [-q KEYS]\n"
     "            [-d | -:] [-a DIGITS] [-l DIGITS] [-g DIGITS] [COORDINATE...]",
     kConvertHelp, runConvert},
    {"systems", "gxr systems", kSystemsHelp, runSystems},
    {"datums", "gxr datums", kDatumsHelp, runDatums},
    {"ellipsoids", "gxr ellipsoids", kEllipsoidsHelp, runEllipsoids},
    {"distance",
     "gxr distance [-m METHOD] [-e MODEL] [-l DIGITS] LAT1 LON1 LAT2 LON2 [H1 H2]\n"
     "       gxr distance -D [-e MODEL] LAT1 LON1 AZIMUTH DISTANCE",
     kDistanceHelp, runDistance},
    {"help", "gxr help [COMMAND]", kHelpHelp, runHelp},
};

const Command* commandNamed(const std::string& name) {
    for (const Command& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// "usage:" plus one blank is seven characters wide, so later synopses indented by seven blanks
// line up under the first.
void printOverview(std::ostream& out) {
    out << "usage:";
    for (const Command& command : kCommands)
        out << (&command == kCommands ? " " : "       ") << command.synopsis << "\n";
    out << "       gxr --version\n\n"
           "gxr help COMMAND (or gxr COMMAND --help) shows a command's options and examples.\n\n"
        << kEnvironment;
}

void printCommandHelp(const Command& command) {
    std::cout << "usage: " << command.synopsis << "\n\n" << command.help << "\n" << kEnvironment;
}

// Writes to standard error and points at the command's help page when a command is given. It
// returns kExitUsage so that callers can return its result directly.
int usage(const std::string& problem, const char* command = nullptr) {
    std::cerr << "gxr: " << problem << "\n(gxr help" << (command ? std::string(" ") + command : "")
              << " shows the usage)\n";
    return kExitUsage;
}

// Falls back to the number as text when the library has no message for the status. The library's
// text is copied before it is freed.
std::string statusText(int status) {
    char* text = nullptr;
    std::string result = std::to_string(status);
    if (GXR_ErrorGet(status, &text) == GXR_OK && text != nullptr) {
        result = text;
        GXR_PtrFree(reinterpret_cast<void**>(&text));
    }
    return result;
}

// Some rows of the library's table end in a blank.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The engine's texts are separated by carriage returns.
std::string oneLine(const char* text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

void reportFailure(const std::string& where, int status, const GxrDiagnostic* diagnostic) {
    std::cerr << "gxr: " << where << statusText(status) << "\n";
    if (diagnostic == nullptr) return;
    for (const char* text : {diagnostic->inputText, diagnostic->outputText})
        if (text[0] != '\0') std::cerr << "gxr:   " << oneLine(text) << "\n";
}

// What the engine said about a point it still converted.
void reportWarnings(const std::string& where, const GxrDiagnostic& diagnostic) {
    // A side is reported only when its status is nonzero and it also has text.
    const struct {
        int32_t status;
        const char* text;
    } sides[] = {{diagnostic.inputStatus, diagnostic.inputText},
                 {diagnostic.outputStatus, diagnostic.outputText}};
    for (const auto& side : sides)
        if (side.status != 0 && side.text[0] != '\0')
            std::cerr << "gxr: " << where << "warning: " << oneLine(side.text) << "\n";
}

// strtod must consume the whole token. Overflow (ERANGE) and non-finite results such as "inf" or
// "nan" are refused, and exponents like "3.2e5" are accepted.
std::optional<double> number(std::string_view token) {
    std::string s(token);
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "-x" is an option; "-77", "-.5" and "-77d30'" are coordinates.
bool isOption(const std::string& a) {
    // A leading '-' followed by a digit or a point marks a negative number, so only something like
    // "-s" or "--help" counts as an option.
    return a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1])) && a[1] != '.';
}

// A count of digits between 0 and max; the message names the flag.
std::optional<int> digitsOption(const std::string& flag, const std::string& text, int max,
                                std::string* problem) {
    // Any number that is whole and in range is accepted, so "3.0" gives 3 and "1e1" gives 10 for
    // -a; "3.5" and "-1" are refused.
    const std::optional<double> v = number(text);
    if (!v || *v != std::floor(*v) || *v < 0 || *v > max) {
        *problem = flag + " takes 0 to " + std::to_string(max) + " digits, not \"" + text + "\"";
        return std::nullopt;
    }
    return static_cast<int>(*v);
}

// ---------------------------------------------------------------- systems

// The parameter keys each system reads, by the library's type; the codes
// and names of the systems are the library's own (GXR_CoordinateSystemListGet).
struct SystemKeys {
    // type is the library's system type. keys is a blank-separated list that takesKey checks and
    // runSystems prints.
    int type;
    const char* keys;
};
const SystemKeys kSystemKeys[] = {
    {GXR_CS_GEODETIC, "height"},
    {GXR_CS_LOCAL_CARTESIAN, "lat0 lon0 h0 orient"},
    {GXR_CS_UTM, "zone override"},
    {GXR_CS_ALBERS, "lat0 lon0 lat1 lat2 x0 y0"},
    {GXR_CS_BONNE, "lat0 lon0 x0 y0"},
    {GXR_CS_CASSINI, "lat0 lon0 x0 y0"},
    {GXR_CS_CYL_EQUAL_AREA, "lat0 lon0 x0 y0"},
    {GXR_CS_ECKERT4, "lon0 x0 y0"},
    {GXR_CS_ECKERT6, "lon0 x0 y0"},
    {GXR_CS_EQUIDISTANT_CYL, "lat_ts lat0 lon0 x0 y0"},
    {GXR_CS_LAMBERT, "lat0 lon0 lat1 lat2 x0 y0"},
    {GXR_CS_MERCATOR, "lat0 lon0 k x0 y0"},
    {GXR_CS_MILLER, "lon0 x0 y0"},
    {GXR_CS_MOLLWEIDE, "lon0 x0 y0"},
    {GXR_CS_ORTHOGRAPHIC, "lat0 lon0 x0 y0"},
    {GXR_CS_POLAR_STEREO, "lat_ts lat0 lon0 x0 y0"},
    {GXR_CS_POLYCONIC, "lat0 lon0 x0 y0"},
    {GXR_CS_SINUSOIDAL, "lon0 x0 y0"},
    {GXR_CS_TRANS_CYL_EQUAL_AREA, "lat0 lon0 k x0 y0"},
    {GXR_CS_TRANSVERSE_MERCATOR, "lat0 lon0 k x0 y0"},
    {GXR_CS_VAN_DER_GRINTEN, "lon0 x0 y0"},
};

// The keys of the type, empty for a system without parameters.
const char* systemKeys(int type) {
    // Linear search; a type missing from kSystemKeys, GC for instance, takes no keys, so any -p or
    // -q key given for it is refused.
    for (const SystemKeys& k : kSystemKeys)
        if (k.type == type) return k.keys;
    return "";
}

// The library's catalogue: the code and name of each type, in type order.
struct System {
    std::string code, name;
};
using Catalogue = std::vector<System>;

// Reads the catalogue of the initialised library; reports a failure.
std::optional<Catalogue> readCatalogue() {
    // Both structures are zero-initialised, so slots the library never fills start out null.
    GxrCoordSysList list{};
    GxrDiagnostic diagnostic{};
    const int status = GXR_CoordinateSystemListGet(&list, &diagnostic);
    Catalogue catalogue;
    // Rows are copied only on success, and only the count the library reports.
    for (int i = 0; i < list.count && status == GXR_OK; ++i)
        catalogue.push_back({list.codes[i], list.names[i]});
    // Every slot up to GXR_COORD_SYSTEMS is released, not only the filled ones, and this happens
    // on failure as well.
    for (int i = 0; i < GXR_COORD_SYSTEMS; ++i) {
        GXR_PtrFree(reinterpret_cast<void**>(&list.codes[i]));
        GXR_PtrFree(reinterpret_cast<void**>(&list.names[i]));
    }
    if (status != GXR_OK) {
        reportFailure("", status, &diagnostic);
        return std::nullopt;
    }
    return catalogue;
}

// The type of a system code, -1 when the catalogue has none such.
int systemType(const Catalogue& catalogue, const std::string& code) {
    // Comparison ignores case, so "ut" finds "UT". The index doubles as the type because the
    // catalogue is kept in type order.
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (strcasecmp(code.c_str(), catalogue[i].code.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

// Splits the keys on blanks and compares whole words, so "lat" does not match "lat0".
bool takesKey(int type, const std::string& key) {
    std::istringstream keys(systemKeys(type));
    std::string k;
    while (keys >> k)
        if (k == key) return true;
    return false;
}

// These three systems carry a GxrPoint3D and every other system a GxrGridPoint. parsePoint,
// convertPoint and lengthDecimals all decide by this.
bool point3Kind(int type) {
    return type == GXR_CS_GEODETIC || type == GXR_CS_GEOCENTRIC || type == GXR_CS_LOCAL_CARTESIAN;
}

bool gridTextKind(int type) { return type == GXR_CS_MGRS || type == GXR_CS_GEOREF; }

// ------------------------------------------------------------- parameters

enum class KeyValue { angle, number, height };

// set writes v into the record field the key uses for the system type. Some keys share a field:
// lat1 and orient, lat2 and h0, override and height. Because takesKey lets each system accept only
// its own keys, no system reads two of them.
struct ParameterKey {
    const char* name;
    KeyValue value;
    void (*set)(int type, GxrCoordParams& p, double v);
};

// Table scanned by keyNamed in order; a key's value kind decides how keyValue reads its text.
const ParameterKey kKeys[] = {
    // Polyconic carries its origin latitude in the scale-factor field.
    {"lat0", KeyValue::angle,
     [](int type, GxrCoordParams& p, double v) {
         (type == GXR_CS_POLYCONIC ? p.scaleFactor : p.originLatitude) = v;
     }},
    {"lat_ts", KeyValue::angle, [](int, GxrCoordParams& p, double v) { p.originLatitude = v; }},
    {"lon0", KeyValue::angle, [](int, GxrCoordParams& p, double v) { p.centralMeridian = v; }},
    {"x0", KeyValue::number, [](int, GxrCoordParams& p, double v) { p.falseEasting = v; }},
    {"y0", KeyValue::number, [](int, GxrCoordParams& p, double v) { p.falseNorthing = v; }},
    {"k", KeyValue::number, [](int, GxrCoordParams& p, double v) { p.scaleFactor = v; }},
    {"lat1", KeyValue::angle, [](int, GxrCoordParams& p, double v) { p.standardParallel1 = v; }},
    {"orient", KeyValue::angle, [](int, GxrCoordParams& p, double v) { p.standardParallel1 = v; }},
    {"lat2", KeyValue::angle, [](int, GxrCoordParams& p, double v) { p.standardParallel2 = v; }},
    {"h0", KeyValue::number, [](int, GxrCoordParams& p, double v) { p.standardParallel2 = v; }},
    {"zone", KeyValue::number, [](int, GxrCoordParams& p, double v) { p.zone = static_cast<int32_t>(v); }},
    // The record's height-type field is UTM's zone override.
    {"override", KeyValue::number,
     [](int, GxrCoordParams& p, double v) { p.heightType = static_cast<int32_t>(v); }},
    {"height", KeyValue::height,
     [](int, GxrCoordParams& p, double v) { p.heightType = static_cast<int32_t>(v); }},
};

// Exact name match; null for an unknown key, which parseParameters reports.
const ParameterKey* keyNamed(const std::string& name) {
    for (const ParameterKey& key : kKeys)
        if (name == key.name) return &key;
    return nullptr;
}

// "geoid" is accepted as another name for msl; any other text is refused.
std::optional<double> heightType(const std::string& text) {
    if (text == "none") return GXR_HEIGHT_NONE;
    if (text == "ellipsoid") return GXR_HEIGHT_ELLIPSOID;
    if (text == "msl" || text == "geoid") return GXR_HEIGHT_GEOID;
    return std::nullopt;
}

// Angle keys accept everything parseAngle does, hemisphere letters included, so lon0=96W gives
// -96.
std::optional<double> keyValue(const ParameterKey& key, const std::string& text) {
    switch (key.value) {
    case KeyValue::angle: {
        const std::optional<Angle> a = gxr_tool::parseAngle(text);
        return a ? std::optional<double>(a->degrees) : std::nullopt;
    }
    case KeyValue::number:
        return number(text);
    case KeyValue::height:
        return heightType(text);
    }
    return std::nullopt;
}

// Example: code "UT" with type GXR_CS_UTM gives "UT takes zone override".
std::string systemKeysText(const std::string& code, int type) {
    const std::string keys = systemKeys(type);
    return code + (keys.empty() ? " takes no parameters" : " takes " + keys);
}

// A key the system would not read, or a value the engine would take without
// complaint and not use, is refused: a user would otherwise believe it
// applied.
std::string zoneProblem(const GxrCoordParams& p, bool zoneGiven, bool overrideGiven) {
    // Examples: zone=17 alone fails because override is not 1, override=1 alone fails for lack of
    // a zone, and zone=61,override=1 is out of range.
    if (overrideGiven && p.heightType != 0 && p.heightType != 1) return "override is 0 or 1";
    if (zoneGiven && (p.zone < 1 || p.zone > 60))
        return "zone " + std::to_string(p.zone) + " is out of range (1 to 60)";
    if (zoneGiven && p.heightType != 1)
        return "zone is used only with override=1 (otherwise the point's own zone is taken)";
    if (!zoneGiven && overrideGiven && p.heightType == 1) return "override=1 needs zone=1..60";
    return {};
}

// Parameters as the record carries them, starting from values that make
// every system usable when only some keys are given. Empty problem on
// success.
GxrCoordParams parseParameters(const std::string& code, int type, const std::string& list,
                               std::string* problem) {
    // Starts from scale factor 1 and the largest grid precision. UTM starts with override 0, and
    // every other system with an ellipsoid height type.
    GxrCoordParams p{};
    p.scaleFactor = 1;
    p.heightType = type == GXR_CS_UTM ? 0 : GXR_HEIGHT_ELLIPSOID;
    p.precision = kMaxGridDigits;
    bool zoneGiven = false, overrideGiven = false;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        const std::size_t eq = item.find('=');
        // The comma operator sets the problem and returns the partly filled record. Callers must
        // test the problem text, not the record.
        if (eq == std::string::npos) return *problem = "expected KEY=VALUE, not \"" + item + "\"", p;
        const std::string name = item.substr(0, eq), text = item.substr(eq + 1);
        const ParameterKey* key = keyNamed(name);
        // precision is filled from -g, so it is refused as a key with a message that says so.
        if (key == nullptr && name == "precision")
            return *problem = "the digits of MG and GE output are set with -g", p;
        if (key == nullptr)
            return *problem = "unknown parameter " + name + " (gxr help convert lists them)", p;
        // Checked before the value is parsed, so a key the system ignores is reported as unused
        // even when its value is malformed.
        if (!takesKey(type, name))
            return *problem = "parameter " + name + " is not used: " + systemKeysText(code, type), p;
        const std::optional<double> v = keyValue(*key, text);
        if (!v) return *problem = "bad value for " + name + ": \"" + text + "\"", p;
        // Both are cast to int32_t when set; a fraction is refused here so that zone=17.5 is not
        // read as 17.
        if ((name == "zone" || name == "override") && *v != std::floor(*v))
            return *problem = name + " is a whole number, not \"" + text + "\"", p;
        key->set(type, p, *v);
        // Only the keys actually given are recorded; zoneProblem judges zone and override by these
        // flags, not by the record's defaults.
        zoneGiven |= name == "zone";
        overrideGiven |= name == "override";
    }
    *problem = zoneProblem(p, zoneGiven, overrideGiven);
    return p;
}

// ----------------------------------------------------------------- points

// The fields of an input line, separated by commas (with blanks around them
// or not) or by blanks. *empty is the number of the first field left empty
// between commas, which would shift every later field into the wrong place;
// 0 when there is none.
std::vector<std::string> fields(const std::string& line, bool* commas, std::size_t* empty) {
    *commas = line.find(',') != std::string::npos;
    *empty = 0;
    // out gets only non-empty words, so the blanks in "38 , -77" leave two fields.
    std::vector<std::string> out;
    std::string current;
    std::size_t commaFields = 0;
    bool fieldHasText = false;
    // Ends the current word; runs at every blank and comma, so repeated blanks never make empty
    // words.
    auto endWord = [&] {
        if (!current.empty()) out.push_back(current);
        current.clear();
    };
    // Counts comma-separated fields and remembers the first one without text. For "38,,-77" the
    // second comma closes field 2, which had no text, so *empty becomes 2.
    auto endCommaField = [&] {
        ++commaFields;
        if (!fieldHasText && *empty == 0) *empty = commaFields;
        fieldHasText = false;
    };
    for (char c : line) {
        if (c == ',') {
            endWord();
            endCommaField();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            endWord();
        } else {
            current += c;
            fieldHasText = true;
        }
    }
    endWord();
    // The field after the last comma counts too: "38,-77," has an empty field 3.
    if (*commas) endCommaField();
    return out;
}

// A latitude and a longitude from two texts; hemisphere letters may put the
// longitude first. Empty problem on success.
std::string latitudeLongitude(const std::string& first, const std::string& second, double* lat, double* lon) {
    // The swap moves a lettered longitude into first place: "77W 38N" becomes latitude 38,
    // longitude -77. Two bare numbers keep their order. Two lettered latitudes are swapped and
    // then still fail, because the second is a latitude.
    std::optional<Angle> a = gxr_tool::parseAngle(first), b = gxr_tool::parseAngle(second);
    if (!a) return "not an angle: \"" + first + "\"";
    if (!b) return "not an angle: \"" + second + "\"";
    if (a->axis == Axis::longitude || b->axis == Axis::latitude) std::swap(a, b);
    if (a->axis == Axis::longitude || b->axis == Axis::latitude)
        return "expected one latitude (N/S) and one longitude (E/W): \"" + first + "\" \"" + second + "\"";
    *lat = a->degrees;
    *lon = b->degrees;
    return {};
}

// One input point of the system from its fields; the text says what was wrong.
struct Parsed {
    // Only the member that matches point3Kind of the system is filled. error stays empty on
    // success.
    GxrPoint3D point3{};
    GxrGridPoint grid{};
    std::string error;
};

Parsed parsePoint(int type, std::vector<std::string> f) {
    Parsed r;
    // Reads n fields starting at from into out, and stops at the first one that is not a number,
    // leaving its text in r.error.
    auto numbers = [&](std::size_t from, std::size_t n, double* out) {
        for (std::size_t i = 0; i < n; ++i) {
            std::optional<double> v = number(f[from + i]);
            if (!v) {
                r.error = "not a number: \"" + f[from + i] + "\"";
                return false;
            }
            out[i] = *v;
        }
        return true;
    };
    double v[4] = {};
    switch (type) {
    case GXR_CS_GEODETIC: {
        // The height is optional; without it v[2] stays 0.
        if (f.size() != 2 && f.size() != 3) return r.error = "expected latitude longitude [height]", r;
        r.error = latitudeLongitude(f[0], f[1], &v[0], &v[1]);
        if (!r.error.empty() || (f.size() == 3 && !numbers(2, 1, &v[2]))) return r;
        r.point3.geodetic = {v[0], v[1], v[2]};
        return r;
    }
    case GXR_CS_GEOCENTRIC:
    case GXR_CS_LOCAL_CARTESIAN:
        if (f.size() != 3) return r.error = "expected x y z", r;
        if (numbers(0, 3, v)) r.point3.cartesian = {v[0], v[1], v[2]};
        return r;
    case GXR_CS_GEOREF:
    case GXR_CS_MGRS: {
        std::string text;
        // Joining the fields lets a reference written in blank-separated pieces, "18S UH 24396
        // 07702", be read as "18SUH2439607702".
        for (const std::string& s : f) text += s;
        char* field = type == GXR_CS_MGRS ? r.grid.mgrs : r.grid.georef;
        const std::size_t size = type == GXR_CS_MGRS ? sizeof r.grid.mgrs : sizeof r.grid.georef;
        // ">=" leaves room for the terminating zero that memcpy copies with the text.
        if (text.empty() || text.size() >= size) return r.error = "expected one grid reference text", r;
        std::memcpy(field, text.c_str(), text.size() + 1);
        return r;
    }
    case GXR_CS_UTM: {
        // "18 N E N" or "18N E N"
        if (f.size() == 3 && f[0].size() >= 2 && std::isalpha(static_cast<unsigned char>(f[0].back()))) {
            std::string zone = f[0].substr(0, f[0].size() - 1), hemisphere(1, f[0].back());
            f.erase(f.begin());
            f.insert(f.begin(), {zone, hemisphere});
        }
        if (f.size() != 4 || f[1].size() != 1)
            return r.error = "expected zone hemisphere easting northing", r;
        double zone = 0;
        if (!numbers(0, 1, &zone) || !numbers(2, 2, v)) return r;
        // The zone is truncated toward zero, so "18.7" becomes zone 18.
        r.grid.zone = static_cast<int32_t>(zone);
        // The hemisphere is upper-cased, so "n" and "N" are the same.
        r.grid.hemisphere = static_cast<char>(std::toupper(static_cast<unsigned char>(f[1][0])));
        r.grid.easting = v[0];
        r.grid.northing = v[1];
        return r;
    }
    case GXR_CS_UPS:
        if (f.size() != 3 || f[0].size() != 1) return r.error = "expected hemisphere easting northing", r;
        if (!numbers(1, 2, v)) return r;
        r.grid.hemisphere = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0][0])));
        r.grid.easting = v[0];
        r.grid.northing = v[1];
        return r;
    default:
        // Every other system is read as easting and northing in metres.
        if (f.size() != 2) return r.error = "expected easting northing", r;
        if (numbers(0, 2, v)) {
            r.grid.easting = v[0];
            r.grid.northing = v[1];
        }
        return r;
    }
}

// How points are written: the angle style and the decimals the user asked
// for (absent: the kind's own default).
struct OutputFormat {
    // angles is the style chosen by -d or -:. The digit counts stay empty unless -a or -l was
    // given, so the defaults below can depend on the style and the system.
    AngleStyle angles = AngleStyle::decimal;
    std::optional<int> angleDigits, lengthDigits;

    // 9 decimals of degrees for decimal output, and 3 decimals of seconds for dms and colon
    // output.
    int angleDecimals() const { return angleDigits.value_or(angles == AngleStyle::decimal ? 9 : 3); }
    // 4 decimals for GD, GC and LC, and 3 for every other system. GD heights do not use this;
    // height() formats them.
    int lengthDecimals(int type) const { return lengthDigits.value_or(point3Kind(type) ? 4 : 3); }
};

// Fixed notation with the given number of decimals.
std::string metres(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// A geodetic height: to the millimetre without trailing zeros (10.4, 0,
// -36.502), or with the decimals asked for.
std::string height(double value, const OutputFormat& format) {
    if (format.lengthDigits) return metres(value, *format.lengthDigits);
    // Example: 10.400 is trimmed to "10.4", and 0.000 to "0." and then "0". -0.0004 prints as
    // "-0.000", is trimmed to "-0", and is shown as "0".
    std::string text = metres(value, 3);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

// sep is "," when the input line used commas and " " otherwise, so output keeps the input's
// layout.
std::string formatPoint(int type, const GxrPoint3D& p, const GxrGridPoint& g, const OutputFormat& format,
                        const std::string& sep) {
    const int length = format.lengthDecimals(type);
    switch (type) {
    case GXR_CS_GEODETIC:
        return gxr_tool::formatAngle(p.geodetic.latitude, Axis::latitude, format.angles,
                                     format.angleDecimals()) +
               sep +
               gxr_tool::formatAngle(p.geodetic.longitude, Axis::longitude, format.angles,
                                     format.angleDecimals()) +
               sep + height(p.geodetic.height, format);
    case GXR_CS_GEOCENTRIC:
    case GXR_CS_LOCAL_CARTESIAN:
        return metres(p.cartesian.x, length) + sep + metres(p.cartesian.y, length) + sep +
               metres(p.cartesian.z, length);
    case GXR_CS_MGRS:
        // strnlen stops at the array's size, so the text is taken from inside the array even when
        // no terminator is found in it.
        return std::string(g.mgrs, strnlen(g.mgrs, sizeof g.mgrs));
    case GXR_CS_GEOREF:
        return std::string(g.georef, strnlen(g.georef, sizeof g.georef));
    case GXR_CS_UTM:
        return std::to_string(g.zone) + sep + g.hemisphere + sep + metres(g.easting, length) + sep +
               metres(g.northing, length);
    case GXR_CS_UPS:
        return std::string(1, g.hemisphere) + sep + metres(g.easting, length) + sep +
               metres(g.northing, length);
    default:
        return metres(g.easting, length) + sep + metres(g.northing, length);
    }
}

// ---------------------------------------------------------------- convert

struct ConvertJob {
    // The defaults make a plain "gxr convert 38 -77" a WGE geodetic-to-geodetic conversion.
    std::string from = "GD", to = "GD", fromDatum = "WGE", toDatum = "WGE";
    // As given; read once the systems are known.
    std::optional<std::string> fromList, toList;
    // Set only by -g, and applied to the target record's precision once the systems are known.
    std::optional<int> gridDigits;
    // Records that -d or -: was given, so that resolveSystems can refuse them for output that is
    // not GD.
    bool styled = false;
    // Filled by resolveSystems from the catalogue; until then they hold no meaning.
    int fromType = 0, toType = 0;
    std::optional<GxrCoordParams> fromParams, toParams;
    OutputFormat format;
};

// Every command that talks to the engine calls this first. On failure the status is reported
// without a diagnostic. An environment error adds a hint about the required variables; otherwise
// the engine's own text is printed when there is one.
int initialise() {
    GxrDiagnostic diagnostic{};
    GXR_ThreadInit();
    int status = GXR_DtccInitialize(6, 6, &diagnostic);
    if (status != GXR_OK) {
        reportFailure("", status, nullptr);
        if (status == GXR_ENV_ERROR)
            std::cerr << "gxr: set USER_DATA and GXR_DATA_DIR (see gxr help)\n";
        else if (diagnostic.engineText[0] != '\0')
            std::cerr << "gxr:   " << oneLine(diagnostic.engineText) << "\n";
    }
    return status;
}

// Sets the engine up for the job with an empty batch; the points then go
// through it one at a time, so that each point's own warnings can be read.
// The tool is the engine's only user, as the building blocks require.
int prepareEngine(const ConvertJob& job) {
    // A conversion of zero points, with no input, sets up datums, systems and parameters for the
    // points that follow. The point block the library hands back is freed straight away.
    GxrPointArray none{};
    GxrDiagnostic diagnostic{};
    const int status =
        GXR_CoordinatesConvert(job.fromDatum.c_str(), job.toDatum.c_str(), job.from.c_str(), job.to.c_str(),
                               job.fromParams ? &*job.fromParams : nullptr,
                               job.toParams ? &*job.toParams : nullptr, 0, nullptr, &none, &diagnostic);
    GXR_PtrFree(&none.points);
    if (status != GXR_OK) reportFailure("", status, &diagnostic);
    return status;
}

// Converts one parsed point and prints it, or * with the reason.
bool convertPoint(const ConvertJob& job, const Parsed& parsed, const std::string& where,
                  const std::string& sep) {
    // The void pointers choose the 3D or grid record by system kind, for reading and for writing
    // alike.
    const void* input = point3Kind(job.fromType) ? static_cast<const void*>(&parsed.point3) : &parsed.grid;
    GxrPoint3D p3{};
    GxrGridPoint grid{};
    void* output = point3Kind(job.toType) ? static_cast<void*>(&p3) : &grid;
    int status = GXR_CoordPointSet3D(job.fromType, 0, input);
    GxrDiagnostic diagnostic{};
    const bool reachedEngine = status == GXR_OK;
    // A point refused by GXR_CoordPointSet3D never reaches the engine: no output is read, and
    // reportFailure gets no diagnostic.
    if (reachedEngine) status = GXR_CoordinateGet3D(job.toType, 0, output);
    // The diagnostic is read even when reading the output failed, so the failure report can
    // include the engine's text.
    if (reachedEngine) GXR_DtccDiagnosticGet(0, &diagnostic);
    if (status != GXR_OK) {
        // The * keeps one output line per input line, so output stays aligned with input.
        std::cout << "*\n";
        reportFailure(where, status, reachedEngine ? &diagnostic : nullptr);
        return false;
    }
    std::cout << formatPoint(job.toType, p3, grid, job.format, sep) << "\n";
    reportWarnings(where, diagnostic);
    return true;
}

// The options of convert into job; empty on success, else the problem.
std::string parseConvertOptions(const Arguments& args, ConvertJob* job,
                                std::vector<std::string>* coordinate) {
    // Walks the arguments once: -d and -: take no value, the other known options take the next
    // argument, any other dash word is refused, and everything else is a coordinate field.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i past the value it returns, so the value is not read again as a coordinate;
        // returns nothing when the option is the last argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        std::optional<std::string> v;
        std::string problem;
        if (a == "-d" || a == "-:") {
            job->format.angles = a == "-d" ? AngleStyle::dms : AngleStyle::colons;
            job->styled = true;
            continue;
        }
        if (a == "-s" || a == "-t" || a == "-S" || a == "-T" || a == "-p" || a == "-q" || a == "-a" ||
            a == "-l" || a == "-g") {
            if (!(v = value())) return "option " + a + " needs a value";
        } else if (isOption(a)) {
            return "unknown option " + a;
        } else {
            coordinate->push_back(a);
            continue;
        }
        if (a == "-s")
            job->from = *v;
        else if (a == "-t")
            job->to = *v;
        else if (a == "-S")
            job->fromDatum = *v;
        else if (a == "-T")
            job->toDatum = *v;
        else if (a == "-p")
            job->fromList = *v;
        else if (a == "-q")
            job->toList = *v;
        else if (a == "-a" && !(job->format.angleDigits = digitsOption(a, *v, kMaxAngleDigits, &problem)))
            return problem;
        else if (a == "-l" && !(job->format.lengthDigits = digitsOption(a, *v, kMaxLengthDigits, &problem)))
            return problem;
        else if (a == "-g" && !(job->gridDigits = digitsOption(a, *v, kMaxGridDigits, &problem)))
            return problem + " (MGRS and GEOREF texts have 0 to 5 digits)";
    }
    return {};
}

// The job's systems from the library's catalogue, and what depends on them:
// which output options apply and the parameters. Empty on success, else the
// problem.
std::string resolveSystems(const Catalogue& catalogue, ConvertJob* job) {
    // Run only after the catalogue is read, because codes are resolved through it. An unknown
    // source is reported before an unknown target.
    job->fromType = systemType(catalogue, job->from);
    job->toType = systemType(catalogue, job->to);
    if (job->fromType < 0) return "unknown system " + job->from + " (see gxr systems)";
    if (job->toType < 0) return "unknown system " + job->to + " (see gxr systems)";
    const bool geodeticOut = job->toType == GXR_CS_GEODETIC, textOut = gridTextKind(job->toType);
    // The style and digit options are checked only against the target system, so -d with a UT
    // target is a usage error, not silently ignored.
    if ((job->styled || job->format.angleDigits) && !geodeticOut)
        return "-d, -: and -a apply to GD output only";
    if (job->format.lengthDigits && textOut) return "-l applies to output in metres (not MG or GE)";
    if (job->gridDigits && !textOut) return "-g applies to MG and GE output only";
    const std::string& fromCode = catalogue[job->fromType].code;
    const std::string& toCode = catalogue[job->toType].code;
    std::string problem;
    // Parameter lists are parsed only now, since which keys are allowed depends on the resolved
    // type.
    if (job->fromList) job->fromParams = parseParameters(fromCode, job->fromType, *job->fromList, &problem);
    // The target record is built even without -q when -g was given, so that precision has a record
    // to go into; an empty list leaves only the defaults.
    if (problem.empty() && (job->toList || job->gridDigits))
        job->toParams = parseParameters(toCode, job->toType, job->toList.value_or(""), &problem);
    if (job->gridDigits) job->toParams->precision = *job->gridDigits;
    return problem;
}

// Order matters: options are parsed before the engine starts, the catalogue is needed to resolve
// systems, datums are checked once the engine is up, and prepareEngine must succeed before any
// point is converted.
int runConvert(const Arguments& args) {
    ConvertJob job;
    std::vector<std::string> coordinate;
    if (std::string problem = parseConvertOptions(args, &job, &coordinate); !problem.empty())
        return usage(problem, "convert");
    if (initialise() != GXR_OK) return kExitFailure;
    const std::optional<Catalogue> catalogue = readCatalogue();
    if (!catalogue) return kExitFailure;
    if (std::string problem = resolveSystems(*catalogue, &job); !problem.empty())
        return usage(problem, "convert");
    // Each datum code is checked by asking for its ellipsoid, so an unknown code becomes a usage
    // error naming the code instead of an engine failure later.
    for (const std::string* datum : {&job.fromDatum, &job.toDatum}) {
        char name[32] = {}, code[3] = {};
        if (GXR_DatumEllipseGet(datum->c_str(), name, code) != GXR_OK)
            return usage(trimmed(statusText(GXR_BAD_DATUM)) + ": " + *datum + " (see gxr datums)", "convert");
    }
    if (prepareEngine(job) != GXR_OK) return kExitFailure;

    int exitCode = 0;
    // Handles one point: a parse error or a failed conversion prints * and sets exit status 1, but
    // processing goes on with the next line.
    auto take = [&](std::size_t number, const std::vector<std::string>& f, bool commas) {
        const std::string where = "line " + std::to_string(number) + ": ";
        Parsed parsed = parsePoint(job.fromType, f);
        if (!parsed.error.empty()) {
            std::cout << "*\n";
            std::cerr << "gxr: " << where << parsed.error << "\n";
            exitCode = kExitFailure;
        } else if (!convertPoint(job, parsed, where, commas ? "," : " ")) {
            exitCode = kExitFailure;
        }
    };
    if (!coordinate.empty()) {
        take(1, coordinate, false);
        return exitCode;
    }
    std::string text;
    std::size_t number = 0;
    // Blank and # lines are skipped but still counted, so the line numbers in messages match the
    // input file.
    while (std::getline(std::cin, text)) {
        ++number;
        const std::size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos || text[first] == '#') continue;
        bool commas = false;
        std::size_t empty = 0;
        const std::vector<std::string> f = fields(text, &commas, &empty);
        // A line with an empty comma field is refused whole, because every later field would
        // otherwise move one place.
        if (empty != 0) {
            std::cout << "*\n";
            std::cerr << "gxr: line " << number << ": field " << empty << " is empty: \"" << text << "\"\n";
            exitCode = kExitFailure;
            continue;
        }
        take(number, f, commas);
    }
    return exitCode;
}

// ------------------------------------------------------------- catalogues

void freeBlock(char*& block) { GXR_PtrFree(reinterpret_cast<void**>(&block)); }

// Returns 0 when there are no operands, or the usage status, so callers can test and return it in
// one statement.
int noOperands(const Arguments& args, const char* command) {
    return args.empty()
               ? 0
               : usage(std::string(command) + " takes no operands, not \"" + args[0] + "\"", command);
}

int runSystems(const Arguments& args) {
    if (int refused = noOperands(args, "systems")) return refused;
    if (initialise() != GXR_OK) return kExitFailure;
    const std::optional<Catalogue> catalogue = readCatalogue();
    if (!catalogue) return kExitFailure;
    for (std::size_t i = 0; i < catalogue->size(); ++i) {
        const System& system = (*catalogue)[i];
        // The catalogue index is used as the system type, as in systemType.
        const char* keys = systemKeys(static_cast<int>(i));
        if (keys[0] == '\0')
            std::printf("%2zu  %s  %s\n", i, system.code.c_str(), system.name.c_str());
        else
            std::printf("%2zu  %s  %-34s %s\n", i, system.code.c_str(), system.name.c_str(), keys);
    }
    return 0;
}

int runDatums(const Arguments& args) {
    if (int refused = noOperands(args, "datums")) return refused;
    if (initialise() != GXR_OK) return kExitFailure;
    GxrDatumList list{};
    int status = GXR_DatumListGet(&list);
    // The list is read from 1 up to count. With GXR_DTCC_TABLE_SMALL the rows that were read are
    // still printed, but the command then exits 1.
    for (int k = 1; k <= list.count && (status == GXR_OK || status == GXR_DTCC_TABLE_SMALL); ++k) {
        char name[32] = {}, code[3] = {};
        // Only the ellipsoid code is used; a failed lookup leaves code empty and the row is
        // printed anyway.
        GXR_DatumEllipseGet(list.codes[k], name, code);
        std::printf("%-6s  %-2s  %s\n", list.codes[k], code, list.names[k]);
    }
    // Every slot from 0 through GXR_DATUM_LIST_MAX is released, including slot 0, which the
    // printing loop skips.
    for (int k = 0; k <= GXR_DATUM_LIST_MAX; ++k) {
        freeBlock(list.codes[k]);
        freeBlock(list.names[k]);
    }
    if (status != GXR_OK) reportFailure("", status, nullptr);
    return status == GXR_OK ? 0 : kExitFailure;
}

// The engine's ellipsoid of each earth model of gxr distance -e (models 2 to
// 23; the sphere has none), as their axes match.
struct EarthModelEllipsoid {
    int model;
    const char* code;
};
// Maps each earth model to an ellipsoid code of the engine; earthModelOf reads it to label the
// rows of gxr ellipsoids.
const EarthModelEllipsoid kEarthModelEllipsoids[] = {
    {GXR_EARTH_WGS72, "WD"},
    {GXR_EARTH_WGS84, "WE"},
    {GXR_EARTH_AIRY_1830, "AA"},
    {GXR_EARTH_AUSTRALIAN_NATIONAL, "AN"},
    {GXR_EARTH_BESSEL_1841, "BR"},
    {GXR_EARTH_BESSEL_1841_NAMIBIA, "BN"},
    {GXR_EARTH_CLARKE_1866, "CC"},
    {GXR_EARTH_CLARKE_1880, "CD"},
    {GXR_EARTH_EVEREST_INDIA_1830, "EA"},
    {GXR_EARTH_EVEREST_SABAH_SARAWAK, "EB"},
    {GXR_EARTH_EVEREST_INDIA_1956, "EC"},
    {GXR_EARTH_EVEREST_WEST_MALAYSIA_1969, "ED"},
    {GXR_EARTH_EVEREST_WEST_MALAYSIA_SINGAPORE_1948, "EE"},
    {GXR_EARTH_EVEREST_PAKISTAN, "EF"},
    {GXR_EARTH_GRS80, "RF"},
    {GXR_EARTH_HOUGH_1960, "HO"},
    {GXR_EARTH_INDONESIAN_1974, "ID"},
    {GXR_EARTH_INTERNATIONAL_1924, "IN"},
    {GXR_EARTH_KRASSOVSKY_1940, "KA"},
    {GXR_EARTH_MODIFIED_AIRY, "AM"},
    {GXR_EARTH_MODIFIED_FISCHER_1960, "FA"},
    {GXR_EARTH_SOUTH_AMERICAN_1969, "SA"},
};

// Gives "-" for an ellipsoid that is no earth model, as the ellipsoids help says.
std::string earthModelOf(const char* code) {
    for (const EarthModelEllipsoid& e : kEarthModelEllipsoids)
        if (std::strcmp(code, e.code) == 0) return std::to_string(e.model);
    return "-";
}

int runEllipsoids(const Arguments& args) {
    if (int refused = noOperands(args, "ellipsoids")) return refused;
    if (initialise() != GXR_OK) return kExitFailure;
    GxrEllipsoidList list{};
    GxrDiagnostic diagnostic{};
    int status = GXR_EllipsoidListGet(&list, &diagnostic);
    // The sphere has no ellipsoid in the engine's list, so its row is printed first, with the
    // radius of model GXR_EARTH_SPHERE.
    if (status == GXR_OK)
        std::printf("%2d  --  Sphere of radius %.1f m\n", GXR_EARTH_SPHERE,
                    gGxrEllipse[GXR_EARTH_SPHERE].semiMajor);
    for (int k = 0; k < list.count && status == GXR_OK; ++k)
        std::printf("%2s  %s  %s\n", earthModelOf(list.codes[k]).c_str(), list.codes[k], list.names[k]);
    for (int k = 0; k < GXR_ELLIPSOID_LIST_MAX; ++k) {
        freeBlock(list.codes[k]);
        freeBlock(list.names[k]);
    }
    if (status != GXR_OK) reportFailure("", status, &diagnostic);
    return status == GXR_OK ? 0 : kExitFailure;
}

// --------------------------------------------------------------- distance

// A failed distance in words a user can act on; the library's own text for
// the rest.
std::string distanceFailure(int status) {
    // The two geodesic limits get messages that say what to do; every other status gets the
    // library's text.
    switch (status) {
    case GXR_HALF_WORLD:
        return "the geodesic does not converge for these nearly antipodal points (the great-circle distance "
               "still applies: -m great-circle)";
    case GXR_LONGITUDE_SPAN:
        return "the geodesic takes points whose longitudes are less than 3.14 radians (179.9 degrees) apart";
    default:
        return statusText(status);
    }
}

// The distance by one method; the rhumb line is sailed on the earth model
// rather than by the charts' fixed meridional parts.
int distanceBy(int method, GxrDistParams points, double* distance) {
    // points is passed by value, so the library's rewriting of the angles touches only this copy
    // and each method in runDistance starts from the parsed degrees.
    if (method == GXR_RHUMB_LINE) return GXR_EllipsRhumbLineCalculate(&points, distance);
    return GXR_DistanceCalculate(method, &points, distance); // rewrites the copy's angles
}

// The direct problem: the end point and azimuth from a point, an azimuth and
// a distance.
int runDirect(int model, const std::vector<std::string>& operands) {
    // Heights play no part in the direct problem; only the four operands are read.
    if (operands.size() != 4) return usage("-D needs LAT1 LON1 AZIMUTH DISTANCE", "distance");
    double lat1 = 0, lon1 = 0;
    if (std::string problem = latitudeLongitude(operands[0], operands[1], &lat1, &lon1); !problem.empty())
        return usage(problem, "distance");
    const std::optional<Angle> azimuth = gxr_tool::parseAngle(operands[2]);
    // An azimuth may use any angle form but no hemisphere letter, so "45d30'" is accepted and
    // "45N" is refused.
    if (!azimuth || azimuth->axis != Axis::none)
        return usage("not an azimuth: \"" + operands[2] + "\"", "distance");
    const std::optional<double> length = number(operands[3]);
    if (!length) return usage("not a distance in metres: \"" + operands[3] + "\"", "distance");
    double lat2 = 0, lon2 = 0, azimuth2 = 0;
    const int status =
        GXR_GeodesicDirect(model, lat1, lon1, azimuth->degrees, *length, &lat2, &lon2, &azimuth2);
    if (status != GXR_OK) {
        std::cerr << "gxr: " << statusText(status) << "\n";
        return kExitFailure;
    }
    // Decimal style with 9 decimals; the axis argument plays no part in decimal style.
    const auto angle = [](double degrees, Axis axis) {
        return gxr_tool::formatAngle(degrees, axis, AngleStyle::decimal, 9);
    };
    std::cout << angle(lat2, Axis::latitude) << " " << angle(lon2, Axis::longitude) << " "
              << angle(azimuth2, Axis::none) << "\n";
    return 0;
}

int runDistance(const Arguments& args) {
    struct Method {
        const char* name;
        int code;
    } const methods[] = {{"great-circle", GXR_GREAT_CIRCLE},
                         {"rhumb", GXR_RHUMB_LINE},
                         {"straight", GXR_STRAIGHT_LINE},
                         {"geodesic", GXR_GEODESIC}};
    // only -1 means every method. The defaults are WGS 84 and 3 decimals.
    int only = -1, model = GXR_EARTH_WGS84, decimals = 3;
    bool direct = false, decimalsGiven = false;
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        std::string problem;
        // A later -m replaces an earlier one; an unknown name is refused only while no method has
        // been set.
        if (a == "-m" && hasValue) {
            const std::string& name = args[++i];
            for (const Method& m : methods)
                if (name == m.name) only = m.code;
            if (only < 0) return usage("unknown method " + name, "distance");
        } else if (a == "-e" && hasValue) {
            const std::optional<double> v = number(args[++i]);
            // Only a whole model from 1 up to one below GXR_EARTH_MODELS is accepted; "3.5" and
            // "0" are refused.
            if (!v || *v != std::floor(*v) || *v < 1 || *v >= GXR_EARTH_MODELS)
                return usage("earth model is 1 to 23, not \"" + args[i] + "\"", "distance");
            model = static_cast<int>(*v);
        } else if (a == "-l" && hasValue) {
            const std::optional<int> d = digitsOption(a, args[++i], kMaxLengthDigits, &problem);
            if (!d) return usage(problem, "distance");
            decimals = *d;
            decimalsGiven = true;
        } else if (a == "-D") {
            direct = true;
        } else if (a == "-m" || a == "-e" || a == "-l") {
            return usage("option " + a + " needs a value", "distance");
        } else if (isOption(a)) {
            return usage("unknown option " + a, "distance");
        } else {
            operands.push_back(a);
        }
    }
    if (direct) {
        // -m and -l are refused with -D; -e applies to both modes.
        if (only >= 0 || decimalsGiven)
            return usage("-D solves the geodesic's direct problem: -m and -l do not apply", "distance");
        return runDirect(model, operands);
    }
    if (operands.size() != 4 && operands.size() != 6)
        return usage("distance needs LAT1 LON1 LAT2 LON2 [H1 H2]", "distance");
    GxrDistParams points{};
    points.earthModel = model;
    // Both pairs are parsed before either result is checked, and the first problem is reported.
    for (std::string problem : {latitudeLongitude(operands[0], operands[1], &points.lat1, &points.lon1),
                                latitudeLongitude(operands[2], operands[3], &points.lat2, &points.lon2)})
        if (!problem.empty()) return usage(problem, "distance");
    if (operands.size() == 6) {
        const std::optional<double> h1 = number(operands[4]), h2 = number(operands[5]);
        if (!h1 || !h2)
            return usage("heights are whole metres: \"" + operands[4] + "\" \"" + operands[5] + "\"",
                         "distance");
        // The casts truncate toward zero, so "10.7" gives a height of 10.
        points.height1 = static_cast<int32_t>(*h1);
        points.height2 = static_cast<int32_t>(*h2);
    }
    int exitCode = 0;
    // Methods are run in table order; a failed method prints * in place of its distance and the
    // others still run.
    for (const Method& m : methods) {
        if (only >= 0 && m.code != only) continue;
        double distance = 0;
        const int status = distanceBy(m.code, points, &distance);
        if (status == GXR_OK) {
            std::printf("%-12s %.*f\n", m.name, decimals, distance);
        } else {
            std::printf("%-12s *\n", m.name);
            // stdout is flushed before the error goes to stderr, so on a shared terminal the *
            // appears before its reason.
            std::fflush(stdout);
            std::cerr << "gxr: " << m.name << ": " << distanceFailure(status) << "\n";
            exitCode = kExitFailure;
        }
    }
    return exitCode;
}

// ------------------------------------------------------------------- help

int runHelp(const Arguments& args) {
    // Without a command name the overview goes to standard output with status 0, unlike main
    // without arguments.
    if (args.empty()) {
        printOverview(std::cout);
        return 0;
    }
    const Command* command = commandNamed(args[0]);
    // An unknown command and any extra argument both lead to the same "no help" usage error.
    if (command == nullptr || args.size() > 1) return usage("no help for \"" + args[0] + "\"");
    printCommandHelp(*command);
    return 0;
}

int printVersion() {
    char name[13] = {}, version[8] = {}, date[13] = {}, extra[4] = {};
    // Buffers zeroed beforehand stay empty strings if the library writes nothing into them.
    GXR_VersionGet(name, version, date, extra);
    std::cout << "gxr " << GXR_TOOL_VERSION << "\nlibgxr " << version << " (" << name << ", " << date
              << ")\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Without a command the overview goes to standard error and the exit status is 2.
    if (argc < 2) {
        printOverview(std::cerr);
        return kExitUsage;
    }
    const std::string first = argv[1];
    // --version and the help flags are recognised only as the first argument; after a command they
    // go through the loop below.
    if (first == "--version") return printVersion();
    if (first == "-h" || first == "--help") return runHelp({});
    const Command* command = commandNamed(first);
    if (command == nullptr) return usage("unknown command " + first);
    const Arguments args(argv + 2, argv + argc);
    // --help or -h anywhere after the command prints that command's help and exits 0, even where
    // it stands as an option's value.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            printCommandHelp(*command);
            return 0;
        }
    return command->run(args);
}
