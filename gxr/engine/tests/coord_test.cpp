// Coordinate conversion through the public interface: batches, parameter
// records, catalogues, and agreement with PROJ and GeographicLib.
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <proj.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "api_fixture.hpp"

namespace gxr_test {
namespace {

// Degrees to radians. A bare +proj definition in PROJ takes geographic input in radians, while the
// library's points carry degrees, so every angle handed to Proj is scaled by this.
constexpr double kDeg = std::numbers::pi / 180;

// Every conversion test starts with the library initialised; an initialisation failure in SetUp
// stops the test before its body runs.
class CoordTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        ASSERT_EQ(initialise(), GXR_OK);
    }
    void TearDown() override {
        // The last array the library handed back is freed before the fixture removes the data
        // directory.
        GXR_PtrFree(&result_.points);
        ApiTest::TearDown();
    }

    // The previous result is freed and cleared before each call, so a test may convert many times
    // and still read only what the latest call produced. This also holds when that call fails and
    // allocates nothing. Both datums default to WGE, so a call that names none does no datum
    // shift.
    int convert(const char* from, const char* to, const GxrCoordParams* fromParams,
                const GxrCoordParams* toParams, int count, const void* points, const char* fromDatum = "WGE",
                const char* toDatum = "WGE") {
        GXR_PtrFree(&result_.points);
        result_ = {};
        return GXR_CoordinatesConvert(fromDatum, toDatum, from, to, fromParams, toParams, count, points,
                                      &result_, &diagnostic_);
    }
    // These accessors read the same array in two layouts. grid suits the grid outputs (UT, UP, MG,
    // TC and the like), point3 suits the geodetic and cartesian ones. Neither checks i against
    // result_.count.
    const GxrGridPoint& grid(int i = 0) const { return static_cast<const GxrGridPoint*>(result_.points)[i]; }
    const GxrPoint3& point3(int i = 0) const { return static_cast<const GxrPoint3*>(result_.points)[i]; }

    GxrPointArray result_{};
};

// Reference conversions through PROJ. Each object owns its own context and transformation and
// destroys them in the opposite order to their creation.
class Proj {
public:
    explicit Proj(const std::string& definition)
        : context_(proj_context_create()), pj_(proj_create(context_, definition.c_str())) {}
    ~Proj() {
        proj_destroy(pj_);
        proj_context_destroy(context_);
    }
    // Takes latitude before longitude, in degrees, as the library's points do, and hands PROJ
    // longitude first in radians. forward(38, -77) passes (-1.34390, 0.66323).
    PJ_COORD forward(double lat, double lon, double h = 0) const {
        return proj_trans(pj_, PJ_FWD, proj_coord(lon * kDeg, lat * kDeg, h, 0));
    }
    // Grid or cartesian values go to PROJ unscaled; only the forward direction converts angles.
    PJ_COORD inverse(double x, double y, double z = 0) const {
        return proj_trans(pj_, PJ_INV, proj_coord(x, y, z, 0));
    }

private:
    PJ_CONTEXT* context_;
    PJ* pj_;
};

// A count of zero still yields an allocated array, so a caller can free the result the same way
// whatever the count.
TEST_F(CoordTest, EmptyBatchAllocatesAnEmptyArray) {
    EXPECT_EQ(convert("GD", "UT", nullptr, nullptr, 0, nullptr), GXR_OK);
    EXPECT_EQ(result_.count, 0);
    EXPECT_NE(result_.points, nullptr);
}

