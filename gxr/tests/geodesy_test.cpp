// Geodesy: distances by the four methods against GeographicLib as an
// independent oracle, the local frame, polygons and the earth-model table.
#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gxr/gxr.h"

namespace {

// pi/180 written out. Several tests compare converted angles with `EXPECT_EQ` against this
// product, for example `p.lat1 == 10 * kDegToRad`, so its digits must give exactly the factor the
// library multiplies by, or those equality checks fail.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;
// WGS 84 axis and flattening given to GeographicLib and `GXR_EllipsDistCalculate`. The table test
// expects the library's WGS 84 entry to hold the same inverse flattening, so the oracle and the
// library solve on one ellipsoid.
constexpr double kWgs84A = 6378137;
constexpr double kWgs84F = 1 / 298.257223563;

// Fills `GxrDistParams` in its aggregate order: lat1, lon1, height1, lat2, lon2, height2, earth
// model. Angles are in degrees, heights are whole metres, and the defaults are WGS 84 at height 0.
GxrDistParams params(double lat1, double lon1, double lat2, double lon2, int model = GXR_EARTH_WGS84,
                     int32_t h1 = 0, int32_t h2 = 0) {
    return GxrDistParams{lat1, lon1, h1, lat2, lon2, h2, model};
}

// Distance by method, on a copy so the caller's degrees stay degrees.
int distance(int method, GxrDistParams p, double* result) {
    // `p` is taken by value, so the in-place rewrite to radians that `GXR_DistanceCalculate`
    // performs lands on the copy. Loops can then pass the same const record to several methods.
    return GXR_DistanceCalculate(method, &p, result);
}

// The angle between two azimuths, radians, whatever their turn.
double azimuthGap(double a, double b) { return std::fabs(std::remainder(a - b, 2 * kPi)); }

// Runs 20000 random WGS 84 pairs through both the dispatcher and the radian building block.
// Distances and both azimuths are checked against GeographicLib's inverse solution.
TEST(GxrGeodesic, AgreesWithGeographicLibWithinATenthOfAMillimetre) {
    const GeographicLib::Geodesic oracle(kWgs84A, kWgs84F);
    // A fixed seed gives the same pairs on every run, so a failing pair can be reproduced from its
    // printed coordinates.
    std::mt19937_64 rng(20261211);
    std::uniform_real_distribution<double> lat(-90, 90);
    std::uniform_real_distribution<double> lon(-180, 180);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const GxrDistParams p = params(lat(rng), lon(rng), lat(rng), lon(rng));
        // Skips what the dispatcher refuses with `GXR_LONGITUDE_SPAN`: a shorter-way gap of 3.14
        // rad or more. For example 179.95 degrees is 3.1407 rad and is skipped, while 179.9
        // degrees is 3.1398 rad and is kept.
        if (std::fabs(std::remainder(p.lon1 - p.lon2, 360)) * kDegToRad >= 3.14)
            continue; // refused by design
        double s12 = 0, azi1 = 0, azi2 = 0;
        // GeographicLib returns the arc length on the auxiliary sphere in degrees. Above 179.5
        // degrees the pair is nearly antipodal, where the library may report `GXR_HALF_WORLD`
        // instead of a distance.
        const double arc = oracle.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
        if (arc > 179.5) continue; // nearly antipodal: see the next test
        double d = -1;
        ASSERT_EQ(distance(GXR_GEODESIC, p, &d), GXR_OK);
        ASSERT_NEAR(d, s12, 1e-4) << p.lat1 << "," << p.lon1 << " to " << p.lat2 << "," << p.lon2;

        double forward = 0, back = 0, again = 0;
        // The building block takes radians as given, with no reduction to the shorter way. It
        // writes forward azimuth, back azimuth and distance through its last three pointers.
        GXR_EllipsDistCalculate(kWgs84A, kWgs84F, p.lat1 * kDegToRad, p.lon1 * kDegToRad, p.lat2 * kDegToRad,
                                p.lon2 * kDegToRad, &forward, &back, &again);
        // The building block takes the longitudes as given: a pair across the
        // antimeridian is refused there and computed only the shorter way round.
        if (std::fabs(p.lon1 * kDegToRad - p.lon2 * kDegToRad) >= 3.14) {
            // A refusal shows as a distance of -1, with the forward azimuth left at its initial 0.
            EXPECT_EQ(again, -1) << p.lon1 << " to " << p.lon2;
            EXPECT_EQ(forward, 0);
            continue;
        }
        // Exact equality: the dispatcher must hand the block the same radians this test computes,
        // degrees times `kDegToRad`, and add nothing afterwards.
        EXPECT_EQ(again, d);
        // The forward azimuth is normalised to the range [0, 2pi).
        EXPECT_GE(forward, 0);
        EXPECT_LT(forward, 2 * kPi);
        EXPECT_LT(azimuthGap(forward, azi1 * kDegToRad), 1e-8);
        // GeographicLib's azi2 is the heading onward at point 2. The library's back azimuth points
        // from point 2 back towards point 1, so the two differ by 180 degrees.
        EXPECT_LT(azimuthGap(back, (azi2 + 180) * kDegToRad), 1e-8);
        ++compared;
    }
    // Requiring over 5000 compared pairs keeps the skips above from silently emptying the test.
    EXPECT_GT(compared, 5000);
}

// Near the antipode the geodesic iteration may fail to converge. This test requires that such a
// failure comes back as `GXR_HALF_WORLD` and never as a wrong number.
TEST(GxrGeodesic, NearlyAntipodalPairsSettleOrReportHalfWorld) {
    const GeographicLib::Geodesic oracle(kWgs84A, kWgs84F);
    // Pairs that never settle: the iteration's round limit must stop them.
    const GxrDistParams unsettled[] = {params(0, 0, 0.5, 179.7), params(0, 0, 0, 179.5),
                                       params(-1, 0, 1, 179.8), params(0.2, -10, -0.3, 169.6)};
    for (const GxrDistParams& p : unsettled) {
        double s12 = 0;
        EXPECT_GT(oracle.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12), 179.0);
        double d = 0;
        EXPECT_EQ(distance(GXR_GEODESIC, p, &d), GXR_HALF_WORLD) << p.lat2 << "," << p.lon2;
    }
    // Around the antipode every answer either settles on the geodesic or is
    // reported; none is a wrong distance.
    int reported = 0;
    // Grid: both latitudes run from -3 to 3 in steps of 0.5, and lon2 steps by 0.1 from 179.0 to
    // just under 179.9. This spans the band just inside the longitude guard.
    for (double lat1 = -3; lat1 <= 3; lat1 += 0.5) {
        for (double lat2 = -3; lat2 <= 3; lat2 += 0.5) {
            for (double lon2 = 179.0; lon2 < 179.9; lon2 += 0.1) {
                const GxrDistParams p = params(lat1, 0, lat2, lon2);
                double d = 0;
                const int status = distance(GXR_GEODESIC, p, &d);
                // `GXR_HALF_WORLD` is an accepted answer. Any status other than it or `GXR_OK`
                // stops the test at the `ASSERT` below.
                if (status == GXR_HALF_WORLD) {
                    ++reported;
                    continue;
                }
                ASSERT_EQ(status, GXR_OK);
                double s12 = 0;
                oracle.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12);
                // The tolerance is looser here (1 mm) than the tenth of a millimetre used
                // elsewhere, because near the antipode the iteration converges with less
                // precision.
                EXPECT_NEAR(d, s12, 1e-3) << lat1 << " " << lat2 << " " << lon2;
            }
        }
    }
    // At least one refusal must occur, so the grid really reaches pairs where the round limit
    // acts.
    EXPECT_GT(reported, 0);
}