// The middle point fails the library's own latitude check, so the call returns that error. The
// count still reports all three points: the first is converted and the rest stay zeroed. Longitude
// -77 gives zone floor((-77+180)/6)+1 = 18.
TEST_F(CoordTest, FailingMiddlePointStopsTheBatch) {
    const GxrPoint3 points[] = {geodetic(38, -77), geodetic(90.0000001, 0), geodetic(10, 10)};
    EXPECT_EQ(convert("GD", "UT", nullptr, nullptr, 3, points), GXR_BAD_LATITUDE);
    ASSERT_EQ(result_.count, 3);
    EXPECT_EQ(grid(0).zone, 18);
    EXPECT_NEAR(grid(0).easting, 324396.629, 1e-3);
    for (int i : {1, 2}) {
        EXPECT_EQ(grid(i).zone, 0);
        EXPECT_EQ(grid(i).easting, 0);
    }
    // An engine failure in the middle is the engine's error, the record tells why.
    const GxrPoint3 beyond[] = {geodetic(38, -77), geodetic(85, 10)};
    EXPECT_EQ(convert("GD", "UT", nullptr, nullptr, 2, beyond), GXR_DTCC_ERROR);
    EXPECT_EQ(diagnostic_.outputStatus, 0x40);
    EXPECT_EQ(result_.count, 2);
}

// The latitude check includes 90 itself, whereas 90.0000001 was refused above. The north pole sits
// on UPS's false origin of 2,000,000 m in both directions.
TEST_F(CoordTest, PoleIsInsideTheValidatedRange) {
    const GxrPoint3 pole = geodetic(90, 0);
    EXPECT_EQ(convert("GD", "UP", nullptr, nullptr, 1, &pole), GXR_OK);
    EXPECT_NEAR(grid().easting, 2000000, 1e-3);
    EXPECT_NEAR(grid().northing, 2000000, 1e-3);
}

// A warning sets status bits and text but leaves the return value OK. Paris lies outside the area
// of NAS-C.
TEST_F(CoordTest, WarningsAreNoFailures) {
    const GxrPoint3 paris = geodetic(48.85, 2.35);
    EXPECT_EQ(convert("GD", "GD", nullptr, nullptr, 1, &paris, "WGE", "NAS-C"), GXR_OK);
    EXPECT_EQ(diagnostic_.outputStatus, 0x8);
    EXPECT_STREQ(diagnostic_.outputText,
                 "Output Geodetic:\rLocation is not within valid domain for current datum");
    // All-zero Cassini parameters put the meridian at 0 with no false easting. A point 5° east at
    // 10° N is then about 5 × 109.6 ≈ 548 km out, which draws the warning.
    GxrCoordParams cassini{};
    const GxrPoint3 far = geodetic(10, 5);
    EXPECT_EQ(convert("GD", "CS", nullptr, &cassini, 1, &far), GXR_OK);
    EXPECT_EQ(diagnostic_.outputStatus, 0x2000);
    EXPECT_GT(grid().easting, 500000);
}

// An unknown system code fails the lookup and allocates nothing. An unknown datum is an
// unspecified engine error. Codes match in any case and with blanks trimmed. A negative count is a
// bad flag, and missing points with a non-zero count are a null pointer.
TEST_F(CoordTest, LookupFailures) {
    const GxrPoint3 p = geodetic(38, -77);
    EXPECT_EQ(convert("GD", "XX", nullptr, nullptr, 1, &p), GXR_DTCC_LOOKUP);
    EXPECT_EQ(result_.points, nullptr);
    EXPECT_EQ(convert("GD", "UT", nullptr, nullptr, 1, &p, "WGE", "NOSUCH"), GXR_DTCC_UNSPECIFIED);
    EXPECT_EQ(convert("gd", "ut", nullptr, nullptr, 1, &p, "wge", " wge "), GXR_OK);
    EXPECT_EQ(convert("GD", "UT", nullptr, nullptr, -1, &p), GXR_INVALID_FLAG);
    EXPECT_EQ(convert("GD", "UT", nullptr, nullptr, 1, nullptr), GXR_NULL_POINTER);
}

// GxrPoint3 stores whole metres, and heights are cut toward zero rather than floored: 12.9 becomes
// 12 and -12.9 becomes -12, not -13.
TEST_F(CoordTest, GeodeticHeightsAreCutTowardZero) {
    Proj cart("+proj=cart +ellps=WGS84");
    GxrCoordParams ellipsoidal{};
    ellipsoidal.heightType = GXR_HEIGHT_ELLIPSOID;
    for (double h : {12.9, -12.9}) {
        PJ_COORD xyz = cart.forward(38, -77, h);
        GxrPoint3 in{};
        in.cartesian = {xyz.xyz.x, xyz.xyz.y, xyz.xyz.z};
        ASSERT_EQ(convert("GC", "GD", nullptr, &ellipsoidal, 1, &in), GXR_OK);
        EXPECT_EQ(point3().geodetic.height, h > 0 ? 12 : -12);
        EXPECT_NEAR(point3().geodetic.latitude, 38, 1e-9);
    }
    // Zeroed output parameters leave heightType at zero, which yields no height at all: 500 m in
    // gives 0 out.
    GxrCoordParams noHeights{};
    const GxrPoint3 high = geodetic(38, -77, 500);
    ASSERT_EQ(convert("GD", "GD", &ellipsoidal, &noHeights, 1, &high), GXR_OK);
    EXPECT_EQ(point3().geodetic.height, 0);
}

// The 3D calls carry what GxrPoint3 cuts: 10.4 m went in as 10 and 36.502 m
// came out as 36.
TEST_F(CoordTest, HeightsKeepTheirFractionsThroughThe3DCalls) {
    Proj cart("+proj=cart +ellps=WGS84");
    GxrCoordParams ellipsoidal{};
    ellipsoidal.heightType = GXR_HEIGHT_ELLIPSOID;
    // The 4 mm case checks that fractions below a centimetre survive, given a tolerance of a
    // micrometre.
    for (double h : {12.9, -12.9, 0.004}) {
        PJ_COORD xyz = cart.forward(38, -77, h);
        GxrPoint3D in{};
        in.cartesian = {xyz.xyz.x, xyz.xyz.y, xyz.xyz.z};
        // The 3D calls go around convert, so the previous result is freed and cleared by hand.
        GXR_PtrFree(&result_.points);
        result_ = {};
        ASSERT_EQ(GXR_CoordinatesConvert3D("WGE", "WGE", "GC", "GD", nullptr, &ellipsoidal, 1, &in, &result_,
                                           &diagnostic_),
                  GXR_OK);
        const GxrPoint3D& out = *static_cast<const GxrPoint3D*>(result_.points);
        EXPECT_NEAR(out.geodetic.height, h, 1e-6);
        EXPECT_NEAR(out.geodetic.latitude, 38, 1e-9);
    }
    // A datum shift and back, height for height.
    GxrPoint3D wge{};
    wge.geodetic = {38, -77, 10.4};
    GXR_PtrFree(&result_.points);
    ASSERT_EQ(GXR_CoordinatesConvert3D("WGE", "NAS-C", "GD", "GD", &ellipsoidal, &ellipsoidal, 1, &wge,
                                       &result_, &diagnostic_),
              GXR_OK);
    const GxrPoint3D nasc = *static_cast<const GxrPoint3D*>(result_.points);
    // The 2D call would have reported this height as 46.
    EXPECT_NEAR(nasc.geodetic.height, 46.902, 1e-3);
    // The building blocks, as a caller that reads each point's warnings uses them.
    GXR_PtrFree(&result_.points);
    // A call with no points is allowed. It leaves the engine set for NAS-C to WGE geodetic, which
    // the point-set and get calls below then use.
    ASSERT_EQ(GXR_CoordinatesConvert3D("NAS-C", "WGE", "GD", "GD", &ellipsoidal, &ellipsoidal, 0, nullptr,
                                       &result_, &diagnostic_),
              GXR_OK);
    GxrPoint3D back{};
    ASSERT_EQ(GXR_CoordPointSet3D(GXR_CS_GEODETIC, 0, &nasc), GXR_OK);
    ASSERT_EQ(GXR_CoordinateGet3D(GXR_CS_GEODETIC, 0, &back), GXR_OK);
    // The shift there and back agrees to some micrometres of its own.
    EXPECT_NEAR(back.geodetic.height, 10.4, 1e-4);
    // Closeness alone would also pass for a value cut to whole metres; this requires the fraction
    // to be there.
    EXPECT_NE(back.geodetic.height, 10);
    EXPECT_NEAR(back.geodetic.latitude, 38, 1e-7);
    // Out-of-range points are refused by the 3D record's own fields.
    GxrPoint3D points[2] = {};
    points[1].geodetic = {91, 0, 0.5};
    EXPECT_EQ(GXR_CoordPointSet3D(GXR_CS_GEODETIC, 1, points), GXR_BAD_LATITUDE);
}