// Pairs straddling the antimeridian must be reduced to the shorter way before the guard. Both the
// geodesic and the great circle are checked.
TEST(GxrGeodesic, LongitudesAreReducedAcrossTheAntimeridian) {
    const GeographicLib::Geodesic oracle(kWgs84A, kWgs84F);
    const GxrDistParams across[] = {
        params(0, 179, 0, -179),                              // 222 km, once refused as 358 degrees apart
        params(10, -170, 20, 175),                            // 15 degrees the short way
        params(-45, 180, -44, -179), params(0, -180, 0, 180), // one point
    };
    for (const GxrDistParams& p : across) {
        double expected = 0, d = -1;
        oracle.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, expected);
        ASSERT_EQ(distance(GXR_GEODESIC, p, &d), GXR_OK) << p.lon1 << " to " << p.lon2;
        EXPECT_NEAR(d, expected, 1e-4) << p.lon1 << " to " << p.lon2;
        ASSERT_EQ(distance(GXR_GREAT_CIRCLE, p, &d), GXR_OK);
        // The great circle uses a sphere for the ellipsoid, so it only has to be within 0.5 % of
        // the geodesic.
        EXPECT_NEAR(d, expected, expected * 5e-3) << p.lon1 << " to " << p.lon2;
    }
}

// The guard of the building block, on longitudes (radians) as given.
TEST(GxrGeodesic, GuardRefusesLongitudesAsGivenFrom314RadiansApart) {
    // Calls the building block directly on radians, so no shorter-way reduction happens before its
    // guard.
    const GeographicLib::Geodesic oracle(kWgs84A, kWgs84F);
    constexpr double kRadToDeg = 180 / kPi;
    struct Case {
        const char* label;
        double lat1, lon1, lat2, lon2;
        bool refused;
    };
    // The cases show the rule: a raw gap of 3.14 rad or more is refused, even when it is 0.08 rad
    // the short way (3.1 to -3.1 is 6.2 as given). The one exception is an exact pi gap on equal
    // latitudes, which runs over the pole; -pi to pi is a 2pi gap and is refused.
    const Case cases[] = {
        {"exactly 3.14 apart", 0.1, 0, 0.2, 3.14, true},
        {"just under 3.14 apart", 0.1, 0, 0.2, 3.1399, false},
        {"3.14 apart the other way", 0.1, 3.14, 0.2, 0, true},
        {"across the antimeridian, 0.08 the short way", 0.1, 3.1, 0.2, -3.1, true},
        {"and from the west", 0.1, -3.1, 0.2, 3.1, true},
        {"one parallel exactly pi apart: over the pole", 0.7854, 0, 0.7854, kPi, false},
        {"one parallel, -pi", 0.7854, kPi, 0.7854, 0, false},
        {"pi apart off one parallel", 0.7854, 0, 0.7855, kPi, true},
        {"one parallel, -pi and pi as given", 0.3, -kPi, 0.3, kPi, true},
        {"narrow span", -0.5, 1.0, 0.4, 1.2, false},
    };
    for (const Case& c : cases) {
        // The sentinel value 7 shows whether a refusal left the azimuth outputs untouched.
        double forward = 7, back = 7, d = 0;
        GXR_EllipsDistCalculate(kWgs84A, kWgs84F, c.lat1, c.lon1, c.lat2, c.lon2, &forward, &back, &d);
        if (c.refused) {
            EXPECT_EQ(d, -1) << c.label;
            EXPECT_EQ(forward, 7) << c.label << ": azimuths written";
            EXPECT_EQ(back, 7) << c.label << ": azimuths written";
            continue;
        }
        double expected = 0;
        // GeographicLib works in degrees, so the radian cases are converted back before the
        // comparison.
        oracle.Inverse(c.lat1 * kRadToDeg, c.lon1 * kRadToDeg, c.lat2 * kRadToDeg, c.lon2 * kRadToDeg,
                       expected);
        EXPECT_NEAR(d, expected, 1e-4) << c.label;
    }
    double forward = 7, back = 7, d = -1;
    // Identical points give distance 0 and leave the azimuths as they were.
    GXR_EllipsDistCalculate(kWgs84A, kWgs84F, 0.3, 3.1, 0.3, 3.1, &forward, &back, &d);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(forward, 7); // equal points have no azimuth
}

// GXR_DistanceCalculate takes the longitudes the shorter way round, then the
// guard applies to what is left.
TEST(GxrGeodesic, DistanceTakesTheShorterWayRoundBeforeTheGuard) {
    // The dispatcher reduces the longitude gap to at most 180 degrees first, then applies the 3.14
    // rad guard to what remains.
    const GeographicLib::Geodesic oracle(kWgs84A, kWgs84F);
    struct Case {
        const char* label;
        GxrDistParams p;
        int status;
    };
    // Worked examples: -100 to 80.1 is 180.1 degrees as given but 179.9 = 3.1398 rad the short
    // way, so it passes. 100 to -80.05 is 179.95 = 3.1407 rad, so it is refused. 180 degrees with
    // unequal latitudes is refused as well.
    const Case cases[] = {
        {"15 degrees across the antimeridian", params(10, -170, 20, 175), GXR_OK},
        {"15 degrees from the east", params(10, 175, 20, -170), GXR_OK},
        {"2 degrees across", params(-30, 179, -31, -179), GXR_OK},
        {"179.9 degrees the short way, 180.1 as given", params(10, -100, 20, 80.1), GXR_OK},
        {"179.95 degrees the short way", params(10, 100, 20, -80.05), GXR_LONGITUDE_SPAN},
        {"180 degrees off one parallel", params(10, -90, 20, 90), GXR_LONGITUDE_SPAN},
    };
    for (const Case& c : cases) {
        double d = -1;
        // The status is checked first, and only the `GXR_OK` cases go on to be measured against
        // the oracle.
        ASSERT_EQ(distance(GXR_GEODESIC, c.p, &d), c.status) << c.label;
        if (c.status != GXR_OK) continue;
        double expected = 0;
        oracle.Inverse(c.p.lat1, c.p.lon1, c.p.lat2, c.p.lon2, expected);
        EXPECT_NEAR(d, expected, 1e-4) << c.label;
    }
}

// The dispatcher refuses wide spans with `GXR_LONGITUDE_SPAN`, and the building block refuses them
// with a distance of -1.
TEST(GxrGeodesic, LongitudeGuardRefusesWideSpans) {
    double d = 0;
    EXPECT_EQ(distance(GXR_GEODESIC, params(10, -90, 20, 90), &d), GXR_LONGITUDE_SPAN);
    // 0.05 to -179.9 is 179.95 degrees the short way, which is 3.1407 rad and therefore refused.
    EXPECT_EQ(distance(GXR_GEODESIC, params(10, 0.05, 20, -179.9), &d), GXR_LONGITUDE_SPAN);
    // Any method number outside 0..3 is the geodesic.
    EXPECT_EQ(distance(42, params(10, -90, 20, 90), &d), GXR_LONGITUDE_SPAN);
    double forward = 7, back = 7;
    // A raw gap of 1.5705 + 1.57 = 3.1405 rad reaches the 3.14 limit. The distance is -1 and the
    // azimuths are left at 7.
    GXR_EllipsDistCalculate(kWgs84A, kWgs84F, 0, -1.57, 0.1, 1.5705, &forward, &back, &d);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(forward, 7); // azimuths not written
}