// Fields that serve another purpose for one system.
TEST_F(CoordTest, PolyconicTakesItsOriginLatitudeFromTheScaleFactorField) {
    // For Polyconic the scaleFactor field carries the origin latitude. The 30 here matches PROJ's
    // lat_0=30, and the 55 in originLatitude plays no part.
    GxrCoordParams poly{};
    poly.centralMeridian = 10;
    poly.scaleFactor = 30;
    poly.originLatitude = 55; // not read
    const GxrPoint3 p = geodetic(40, 12);
    ASSERT_EQ(convert("GD", "PH", nullptr, &poly, 1, &p), GXR_OK);
    PJ_COORD expected = Proj("+proj=poly +lat_0=30 +lon_0=10 +ellps=WGS84").forward(40, 12);
    EXPECT_NEAR(grid().easting, expected.xy.x, 1e-3);
    EXPECT_NEAR(grid().northing, expected.xy.y, 1e-3);
}

// For Local Cartesian, standardParallel2 holds the origin height and standardParallel1 the
// orientation. A point 150 m high over an origin at 100 m lands 50 m up the z axis.
TEST_F(CoordTest, LocalCartesianTakesHeightAndOrientationFromTheParallelFields) {
    GxrCoordParams local{};
    local.originLatitude = 38;
    local.centralMeridian = -77;
    local.standardParallel2 = 100; // origin height
    const GxrPoint3 origin = geodetic(38, -77, 150);
    ASSERT_EQ(convert("GD", "LC", nullptr, &local, 1, &origin), GXR_OK);
    EXPECT_NEAR(point3().cartesian.x, 0, 1e-6);
    EXPECT_NEAR(point3().cartesian.y, 0, 1e-6);
    EXPECT_NEAR(point3().cartesian.z, 50, 1e-6);
    // 0.01° north at the origin's height is roughly 1.1 km along y and nothing along x.
    const GxrPoint3 north = geodetic(38.01, -77, 100);
    ASSERT_EQ(convert("GD", "LC", nullptr, &local, 1, &north), GXR_OK);
    const double y = point3().cartesian.y;
    EXPECT_NEAR(point3().cartesian.x, 0, 1e-6);
    EXPECT_GT(y, 1000);
    local.standardParallel1 = 90; // orientation: axes turned a quarter
    ASSERT_EQ(convert("GD", "LC", nullptr, &local, 1, &north), GXR_OK);
    // A quarter turn moves that distance onto x; only its size is checked, so the sign the
    // rotation gives is left open.
    EXPECT_NEAR(std::fabs(point3().cartesian.x), y, 1e-6);
    EXPECT_NEAR(point3().cartesian.y, 0, 1e-6);
}

TEST_F(CoordTest, EquidistantCylindricalTakesItsParallelFromTheOriginLatitudeField) {
    GxrCoordParams cp{};
    const GxrPoint3 p = geodetic(0, 10);
    ASSERT_EQ(convert("GD", "CP", nullptr, &cp, 1, &p), GXR_OK);
    const double atEquator = grid().easting;
    cp.originLatitude = 60;
    ASSERT_EQ(convert("GD", "CP", nullptr, &cp, 1, &p), GXR_OK);
    EXPECT_NEAR(grid().easting, atEquator * 0.5, 1e-6);
}

// originLatitude is the latitude of true scale and centralMeridian the longitude down from the
// pole. This matches PROJ's north-polar stere with lat_ts and lon_0.
TEST_F(CoordTest, PolarStereographicTakesTrueScaleAndLongitudeDownFromPole) {
    GxrCoordParams ps{};
    ps.originLatitude = 70;   // latitude of true scale
    ps.centralMeridian = -45; // longitude down from pole
    const GxrPoint3 p = geodetic(75, -30);
    ASSERT_EQ(convert("GD", "PG", nullptr, &ps, 1, &p), GXR_OK);
    PJ_COORD expected = Proj("+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +ellps=WGS84").forward(75, -30);
    EXPECT_NEAR(grid().easting, expected.xy.x, 1e-3);
    EXPECT_NEAR(grid().northing, expected.xy.y, 1e-3);
}

// For UTM, heightType doubles as the flag that makes the zone field count. At -78.5° the computed
// zone, floor(101.5/6)+1 = 17, agrees with the requested one.
TEST_F(CoordTest, UtmZoneOverrideAndBadParameters) {
    GxrCoordParams utm{};
    utm.zone = 17;
    utm.heightType = 1; // zone override
    const GxrPoint3 p = geodetic(38, -78.5);
    ASSERT_EQ(convert("GD", "UT", nullptr, &utm, 1, &p), GXR_OK);
    EXPECT_EQ(grid().zone, 17);
    GxrCoordParams tm{};
    tm.scaleFactor = 20;
    // A scale factor of 20 is refused by the engine, not by the library. The reason is read back
    // for side 1, the side the parameters went to.
    EXPECT_EQ(convert("GD", "TC", nullptr, &tm, 1, &p), GXR_DTCC_ERROR);
    EXPECT_EQ(GXR_GeotransErrorGet(1), GXR_BAD_SCALE_FACTOR);
    GxrCoordParams mgrs{};
    // MGRS precision runs from 0 to 5; 6 comes back as an internal error.
    mgrs.precision = 6;
    EXPECT_EQ(convert("GD", "MG", nullptr, &mgrs, 1, &p), GXR_DTCC_INTERNAL);
}

// Null parameters keep the engine's defaults for the system. With scale 1 and zero origin and
// meridian, the only difference here is the 1000 m false easting.
TEST_F(CoordTest, NullParametersLeaveTheSystemDefaults) {
    GxrCoordParams tm{};
    tm.scaleFactor = 1;
    tm.falseEasting = 1000;
    const GxrPoint3 p = geodetic(10, 1);
    ASSERT_EQ(convert("GD", "TC", nullptr, &tm, 1, &p), GXR_OK);
    const double withOffset = grid().easting;
    ASSERT_EQ(convert("GD", "TC", nullptr, nullptr, 1, &p), GXR_OK);
    EXPECT_NEAR(grid().easting, withOffset - 1000, 1e-6);
}

TEST_F(CoordTest, BuildingBlocksGuardTheirArguments) {
    GxrCoordParams params{};
    GxrGridPoint out{};
    const GxrPoint3 p = geodetic(0, 0);
    // System types run from 0 to 24, the 25 entries of the catalogue, so 25 and -1 are bad flags.
    // Geocentric takes a parameter record on the input side even though it has no parameters.
    EXPECT_EQ(GXR_CoordParamSet(0, 25, &params), GXR_INVALID_FLAG);
    EXPECT_EQ(GXR_CoordParamSet(0, -1, &params), GXR_INVALID_FLAG);
    EXPECT_EQ(GXR_CoordParamSet(0, GXR_CS_GEOCENTRIC, &params), GXR_OK);
    // A side other than input and output is a bad flag, also for the systems
    // that take no parameters.
    for (int direction : {-1, 2}) {
        for (int type :
             {GXR_CS_GEODETIC, GXR_CS_GEOCENTRIC, GXR_CS_UPS, GXR_CS_MGRS, GXR_CS_TRANSVERSE_MERCATOR}) {
            EXPECT_EQ(GXR_CoordParamSet(direction, type, &params), GXR_INVALID_FLAG)
                << direction << " " << type;
        }
    }
    EXPECT_EQ(GXR_CoordPointSet(25, 0, &p), GXR_INVALID_FLAG);
    const GxrPoint3 bad = geodetic(0, 181);
    // Setting a point checks its range before the engine sees it: 181° is a bad longitude.
    EXPECT_EQ(GXR_CoordPointSet(GXR_CS_GEODETIC, 0, &bad), GXR_BAD_LONGITUDE);
    // The input side is Geodetic after initialisation; UTM points do not fit it.
    EXPECT_EQ(GXR_CoordPointSet(GXR_CS_UTM, 0, &out), GXR_DTCC_INTERNAL);
    // A UTM parameter record on side 1 is refused in the same way.
    EXPECT_EQ(GXR_CoordParamSet(1, GXR_CS_UTM, &params), GXR_DTCC_INTERNAL);
    ASSERT_EQ(GXR_CoordPointSet(GXR_CS_GEODETIC, 0, &p), GXR_OK);
    EXPECT_EQ(GXR_CoordinateGet(25, 0, &out), GXR_INVALID_FLAG);
}