// With flattening 0 the geodesic must agree with the great circle. The `isfinite` check catches a
// NaN from the ellipsoidal solution when the flattening is zero.
TEST(GxrGeodesic, SphereGivesTheGreatCircleOfFlatteningZero) {
    const GxrDistParams p = params(12, 34, -56, 78, GXR_EARTH_SPHERE);
    double geodesic = 0, greatCircle = 0;
    ASSERT_EQ(distance(GXR_GEODESIC, p, &geodesic), GXR_OK);
    ASSERT_EQ(distance(GXR_GREAT_CIRCLE, p, &greatCircle), GXR_OK);
    EXPECT_TRUE(std::isfinite(geodesic));
    EXPECT_NEAR(geodesic, greatCircle, 1e-6);
}

TEST(GxrGreatCircle, UsesTheMeanRadiusOfTheTwoLatitudes) {
    double d = -1;
    // Identical points must give exactly 0, not a small rounding residue.
    ASSERT_EQ(distance(GXR_GREAT_CIRCLE, params(33.3, 44.4, 33.3, 44.4), &d), GXR_OK);
    EXPECT_EQ(d, 0.0);
    // On the sphere every radius is 6367443.8: a quarter meridian.
    ASSERT_EQ(distance(GXR_GREAT_CIRCLE, params(0, 10, 90, 10, GXR_EARTH_SPHERE), &d), GXR_OK);
    // A quarter circle: the radius times pi/2.
    EXPECT_NEAR(d, 6367443.8 * kPi / 2, 1e-6);
    // Along the WGS 84 equator the radius is the semi-major axis.
    ASSERT_EQ(distance(GXR_GREAT_CIRCLE, params(0, 0, 0, 90), &d), GXR_OK);
    // Both latitudes are 0 here, so their mean radius is the semi-major axis, and 90 degrees of
    // equator is a times pi/2.
    EXPECT_NEAR(d, kWgs84A * kPi / 2, 1e-6);
}

// Calls the great-circle routine directly with radians, giving first the semi-major axis and then
// the WGS 84 semi-minor axis found in the table test. Longitude steps of 1e-13 to 1e-11 rad must
// still give a finite length between 0 and 1 m.
TEST(GxrGreatCircle, PointsTooCloseForTheArccosineStayFinite) {
    for (double step : {1e-13, 1e-12, 1e-11}) {
        double d = -1;
        ASSERT_EQ(GXR_GlobalDistanceCalculate(kWgs84A, 6356752.314, 0.7, 0.3, 0.7, 0.3 + step, &d), GXR_OK);
        EXPECT_TRUE(std::isfinite(d)) << step;
        EXPECT_GE(d, 0);
        EXPECT_LT(d, 1.0);
    }
    double d = -1;
    // Equal axes and points pi apart on the equator give half the circumference, a times pi.
    ASSERT_EQ(GXR_GlobalDistanceCalculate(kWgs84A, kWgs84A, 0, 0, 0, kPi, &d), GXR_OK);
    EXPECT_NEAR(d, kWgs84A * kPi, 1e-6);
}

// The arccosine of the points' dot product gave 0.095 m for a line of
// 0.8 mm and 0 for one of 13.6 mm.
TEST(GxrGreatCircle, ShortLinesKeepTheirLength) {
    // Each point 2 comes from GeographicLib's direct solution at an exact length, so the great
    // circle's answer can be compared with a known distance down to sub-millimetre lines.
    const GeographicLib::Geodesic oracle(kWgs84A, kWgs84F);
    const double lengths[] = {0.0008, 0.0136, 0.5, 30, 2000};
    for (double length : lengths) {
        for (double azimuth : {0.0, 37.0, 90.0, 200.0}) {
            double lat2 = 0, lon2 = 0;
            oracle.Direct(38, -77, azimuth, length, lat2, lon2);
            double d = -1;
            ASSERT_EQ(distance(GXR_GREAT_CIRCLE, params(38, -77, lat2, lon2), &d), GXR_OK);
            // A sphere of the mean radius stands in for the ellipsoid: within 0.5 %.
            EXPECT_NEAR(d, length, length * 5e-3) << length << " m at " << azimuth;
        }
    }
}

// For every method except the rhumb line, the dispatcher overwrites the record's angles with
// radians. A second call on the same record converts them again.
TEST(GxrDistance, ValidationRewritesAnglesAsRadiansExceptForTheRhumbLine) {
    for (int method : {GXR_GREAT_CIRCLE, GXR_STRAIGHT_LINE, GXR_GEODESIC}) {
        GxrDistParams p = params(10, 20, 30, 40);
        double first = 0;
        ASSERT_EQ(GXR_DistanceCalculate(method, &p, &first), GXR_OK);
        EXPECT_EQ(p.lat1, 10 * kDegToRad);
        EXPECT_EQ(p.lon2, 40 * kDegToRad);
        // A second call takes the radians for degrees and converts them again.
        double second = 0;
        ASSERT_EQ(GXR_DistanceCalculate(method, &p, &second), GXR_OK);
        // 10 degrees becomes 0.1745 "degrees" on the second call and then 0.003046 rad, so all the
        // angles shrink and the second distance is shorter.
        EXPECT_EQ(p.lat1, 10 * kDegToRad * kDegToRad);
        EXPECT_LT(second, first);
    }
    GxrDistParams p = params(10, 20, 30, 40);
    double d = 0;
    // The rhumb line leaves the record in degrees.
    ASSERT_EQ(GXR_DistanceCalculate(GXR_RHUMB_LINE, &p, &d), GXR_OK);
    EXPECT_EQ(p.lat1, 10);
    EXPECT_EQ(p.lon2, 40);
}