// The same conversion named by type numbers, which writes its array into a bare pointer.
TEST_F(CoordTest, CoordinateConvertByTypeNumber) {
    const GxrPoint3 p = geodetic(38, -77);
    void* points = nullptr;
    ASSERT_EQ(
        GXR_CoordinateConvert("WGE", "WGE", GXR_CS_GEODETIC, GXR_CS_MGRS, nullptr, nullptr, 1, &p, &points),
        GXR_OK);
    // The UTM easting 324396.629 of this point, shown above, is cut to 24396 within square UH. The
    // text holds 5 digits each for easting and northing.
    EXPECT_STREQ(static_cast<GxrGridPoint*>(points)->mgrs, "18SUH2439607702");
    GXR_PtrFree(&points);
    // An unknown type number fails the lookup and leaves the pointer null.
    EXPECT_EQ(GXR_CoordinateConvert("WGE", "WGE", 0, 25, nullptr, nullptr, 1, &p, &points), GXR_DTCC_LOOKUP);
    EXPECT_EQ(points, nullptr);
    const GxrPoint3 paris = geodetic(48.85, 2.35);
    // Geodetic to geodetic by number, across a datum shift.
    ASSERT_EQ(GXR_CoordinateConvert("WGE", "NAS-C", 0, 0, nullptr, nullptr, 1, &paris, &points), GXR_OK);
    GXR_PtrFree(&points);
}

// Without the fixture nothing has initialised the library. Thread initialisation alone does not
// allow a conversion, and no array is handed out.
TEST(CoordFirstCall, CoordinateConvertBeforeAnyInitialisationFails) {
    ASSERT_EQ(GXR_ThreadInit(), GXR_OK);
    const GxrPoint3 p = geodetic(38, -77);
    void* points = nullptr;
    EXPECT_EQ(GXR_CoordinateConvert("WGE", "WGE", 0, 5, nullptr, nullptr, 1, &p, &points),
              GXR_DTCC_UNSPECIFIED);
    EXPECT_EQ(points, nullptr);
}

// Both catalogue calls hand out each code and name as a string of its own, freed one by one
// through the library.
TEST_F(CoordTest, SystemCatalogue) {
    GxrCoordSysList list{};
    ASSERT_EQ(GXR_CoordinateSystemListGet(&list, &diagnostic_), GXR_OK);
    ASSERT_EQ(list.count, 25);
    EXPECT_STREQ(list.codes[0], "GD");
    EXPECT_STREQ(list.names[0], "Geodetic");
    EXPECT_STREQ(list.codes[24], "VA");
    EXPECT_STREQ(list.names[24], "Van der Grinten");
    for (int i = 0; i < 25; ++i) {
        GXR_PtrFree(reinterpret_cast<void**>(&list.codes[i]));
        GXR_PtrFree(reinterpret_cast<void**>(&list.names[i]));
    }
    int count = 0;
    char* names[25] = {};
    // The older call fills a caller's array of 25 names and reports the count separately.
    ASSERT_EQ(GXR_CoordSysListGet(&count, names), GXR_OK);
    EXPECT_EQ(count, 25);
    EXPECT_STREQ(names[13], "Equidistant Cylindrical");
    for (char*& name : names) GXR_PtrFree(reinterpret_cast<void**>(&name));
}

// Fixed seeds make the random points the same on every run. Latitudes stay within UTM's band of
// -80 to 84. Each point is checked against PROJ in the zone and hemisphere the library chose, so
// only the projection is compared, not the zone choice.
TEST_F(CoordTest, GridSystemsAgreeWithProjWithinAMillimetre) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> lat(-80, 84), lon(-180, 180), polar(84.5, 90);
    std::vector<GxrPoint3> points;
    for (int i = 0; i < 500; ++i) points.push_back(geodetic(lat(random), lon(random)));
    ASSERT_EQ(convert("GD", "UT", nullptr, nullptr, static_cast<int>(points.size()), points.data()), GXR_OK);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const GxrPoint3& p = points[i];
        const GxrGridPoint& g = grid(static_cast<int>(i));
        Proj utm("+proj=utm +ellps=WGS84 +zone=" + std::to_string(g.zone) +
                 (g.hemisphere == 'S' ? " +south" : ""));
        PJ_COORD expected = utm.forward(p.geodetic.latitude, p.geodetic.longitude);
        EXPECT_NEAR(g.easting, expected.xy.x, 1e-3) << p.geodetic.latitude << " " << p.geodetic.longitude;
        EXPECT_NEAR(g.northing, expected.xy.y, 1e-3) << p.geodetic.latitude << " " << p.geodetic.longitude;
        // The southern hemisphere holds exactly the negative latitudes; the equator is northern.
        EXPECT_EQ(g.hemisphere, p.geodetic.latitude < 0 ? 'S' : 'N');
    }
    points.clear();
    // Odd indices are northern and even ones southern. All lie at 84.5° or beyond, clear of the
    // UTM border.
    for (int i = 0; i < 200; ++i) points.push_back(geodetic(polar(random) * (i % 2 ? 1 : -1), lon(random)));
    ASSERT_EQ(convert("GD", "UP", nullptr, nullptr, static_cast<int>(points.size()), points.data()), GXR_OK);
    Proj north("+proj=ups +ellps=WGS84"), south("+proj=ups +south +ellps=WGS84");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const GxrPoint3& p = points[i];
        PJ_COORD expected =
            (p.geodetic.latitude < 0 ? south : north).forward(p.geodetic.latitude, p.geodetic.longitude);
        EXPECT_NEAR(grid(static_cast<int>(i)).easting, expected.xy.x, 1e-3);
        EXPECT_NEAR(grid(static_cast<int>(i)).northing, expected.xy.y, 1e-3);
    }
}