// Validation order is shown by the cases. Point 1's longitude error is reported before point 2's
// latitude error, and NaN fails the latitude range check. Models 0 and 24 are refused, and so is
// the straight line on the sphere.
TEST(GxrDistance, BadPointsAndModelsAreRefusedBeforeAnyWork) {
    struct Case {
        const char* label;
        int method;
        GxrDistParams p;
        int status;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"lat1 above 90", 0, params(90.5, 0, 0, 0), GXR_BAD_LATITUDE},
        {"point 1 first", 0, params(0, 181, 91, 0), GXR_BAD_LONGITUDE},
        {"lon2 below -180", 3, params(0, 0, 0, -180.01), GXR_BAD_LONGITUDE},
        {"NaN latitude", 1, params(nan, 0, 0, 0), GXR_BAD_LATITUDE},
        {"model 0", 0, params(0, 0, 1, 1, 0), GXR_INVALID_FLAG},
        {"model 24", 3, params(0, 0, 1, 1, 24), GXR_INVALID_FLAG},
        {"straight line on the sphere", 2, params(0, 0, 1, 1, GXR_EARTH_SPHERE), GXR_INVALID_FLAG},
    };
    for (const Case& c : cases) {
        GxrDistParams p = c.p;
        double d = 42;
        EXPECT_EQ(GXR_DistanceCalculate(c.method, &p, &d), c.status) << c.label;
        // A range refusal must leave the record unconverted. The `GXR_INVALID_FLAG` cases are not
        // held to this.
        if (c.status != GXR_INVALID_FLAG) {
            EXPECT_EQ(p.lat2, c.p.lat2) << c.label << ": converted although refused";
        }
    }
    // Bounds are inside.
    double d = 0;
    // The bounds are closed: ±90 and ±180 are accepted.
    EXPECT_EQ(distance(GXR_GREAT_CIRCLE, params(-90, -180, 90, 180), &d), GXR_OK);
    GxrDistParams p = params(0, 0, 1, 1);
    GxrDistParams* noParams = nullptr;
    double* result = &d;
    // The validator takes the addresses of the record pointer and of the result pointer, and
    // refuses a null record.
    EXPECT_EQ(GXR_DistParamValidate(0, &noParams, &result), GXR_NULL_POINTER);
    EXPECT_EQ(GXR_DistanceCalculate(0, &p, nullptr), GXR_NULL_POINTER);
    EXPECT_EQ(GXR_DistanceCalculate(0, nullptr, &d), GXR_NULL_POINTER);
}

// The library's nautical mile, by its unit table: feet of 0.3048037 m.
constexpr double kMetresPerNauticalMile = 6076.11549 * 0.30480370641307;

// Mercator sailing as the charts do it, worked here from GeographicLib's
// isometric latitude of Clarke 1880's eccentricity: 60 nautical miles to the
// degree, the course from the difference of meridional parts.
double chartSailingMetres(double lat1, double lon1, double lat2, double lon2) {
    // Clarke 1880's eccentricity, turned into a flattening by f = 1 - sqrt(1 - e²) for
    // GeographicLib.
    constexpr double e = 0.08248339904;
    // `static`, so the ellipsoid is built once, on the first call.
    static const GeographicLib::Ellipsoid clarke(6378249.145, 1 - std::sqrt(1 - e * e));
    // Reduces the longitude difference to [-180, 180]. For example 170 to -170 gives -340, which
    // becomes 20. An exact 180 stays 180.
    const double deltaLon = std::remainder(lon2 - lon1, 360);
    // On one parallel the course formula would divide by zero. The departure is cos(lat) times the
    // difference in minutes, so at 60 degrees, 1 degree gives 30 nautical miles.
    if (lat1 == lat2) return std::fabs(std::cos(lat1 * kDegToRad) * deltaLon * 60) * kMetresPerNauticalMile;
    // `IsometricLatitude` returns degrees, so multiplying by 60 gives the meridional parts in
    // minutes.
    const double deltaParts = 60 * (clarke.IsometricLatitude(lat2) - clarke.IsometricLatitude(lat1));
    // The course is the atan of the longitude difference in minutes over the difference in
    // meridional parts.
    const double course = std::atan(60 * deltaLon / deltaParts);
    // The distance is the latitude difference in minutes divided by the cosine of the course, then
    // converted from nautical miles to metres.
    return std::fabs(60 * (lat2 - lat1) / std::cos(course)) * kMetresPerNauticalMile;
}

// `GXR_RhumbLineCalculate` sails on the fixed chart ellipsoid and must ignore the record's earth
// model, even 0 and 99, which the other methods refuse.
TEST(GxrRhumbLine, SailsByTheChartsWhateverTheEarthModel) {
    struct Case {
        const char* label;
        GxrDistParams p;
        double metres; // hand-checked; 0 to work it out by chartSailingMetres
    };
    // Worked values: 180 degrees at the equator is 180 × 60 = 10800 miles. A gap of 200 degrees
    // reduces to 160 degrees, which is 9600 miles.
    const Case cases[] = {
        {"30 nautical miles along the 60th parallel", params(60, 0, 60, 1), 30 * kMetresPerNauticalMile},
        {"the 20 degrees round across the antimeridian", params(0, 170, 0, -170),
         1200 * kMetresPerNauticalMile},
        {"exactly 180 degrees kept", params(0, -90, 0, 90), 10800 * kMetresPerNauticalMile},
        {"200 degrees apart is 160 the other way", params(0, -100, 0, 100), 9600 * kMetresPerNauticalMile},
        {"a degree of meridian is 60 miles", params(10, 5, 11, 5), 60 * kMetresPerNauticalMile},
        {"latitudes too close for their parts to differ sail the parallel", params(1e-300, 0, 2e-300, 1),
         60 * kMetresPerNauticalMile},
        {"across the equator, the southern parts negative", params(-0.5, 30, 0.5, 31), 0},
        {"from the equator, whose parts are 0", params(0, 0, 1, 1), 0},
        {"across the equator eastwards", params(-10, 0, 10, 10), 0},
        {"a long course", params(30, -20, 50, 40), 0},
        {"south-west across the antimeridian", params(45, -178, 20, 175), 0},
        {"near the pole", params(89, 0, -60, 100), 0},
    };
    for (const Case& c : cases) {
        // A zero in `metres` means the case is worked out by `chartSailingMetres`.
        const double expected =
            c.metres != 0 ? c.metres : chartSailingMetres(c.p.lat1, c.p.lon1, c.p.lat2, c.p.lon2);
        // The earth model is not looked at, not even one outside the table.
        for (int model : {int{GXR_EARTH_WGS84}, int{GXR_EARTH_CLARKE_1866}, int{GXR_EARTH_SPHERE}, 0, 99}) {
            // Only the model changes. Since the rhumb line leaves the record in degrees, the
            // direct call below sees the same input.
            GxrDistParams p = c.p;
            p.earthModel = model;
            double d = -1;
            ASSERT_EQ(GXR_DistanceCalculate(GXR_RHUMB_LINE, &p, &d), GXR_OK) << c.label;
            // A relative tolerance of 1e-9: the two rhumb computations have to agree to rounding.
            EXPECT_NEAR(d, expected, expected * 1e-9) << c.label << " on model " << model;
            double direct = -1;
            ASSERT_EQ(GXR_RhumbLineCalculate(&p, &direct), GXR_OK) << c.label;
            // Calling the routine directly must give the same value bit for bit as going through
            // the dispatcher.
            EXPECT_EQ(direct, d) << c.label;
        }
    }
    // Up a meridian from the equator, whose parts are 0, and between latitudes
    // whose parts do not differ: no division by zero.
    double d = -1;
    // Both meridional parts are 0 here, so the course cannot come from their ratio. The answer
    // must still be a finite, tiny distance.
    ASSERT_EQ(distance(GXR_RHUMB_LINE, params(0, 0, 1e-300, 0), &d), GXR_OK);
    EXPECT_LT(d, 1e-9);
    // The parts do not differ and the longitude gap is 0, so the result must be exactly 0 rather
    // than 0/0.
    ASSERT_EQ(distance(GXR_RHUMB_LINE, params(1e-300, 0, 2e-300, 0), &d), GXR_OK);
    EXPECT_EQ(d, 0);
    const GxrDistParams p = params(10, 20, 30, 40);
    // Either null pointer is refused with `GXR_NULL_POINTER`.
    EXPECT_EQ(GXR_RhumbLineCalculate(&p, nullptr), GXR_NULL_POINTER);
    EXPECT_EQ(GXR_RhumbLineCalculate(nullptr, &d), GXR_NULL_POINTER);
}