// Each parameter record mirrors its PROJ definition. The LCC false northing of 200 is y_0, and
// Mercator's originLatitude with scale 1 is PROJ's lat_ts.
TEST_F(CoordTest, ProjectionsAndGeocentricAgreeWithProjWithinAMillimetre) {
    GxrCoordParams tm{};
    tm.originLatitude = 10;
    tm.centralMeridian = 15;
    tm.scaleFactor = 0.9996;
    tm.falseEasting = 500000;
    GxrCoordParams lcc{};
    lcc.originLatitude = 39;
    lcc.centralMeridian = -96;
    lcc.standardParallel1 = 33;
    lcc.standardParallel2 = 45;
    lcc.falseNorthing = 200;
    GxrCoordParams merc{};
    merc.originLatitude = 30;
    merc.centralMeridian = 10;
    merc.scaleFactor = 1;
    const struct {
        const char* system;
        const GxrCoordParams* params;
        const char* proj;
        double latMin, latMax, lonMin, lonMax;
    } cases[] = {
        {"TC", &tm, "+proj=tmerc +lat_0=10 +lon_0=15 +k=0.9996 +x_0=500000 +ellps=WGS84", -60, 70, 10, 20},
        {"LE", &lcc, "+proj=lcc +lat_0=39 +lon_0=-96 +lat_1=33 +lat_2=45 +y_0=200 +ellps=WGS84", 20, 60, -130,
         -60},
        {"MC", &merc, "+proj=merc +lat_ts=30 +lon_0=10 +ellps=WGS84", -80, 80, -170, 180},
    };
    std::mt19937 random(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        std::uniform_real_distribution<double> lat(c.latMin, c.latMax), lon(c.lonMin, c.lonMax);
        std::vector<GxrPoint3> points;
        for (int i = 0; i < 300; ++i) points.push_back(geodetic(lat(random), lon(random)));
        ASSERT_EQ(convert("GD", c.system, nullptr, c.params, 300, points.data()), GXR_OK);
        Proj proj(c.proj);
        for (int i = 0; i < 300; ++i) {
            PJ_COORD expected = proj.forward(points[i].geodetic.latitude, points[i].geodetic.longitude);
            EXPECT_NEAR(grid(i).easting, expected.xy.x, 1e-3);
            EXPECT_NEAR(grid(i).northing, expected.xy.y, 1e-3);
        }
    }
    // Heights are cast to whole metres before conversion. PROJ then reads the same truncated
    // height from the point, so both sides start from one value.
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), h(-500, 9000);
    std::vector<GxrPoint3> points;
    for (int i = 0; i < 300; ++i)
        points.push_back(geodetic(lat(random), lon(random), static_cast<int32_t>(h(random))));
    GxrCoordParams ellipsoidal{};
    ellipsoidal.heightType = GXR_HEIGHT_ELLIPSOID;
    ASSERT_EQ(convert("GD", "GC", &ellipsoidal, nullptr, 300, points.data()), GXR_OK);
    Proj cart("+proj=cart +ellps=WGS84");
    for (int i = 0; i < 300; ++i) {
        PJ_COORD expected = cart.forward(points[i].geodetic.latitude, points[i].geodetic.longitude,
                                         points[i].geodetic.height);
        EXPECT_NEAR(point3(i).cartesian.x, expected.xyz.x, 1e-3);
        EXPECT_NEAR(point3(i).cartesian.y, expected.xyz.y, 1e-3);
        EXPECT_NEAR(point3(i).cartesian.z, expected.xyz.z, 1e-3);
    }
}

// GeographicLib writes MGRS by truncation as the engine does; a coordinate
// lying within rounding noise of a metre boundary may still differ by one in
// the last digit of easting or northing.
TEST_F(CoordTest, MgrsAgreesWithGeographicLib) {
    std::mt19937 random(99);
    std::uniform_real_distribution<double> lat(-80, 84), lon(-180, 180);
    std::vector<GxrPoint3> points;
    for (int i = 0; i < 500; ++i) points.push_back(geodetic(lat(random), lon(random)));
    ASSERT_EQ(convert("GD", "MG", nullptr, nullptr, 500, points.data()), GXR_OK);
    for (int i = 0; i < 500; ++i) {
        int zone = 0;
        bool northp = false;
        double x = 0, y = 0;
        GeographicLib::UTMUPS::Forward(points[i].geodetic.latitude, points[i].geodetic.longitude, zone,
                                       northp, x, y);
        std::string expected;
        // GeographicLib's precision 5 gives the same ten digits as the engine's text, so the
        // lengths must match exactly.
        GeographicLib::MGRS::Forward(zone, northp, x, y, points[i].geodetic.latitude, 5, expected);
        const std::string actual = grid(i).mgrs;
        ASSERT_EQ(actual.size(), expected.size()) << actual << " " << expected;
        // The last ten characters are five easting and five northing digits. Whatever comes before
        // them (zone, band and square letters) varies in length, four characters for a one-digit
        // zone, and must match exactly.
        const std::size_t digits = actual.size() - 10;
        EXPECT_EQ(actual.substr(0, digits), expected.substr(0, digits));
        // Easting may differ by one metre at truncation boundaries, and northing likewise just
        // below.
        EXPECT_LE(std::abs(std::stol(actual.substr(digits, 5)) - std::stol(expected.substr(digits, 5))), 1)
            << actual << " " << expected;
        EXPECT_LE(std::abs(std::stol(actual.substr(digits + 5)) - std::stol(expected.substr(digits + 5))), 1)
            << actual << " " << expected;
    }
}

} // namespace
} // namespace gxr_test