// The rhumb line on the earth model, on a copy as the charts' one is given.
int ellipsRhumb(GxrDistParams p, double* result) { return GXR_EllipsRhumbLineCalculate(&p, result); }

// Along a parallel a rhumb line is the parallel, N(phi) cos(phi) long; along
// a meridian it is the meridian, as long as the geodesic.
double parallelArc(double a, double f, double lat, double degrees) {
    // e2 = f(2 - f) is the squared eccentricity, and N = a / sqrt(1 - e2 sin²φ). For example, on
    // the sphere 1 degree at latitude 60 gives 6367443.8 × 0.5 × 0.017453 ≈ 55567 m.
    const double e2 = f * (2 - f), s = std::sin(lat * kDegToRad);
    return a / std::sqrt(1 - e2 * s * s) * std::cos(lat * kDegToRad) * degrees * kDegToRad;
}

// Unlike the chart version, `GXR_EllipsRhumbLineCalculate` uses the record's earth model.
TEST(GxrEllipsRhumbLine, SailsTheEarthModelAndTakesTheShorterWayRound) {
    struct Model {
        int number;
        double a, f;
    } const models[] = {{GXR_EARTH_WGS84, kWgs84A, kWgs84F},
                        {GXR_EARTH_CLARKE_1866, 6378206.4, 1 / 294.9786982},
                        {GXR_EARTH_SPHERE, 6367443.8, 0}};
    for (const Model& m : models) {
        SCOPED_TRACE(m.number);
        double d = 0;
        ASSERT_EQ(ellipsRhumb(params(60, 0, 60, 1, m.number), &d), GXR_OK);
        EXPECT_NEAR(d, parallelArc(m.a, m.f, 60, 1), 1e-6);
        // 170 to -170 is 20 degrees the short way, measured along the equator.
        ASSERT_EQ(ellipsRhumb(params(0, 170, 0, -170, m.number), &d), GXR_OK);
        EXPECT_NEAR(d, parallelArc(m.a, m.f, 0, 20), 1e-6);
        double meridian = 0;
        // Along a meridian the rhumb line is the meridian, so GeographicLib's geodesic from 10 to
        // 11 degrees gives its length.
        GeographicLib::Geodesic(m.a, m.f).Inverse(10, 5, 11, 5, meridian);
        ASSERT_EQ(ellipsRhumb(params(10, 5, 11, 5, m.number), &d), GXR_OK);
        EXPECT_NEAR(d, meridian, 1e-6);
        // A diagonal of 1 degree by 1 degree from the equator is about sqrt(2) times a degree of
        // meridian, so it falls between 1 and 1.5 meridian degrees.
        ASSERT_EQ(ellipsRhumb(params(0, 0, 1, 1, m.number), &d), GXR_OK);
        EXPECT_GT(d, meridian);
        EXPECT_LT(d, meridian * 1.5);
    }
    // The model tells: once the same 30 nautical miles on every model.
    double wgs84 = 0, clarke = 0;
    ASSERT_EQ(ellipsRhumb(params(60, 0, 60, 1, GXR_EARTH_WGS84), &wgs84), GXR_OK);
    ASSERT_EQ(ellipsRhumb(params(60, 0, 60, 1, GXR_EARTH_CLARKE_1866), &clarke), GXR_OK);
    // The same parallel arc differs by more than a metre between WGS 84 and Clarke 1866, which
    // proves the model is really read.
    EXPECT_GT(std::fabs(wgs84 - clarke), 1.0);
    double d = 0;
    ASSERT_EQ(ellipsRhumb(params(0, 0, 1e-300, 0), &d), GXR_OK);
    EXPECT_LT(d, 1e-9);
    // Unlike the chart rhumb line, this one refuses model 0.
    EXPECT_EQ(ellipsRhumb(params(0, 0, 1, 1, 0), &d), GXR_INVALID_FLAG);
}

TEST(GxrEllipsRhumbLine, AgreesWithGeographicLibOnEveryKindOfLine) {
    struct Model {
        int number;
        double a, f;
    } const models[] = {{GXR_EARTH_WGS84, kWgs84A, kWgs84F},
                        {GXR_EARTH_CLARKE_1866, 6378206.4, 1 / 294.9786982},
                        {GXR_EARTH_SPHERE, 6367443.8, 0}};
    std::mt19937_64 rng(2025);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), small(-1e-6, 1e-6);
    for (const Model& m : models) {
        SCOPED_TRACE(m.number);
        // `false` selects GeographicLib's series rhumb solution, which is accurate to rounding for
        // these flattenings.
        const GeographicLib::Rhumb oracle(m.a, m.f, false);
        // Two edge cases are seeded first: a line across both polar caps, and a near-parallel
        // crossing the antimeridian with latitudes 1e-9 degrees apart.
        std::vector<GxrDistParams> lines = {
            params(89.99, 10, -89.99, -170, m.number),         // across both polar caps
            params(60, -179.9, 60.000000001, 179.9, m.number), // a near-parallel, once cancelled away
        };
        for (int i = 0; i < 3000; ++i) {
            // Every third line gets a second latitude within 1e-6 degrees of the first. That makes
            // the course nearly 90 degrees and stresses the near-parallel computation.
            const double lat1 = lat(rng);
            // Every third line nearly along a parallel, where the course is steep
            // to compute.
            const double lat2 = i % 3 == 0 ? std::clamp(lat1 + small(rng), -90.0, 90.0) : lat(rng);
            lines.push_back(params(lat1, lon(rng), lat2, lon(rng), m.number));
        }
        double worst = 0;
        for (const GxrDistParams& p : lines) {
            double expected = 0, azimuth = 0, d = -1;
            oracle.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, expected, azimuth);
            ASSERT_EQ(ellipsRhumb(p, &d), GXR_OK);
            // The largest deviation is kept for the summary printed after each model.
            worst = std::max(worst, std::fabs(d - expected));
            // Nanometres per thousand kilometres: both are exact to rounding.
            EXPECT_NEAR(d, expected, 1e-7 + expected * 1e-13)
                << p.lat1 << "," << p.lon1 << " to " << p.lat2 << "," << p.lon2;
        }
        std::cout << "rhumb lines on model " << m.number << ": within " << worst << " m of GeographicLib\n";

        // The pole is one point whatever its longitude: a line from it is the
        // meridian, however far round the other point lies. (GeographicLib puts
        // the pole a little off it, and its length grows with the longitudes.)
        double meridian = 0;
        // The distance from the pole to 45 degrees along any meridian. The library has to treat
        // the pole as a single point, whatever longitude it is given.
        GeographicLib::Geodesic(m.a, m.f).Inverse(90, 0, 45, 0, meridian);
        for (double lon : {0.0, 100.0, -179.0}) {
            double d = -1;
            ASSERT_EQ(ellipsRhumb(params(90, lon, 45, 100, m.number), &d), GXR_OK);
            EXPECT_NEAR(d, meridian, 1e-6) << lon;
        }
        double d = -1;
        // Two south-pole points with different longitudes are the same point, so the distance is
        // exactly 0.
        ASSERT_EQ(ellipsRhumb(params(-90, 0, -90, 100, m.number), &d), GXR_OK);
        EXPECT_EQ(d, 0);
    }
}

// Refusals must leave the result unwritten, and success must leave the record in degrees.
TEST(GxrEllipsRhumbLine, RefusesBadPointsAndModelsAndLeavesTheRecordInDegrees) {
    struct Case {
        const char* label;
        GxrDistParams p;
        int status;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"lat1 above 90", params(90.5, 0, 0, 0), GXR_BAD_LATITUDE},
        {"point 1 first", params(0, 181, 91, 0), GXR_BAD_LONGITUDE},
        {"lon2 below -180", params(0, 0, 0, -180.01), GXR_BAD_LONGITUDE},
        {"NaN latitude", params(nan, 0, 0, 0), GXR_BAD_LATITUDE},
        {"NaN longitude of point 2", params(0, 0, 0, nan), GXR_BAD_LONGITUDE},
        {"model 0", params(0, 0, 1, 1, 0), GXR_INVALID_FLAG},
        {"model 24", params(0, 0, 1, 1, 24), GXR_INVALID_FLAG},
    };
    for (const Case& c : cases) {
        double d = 42;
        EXPECT_EQ(ellipsRhumb(c.p, &d), c.status) << c.label;
        // The sentinel 42 must survive every refusal.
        EXPECT_EQ(d, 42) << c.label << ": a result written although refused";
    }
    GxrDistParams p = params(10, 20, 30, 40);
    double d = 0;
    ASSERT_EQ(GXR_EllipsRhumbLineCalculate(&p, &d), GXR_OK);
    EXPECT_EQ(p.lat1, 10);
    EXPECT_EQ(p.lon2, 40);
    EXPECT_EQ(GXR_EllipsRhumbLineCalculate(&p, nullptr), GXR_NULL_POINTER);
    EXPECT_EQ(GXR_EllipsRhumbLineCalculate(nullptr, &d), GXR_NULL_POINTER);
    // Bounds are inside, and the poles are one point each.
    ASSERT_EQ(ellipsRhumb(params(-90, -180, 90, 180), &d), GXR_OK);
    double meridian = 0;
    GeographicLib::Geodesic(kWgs84A, kWgs84F).Inverse(-90, 0, 90, 0, meridian);
    EXPECT_NEAR(d, meridian, 1e-6);
}

// `GXR_MPCalculate` takes degrees. A southern latitude gives the same value as the northern one,
// so the result does not carry the sign.
TEST(GxrRhumbLine, MeridionalPartsAreTheIsometricLatitudeOfClarke1880) {
    constexpr double e = 0.08248339904;
    const GeographicLib::Ellipsoid clarke(6378249.145, 1 - std::sqrt(1 - e * e));
    for (double lat : {0.0, 1.0, 30.0, 45.0, 60.0, 80.0, 89.0}) {
        double parts = -1;
        ASSERT_EQ(GXR_MPCalculate(lat, &parts), GXR_OK);
        // The tolerance is relative for large parts near the pole, and at least 1e-6 in absolute
        // terms near the equator, where the parts approach 0.
        EXPECT_NEAR(parts, 60 * clarke.IsometricLatitude(lat), 1e-6 * std::max(1.0, parts)) << lat;
        double south = -1;
        ASSERT_EQ(GXR_MPCalculate(-lat, &south), GXR_OK);
        EXPECT_NEAR(south, parts, 1e-9 * std::max(1.0, parts)) << lat;
    }
    EXPECT_EQ(GXR_MPCalculate(10, nullptr), GXR_NULL_POINTER);
}

// The straight line is the chord between the two points in Earth-centred coordinates, heights
// included. Latitudes are kept within ±89 degrees.
TEST(GxrStraightLine, IsTheChordBetweenTheGeocentricPoints) {
    const GeographicLib::Geocentric earth(kWgs84A, kWgs84F);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> lat(-89, 89);
    std::uniform_real_distribution<double> lon(-180, 180);
    // Random whole-metre heights from -400 to 9000 exercise the height terms.
    std::uniform_int_distribution<int32_t> height(-400, 9000);
    auto check = [&](const GxrDistParams& p) {
        double x1, y1, z1, x2, y2, z2;
        earth.Forward(p.lat1, p.lon1, p.height1, x1, y1, z1);
        earth.Forward(p.lat2, p.lon2, p.height2, x2, y2, z2);
        const double chord = std::hypot(x2 - x1, y2 - y1, z2 - z1);
        double d = 0;
        ASSERT_EQ(distance(GXR_STRAIGHT_LINE, p, &d), GXR_OK);
        // The tolerance is a part per million plus 1 mm, to allow for heights converted as whole
        // metres.
        EXPECT_NEAR(d, chord, 1e-6 * std::max(1.0, chord) + 1e-3)
            << p.lat1 << "," << p.lon1 << " to " << p.lat2 << "," << p.lon2;
    };
    for (int i = 0; i < 2000; ++i) {
        check(params(lat(rng), lon(rng), lat(rng), lon(rng), GXR_EARTH_WGS84, height(rng), height(rng)));
    }
    // Exactly on the equator, where the radius function has its special value.
    check(params(0, 0, 0, 1));
    // Equator cases, one with a height only at point 1, cover the radius function's value at
    // latitude 0.
    check(params(0, 0, 0, 90, GXR_EARTH_WGS84, 100, 0));
    check(params(45, 10, 0, 11));
}

TEST(GxrLocalFrame, OriginMapsToZeroAndHeightsGoUp) {
    GxrOrigin origin;
    // Takes degrees and stores radians; the `origin.lat` check below shows a stored radian value.
    // A southern origin yields a hemisphere byte of 0xFF, and one on the equator yields 0.
    ASSERT_EQ(GXR_OriginInitialize(GXR_EARTH_WGS84, -33.9, 151.2, 50, 0, &origin), GXR_OK);
    EXPECT_EQ(origin.hemisphere, 0xFF);
    EXPECT_EQ(origin.earthType, 2);
    EXPECT_EQ(origin.semiMajor, kWgs84A);
    EXPECT_EQ(origin.inverseFlattening, 298.257223563);
    EXPECT_EQ(origin.reserved2, 0);
    double x, y, z;
    // The conversion takes radians. The origin point at the origin's height maps to (0, 0, 0), and
    // z rises by exactly the height difference, so 1050 gives 1000.
    ASSERT_EQ(GXR_CartesianConvert(&origin, origin.lat, origin.lon, 50, &x, &y, &z), GXR_OK);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    EXPECT_NEAR(z, 0, 1e-6);
    ASSERT_EQ(GXR_CartesianConvert(&origin, origin.lat, origin.lon, 1050, &x, &y, &z), GXR_OK);
    EXPECT_NEAR(z, 1000, 1e-6);
    // A point a little east is east.
    ASSERT_EQ(GXR_CartesianConvert(&origin, origin.lat, origin.lon + 1e-5, 50, &x, &y, &z), GXR_OK);
    EXPECT_GT(x, 50);
    EXPECT_NEAR(y, 0, 0.01);

    ASSERT_EQ(GXR_OriginInitialize(GXR_EARTH_WGS84, 0, 0, 0, 0, &origin), GXR_OK);
    EXPECT_EQ(origin.hemisphere, 0);
    // The sphere is refused, but only after the origin's latitude was already written in radians.
    EXPECT_EQ(GXR_OriginInitialize(GXR_EARTH_SPHERE, 10, 10, 0, 0, &origin), GXR_INVALID_FLAG);
    EXPECT_EQ(origin.lat, 10 * kDegToRad); // stored before the model was looked at
    EXPECT_EQ(GXR_CartesianConvert(&origin, 0, 0, 0, nullptr, &y, &z), GXR_NULL_POINTER);

    // A zero-initialised origin returns `GXR_OK` and leaves the outputs untouched.
    GxrOrigin notEllipsoidal{};
    x = y = z = 42;
    EXPECT_EQ(GXR_CartesianConvert(&notEllipsoidal, 0.1, 0.1, 0, &x, &y, &z), GXR_OK);
    EXPECT_EQ(x, 42);
}

TEST(GxrLocalFrame, RadiusFunctionSpecialValues) {
    double r = 0;
    // Only the written radius is checked. A first argument of 0 yields the first radius and 1
    // yields the second.
    GXR_GeodeticRadiusCalculate(0, 6378137, 6356752.314, 0.08, &r);
    EXPECT_EQ(r, 6378137);
    GXR_GeodeticRadiusCalculate(1, 6378137, 6356752.314, 0.08, &r);
    EXPECT_EQ(r, 6356752.314);
    GXR_GeodeticRadiusCalculate(0.5, 4, 2, 0.5, &r);
    EXPECT_DOUBLE_EQ(r, 4 / (4 * std::sqrt(1 - 0.0625)));
}

// Crossing count in which points on a horizontal edge count as inside: (0.5, 0) and (0.5, 1) on
// the square, and (1.5, 1) on the U's notch floor.
TEST(GxrPolygon, CrossingCountWithHorizontalEdgesInside) {
    const GxrPolyPoint square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A concave "U": the notch between x 1..2 above y 1 is outside.
    const GxrPolyPoint u[] = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    struct Case {
        const GxrPolyPoint* polygon;
        int count;
        float x, y;
        int inside;
    };
    const Case cases[] = {
        {square, 4, 0.5f, 0.5f, 1}, {square, 4, 1.5f, 0.5f, 0},  {square, 4, 0.5f, 0.0f, 1},
        {square, 4, 0.5f, 1.0f, 1}, {square, 4, -0.1f, 0.5f, 0}, {square, 4, 0.5f, 1.1f, 0},
        {u, 8, 0.5f, 2.0f, 1},      {u, 8, 1.5f, 2.0f, 0},       {u, 8, 2.5f, 2.0f, 1},
        {u, 8, 1.5f, 0.5f, 1},      {u, 8, 1.5f, 1.0f, 1},       {u, 8, 4.0f, 2.0f, 0},
    };
    for (const Case& c : cases) {
        int inside = -1;
        ASSERT_EQ(GXR_PointInPolyTest(c.polygon, c.count, c.x, c.y, &inside), GXR_OK);
        EXPECT_EQ(inside, c.inside) << c.x << "," << c.y << " in " << c.count << "-gon";
    }
    int inside = -1;
    // A count of 2 is refused before any crossing test.
    EXPECT_EQ(GXR_PointInPolyTest(square, 2, 0.5f, 0.5f, &inside), GXR_TOO_FEW_POINTS);
    EXPECT_EQ(GXR_PointInPolyTest(nullptr, 4, 0.5f, 0.5f, &inside), GXR_NULL_POINTER);
    EXPECT_EQ(GXR_PointInPolyTest(square, 4, 0.5f, 0.5f, nullptr), GXR_NULL_POINTER);
}

// The rectangle {0, 10, 20, 30} becomes the corners (0,30), (0,20), (10,20), (10,30) in that
// order, and the polygon test then places (5, 25) inside.
TEST(GxrPolygon, BoundingRectangleBecomesFourCornersThatContainItsCentre) {
    const GxrBoundRect rect{0, 10, 20, 30};
    GxrAoi area{};
    ASSERT_EQ(GXR_BoundRec2AoiConvert(&rect, &area), GXR_OK);
    ASSERT_EQ(area.count, 4);
    const GxrPolyPoint expected[] = {{0, 30}, {0, 20}, {10, 20}, {10, 30}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(area.points[i].x, expected[i].x) << i;
        EXPECT_EQ(area.points[i].y, expected[i].y) << i;
    }
    int inside = 0;
    ASSERT_EQ(GXR_PointInPolyTest(area.points, area.count, 5, 25, &inside), GXR_OK);
    EXPECT_EQ(inside, 1);
    // The converted area owns heap storage for its points. `GXR_PtrFree` is given the address of
    // the pointer.
    GXR_PtrFree(reinterpret_cast<void**>(&area.points));
    EXPECT_EQ(GXR_BoundRec2AoiConvert(&rect, nullptr), GXR_NULL_POINTER);
}

TEST(GxrEarthModels, TableAndLookups) {
    // Entry 0 is empty, so model numbers index the table directly. Models 0, 24 and -1 are refused
    // below.
    EXPECT_EQ(gGxrEllipse[0].semiMajor, 0);
    EXPECT_EQ(gGxrEllipse[GXR_EARTH_WGS84].inverseFlattening, 298.257223563);
    // Every Everest model in that numeric range shares one semi-minor axis.
    for (int model = GXR_EARTH_EVEREST_INDIA_1830; model <= GXR_EARTH_EVEREST_PAKISTAN; ++model) {
        EXPECT_EQ(gGxrEllipse[model].semiMinor, 6356075.415) << model;
    }
    double a = 1, b = 1, invf = 1;
    ASSERT_EQ(GXR_EarthRadiusSelect(GXR_EARTH_WGS84, &a, &b), GXR_OK);
    EXPECT_EQ(a, 6378137);
    EXPECT_EQ(b, 6356752.314);
    // A refused lookup must leave every output at its sentinel 1.
    for (int model : {0, 24, -1}) {
        a = b = invf = 1;
        EXPECT_EQ(GXR_EarthRadiusSelect(model, &a, &b), GXR_INVALID_FLAG) << model;
        EXPECT_EQ(GXR_EarthFlatteningGet(model, &invf), GXR_INVALID_FLAG) << model;
        EXPECT_EQ(a, 1);
        EXPECT_EQ(invf, 1);
    }
    ASSERT_EQ(GXR_EarthFlatteningGet(GXR_EARTH_SPHERE, &invf), GXR_OK);
    // The sphere's entry stores inverse flattening as 0, not infinity.
    EXPECT_EQ(invf, 0);
    ASSERT_EQ(GXR_EarthFlatteningGet(GXR_EARTH_INTERNATIONAL_1924, &invf), GXR_OK);
    EXPECT_EQ(invf, 297);

    unsigned char type = 9;
    // Models with no type are refused and leave the output at 9. Models 2 and 23 both map to type
    // 2.
    EXPECT_EQ(GXR_EarthModelToTypeConvert(GXR_EARTH_SPHERE, &type), GXR_INVALID_FLAG);
    EXPECT_EQ(GXR_EarthModelToTypeConvert(24, &type), GXR_INVALID_FLAG);
    EXPECT_EQ(type, 9);
    for (int model : {2, 23}) {
        type = 9;
        ASSERT_EQ(GXR_EarthModelToTypeConvert(model, &type), GXR_OK);
        EXPECT_EQ(type, 2);
    }
}

// ------------------------------------------------------------ direct problem

// One geodesic of the published test set: lat1 lon1 azi1 lat2 lon2 azi2 s12.
struct GeodesicLine {
    // Columns in the file's order: angles in degrees, s12 in metres.
    double lat1, lon1, azi1, lat2, lon2, azi2, s12;
};

// Lines of GeodTest-short.dat kept here (a long one, a short one, one from
// near the pole and a nearly antipodal one), so that a checkout without the
// reference folder still runs the check.
const GeodesicLine kGeodesicLines[] = {
    {36.530042355041, 0, 176.125875162171, -48.164270779097768864, 5.762344694676510456,
     175.334308316285410561, 9398502.0434687},
    {19.707097385334, 0, 20.996796804557, 19.707739582810256591, .000260256428101053, 20.996884567489087848,
     76.1478894},
    {89.997817345644, 0, 2.624783190362, 39.575446357285395097, 177.375133897726011603,
     179.999870061583075319, 5619818.6599569},
    {4.199535552987, 0, 90, -4.199535552987, 179.398106343454992238, 90, 19970505.608097404994},
};

// The published test set where the shared reference folder holds it.
std::vector<GeodesicLine> publishedLines() {
    std::vector<GeodesicLine> lines;
    const std::filesystem::path file =
        std::filesystem::path(GXR_TEST_REFERENCE_DATA) / "GeodTest-short.dat.gz";
    // Without the reference file, only the built-in lines are used.
    if (!std::filesystem::exists(file)) return lines;
    // Decompresses through a shell pipe using POSIX `popen`. The path is wrapped in single quotes.
    const std::string command = "gzip -dc '" + file.string() + "'";
    FILE* in = popen(command.c_str(), "r");
    if (in == nullptr) return lines;
    GeodesicLine l{};
    // Reads seven numbers per line, and `%*[^\n]` discards the remaining columns. The loop stops
    // at the first line that does not yield seven values.
    while (std::fscanf(in, "%lf %lf %lf %lf %lf %lf %lf %*[^\n]", &l.lat1, &l.lon1, &l.azi1, &l.lat2, &l.lon2,
                       &l.azi2, &l.s12) == 7)
        lines.push_back(l);
    pclose(in);
    return lines;
}

// Each line is solved forward from point 1, its azimuth and s12. The end point must lie within a
// micrometre of the published point 2, measured by GeographicLib.
TEST(GxrGeodesicDirect, ReachesThePublishedEndPoints) {
    const GeographicLib::Geodesic wgs84(kWgs84A, kWgs84F);
    std::vector<GeodesicLine> lines(std::begin(kGeodesicLines), std::end(kGeodesicLines));
    const std::vector<GeodesicLine> published = publishedLines();
    lines.insert(lines.end(), published.begin(), published.end());
    double worstMetres = 0, worstAzimuth = 0;
    for (const GeodesicLine& l : lines) {
        double lat2 = 0, lon2 = 0, azi2 = 0;
        ASSERT_EQ(GXR_GeodesicDirect(GXR_EARTH_WGS84, l.lat1, l.lon1, l.azi1, l.s12, &lat2, &lon2, &azi2),
                  GXR_OK);
        double metres = 0;
        wgs84.Inverse(l.lat2, l.lon2, lat2, lon2, metres);
        // The azimuth error is reduced to [-180, 180] before its magnitude is taken, so 359.9
        // against 0 counts as 0.1.
        const double azimuth = std::fabs(std::remainder(azi2 - l.azi2, 360));
        worstMetres = std::max(worstMetres, metres);
        // Near a pole the azimuth turns fast with the point: held only elsewhere.
        if (std::fabs(l.lat2) < 89.9) worstAzimuth = std::max(worstAzimuth, azimuth);
        EXPECT_LT(metres, 1e-6) << l.lat1 << " " << l.azi1 << " " << l.s12;
        // The end azimuth is normalised to [0, 360) and the longitude to [-180, 180].
        EXPECT_GE(azi2, 0);
        EXPECT_LT(azi2, 360);
        EXPECT_GE(lon2, -180);
        EXPECT_LE(lon2, 180);
    }
    // Every published azimuth more than 0.1 degree from a pole is reproduced within 1e-9 degrees.
    EXPECT_LT(worstAzimuth, 1e-9);
    std::cout << lines.size() << " geodesics: end points within " << worstMetres << " m, azimuths within "
              << worstAzimuth << " degrees\n";
}

// A NaN azimuth and an infinite distance are both refused with `GXR_NEGATIVE_INPUT`. No refusal
// writes lat2.
TEST(GxrGeodesicDirect, RefusesWhatItCannotSolve) {
    struct Case {
        const char* label;
        int model;
        double lat1, lon1, azimuth, distance;
        int status;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"latitude out of range", GXR_EARTH_WGS84, 91, 0, 0, 1, GXR_BAD_LATITUDE},
        {"longitude out of range", GXR_EARTH_WGS84, 0, 180.5, 0, 1, GXR_BAD_LONGITUDE},
        {"azimuth not a number", GXR_EARTH_WGS84, 0, 0, nan, 1, GXR_NEGATIVE_INPUT},
        {"endless distance", GXR_EARTH_WGS84, 0, 0, 0, inf, GXR_NEGATIVE_INPUT},
        {"model 0", 0, 0, 0, 0, 1, GXR_INVALID_FLAG},
        {"model 24", 24, 0, 0, 0, 1, GXR_INVALID_FLAG},
    };
    for (const Case& c : cases) {
        double lat2 = 7, lon2 = 7, azi2 = 7;
        EXPECT_EQ(GXR_GeodesicDirect(c.model, c.lat1, c.lon1, c.azimuth, c.distance, &lat2, &lon2, &azi2),
                  c.status)
            << c.label;
        EXPECT_EQ(lat2, 7) << c.label;
    }
    double lat2 = 0, lon2 = 0, azi2 = 0;
    // A null output pointer is refused.
    EXPECT_EQ(GXR_GeodesicDirect(GXR_EARTH_WGS84, 0, 0, 0, 1, nullptr, &lon2, &azi2), GXR_NULL_POINTER);
    // On the sphere a quarter meridian from the equator reaches the pole; a
    // negative distance goes backwards.
    ASSERT_EQ(GXR_GeodesicDirect(GXR_EARTH_SPHERE, 0, 10, 0, 6367443.8 * kPi / 2, &lat2, &lon2, &azi2),
              GXR_OK);
    EXPECT_NEAR(lat2, 90, 1e-9);
    // One degree of the WGS 84 equator is a × pi/180 ≈ 111319.49 m. Going backwards from 179.5
    // therefore reaches 178.5, and going forwards reaches 180.5, which wraps to -179.5.
    ASSERT_EQ(GXR_GeodesicDirect(GXR_EARTH_WGS84, 0, 179.5, 90, -111319.49, &lat2, &lon2, &azi2), GXR_OK);
    EXPECT_NEAR(lon2, 178.5, 1e-6);
    ASSERT_EQ(GXR_GeodesicDirect(GXR_EARTH_WGS84, 0, 179.5, 90, 111319.49, &lat2, &lon2, &azi2), GXR_OK);
    EXPECT_NEAR(lon2, -179.5, 1e-6);
}

} // namespace
