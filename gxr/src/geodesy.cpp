// The library's own geodesy: distances by four methods, a local tangent-plane
// frame, point-in-polygon and bounding rectangles, and the rhumb line on the
// earth model beside the charts' Mercator sailing. No conversion engine.
#include <algorithm>
#include <cmath>

#include "angles.hpp"
#include "gxr/gxr.h"

namespace {

using gxr::kPi;
constexpr double kDegToRad = gxr::kRadiansPerDegree;
constexpr double kRadToDeg = gxr::kDegreesPerRadian;

// Nautical miles per degree of latitude, as Mercator sailing counts them.
constexpr double kMilesPerDegree = 60;
// Clarke 1880, whatever the earth model: the meridional parts are those of
// the charts the rhumb line is read from.
constexpr double kMercatorEccentricity = 0.08248339904;
constexpr double kMinutesPerRadian = 3437.746771;

// Longitudes this far apart (radians), as given, are refused by the geodesic.
constexpr double kLongitudeSpanLimit = 3.14;
constexpr double kGeodesicTolerance = 5e-14;
// Away from nearly antipodal points lambda settles within a dozen rounds;
// where it has not after this many it never will.
constexpr int kGeodesicRounds = 200;
// Azimuths are brought into range with this constant, slightly below 2 pi.
constexpr double kAzimuthTurn = 6.283185307178;

// Newton's method for the direct problem's arc doubles its digits a round.
constexpr int kDirectRounds = 8;
constexpr double kDirectTolerance = 1e-15;

constexpr double kRefusedDistance = -1;
constexpr double kUnsettledDistance = -2;

// b^2 / (a sqrt(1 - e^2 sin^2)), that is N(phi) (1 - e^2), without the
// special values of GXR_GeodeticRadiusCalculate: the frame needs the
// continuous function, or points exactly on the equator land a^2/b^2 too far
// out.
double normalRadiusTimesOneMinusE2(double s, double a, double b, double e) {
    return b * b / (a * std::sqrt(1 - s * s * e * e));
}

double earthRadiusAt(double a, double b, double lat) {
    const double s = std::sin(lat);
    return a * b / std::sqrt((a * a - b * b) * s * s + b * b);
}

// The longitude difference the shorter way round, radians: points on either
// side of the antimeridian are close, and -180 and 180 are one meridian.
double reducedLongitudeDifference(double lon1, double lon2) { return std::remainder(lon2 - lon1, 2 * kPi); }

// The second longitude (radians) a turn on where the first lies more than
// half a turn from it, so that their plain difference is the shorter way
// round; as given otherwise, so that a pair that never crosses the
// antimeridian is computed from the caller's own values.
double longitudeNearer(double lon1, double lon2) {
    return std::fabs(lon2 - lon1) > kPi ? lon1 + reducedLongitudeDifference(lon1, lon2) : lon2;
}

// The shorter way round for a longitude difference in degrees; exactly 180
// is kept as given.
double shorterLongitudeDifference(double delta) {
    if (std::fabs(delta) <= 180) return delta;
    const double other = 360 - std::fabs(delta);
    return delta > 0 ? -other : other;
}

// Meridional parts carrying the sign of their latitude; the equator's are 0,
// not what the logarithm of a rounded tan 45 degrees leaves.
double signedMeridionalParts(double lat) {
    if (lat == 0) return 0;
    double parts = 0;
    GXR_MPCalculate(lat, &parts);
    return lat < 0 ? -parts : parts;
}

// Semi-major axis and flattening of an earth model; the sphere carries
// inverse flattening 0, its flattening is 0.
int axisAndFlattening(int model, double* a, double* f) {
    double b = 0, inverseFlattening = 0;
    int status = GXR_EarthRadiusSelect(model, a, &b);
    if (status == GXR_OK) status = GXR_EarthFlatteningGet(model, &inverseFlattening);
    *f = inverseFlattening == 0 ? 0 : 1 / inverseFlattening;
    return status;
}

// The integral from 0 of a smooth even function of period pi, held as its
// cosine series g(x) = c0 + sum c_l cos 2lx. The integrands of the ellipsoid
// (the meridian arc, the geodesic's length and longitude) are of this kind,
// with coefficients that shrink by about e^2 / 4 a term, so a few terms
// reach the last bit; sampling the integrand on an even grid gives them
// exactly to rounding, at any flattening, with no series to truncate.
class PeriodicIntegral {
public:
    template <class Integrand>
    explicit PeriodicIntegral(Integrand g) {
        double samples[kSamples];
        for (int j = 0; j < kSamples; ++j) samples[j] = g(kPi * j / kSamples);
        const Cosines& cosines = sampleCosines();
        for (int l = 0; l <= kTerms; ++l) {
            double sum = 0;
            for (int j = 0; j < kSamples; ++j) sum += samples[j] * cosines[l][j];
            c_[l] = (l == 0 ? 1.0 : 2.0) * sum / kSamples;
        }
    }

    double mean() const { return c_[0]; }

    double at(double x) const { return across(0, x); }

    // The integral from start over span, without the cancellation of
    // subtracting two values close together; the caller gives the span as it
    // knows it best (two latitudes converted to radians apart lose the digits
    // of their difference).
    double across(double start, double span) const {
        double sum = 0;
        for (int l = kTerms; l >= 1; --l)
            sum += c_[l] * std::cos(l * (2 * start + span)) * std::sin(l * span) / l;
        return c_[0] * span + sum;
    }

private:
    // Aliasing folds term 16 - l onto term l: far below the last bit.
    static constexpr int kSamples = 16;
    static constexpr int kTerms = 7;
    using Cosines = double[kTerms + 1][kSamples];

    // cos 2lx at the samples, the same for every integrand.
    static const Cosines& sampleCosines() {
        static const struct Table {
            Cosines values;
            Table() : values() {
                for (int l = 0; l <= kTerms; ++l)
                    for (int j = 0; j < kSamples; ++j) values[l][j] = std::cos(2 * kPi * l * j / kSamples);
            }
        } table;
        return table.values;
    }

    double c_[kTerms + 1] = {};
};

// Sine and cosine of an angle in degrees, reduced first in degrees, where it
// is exact: near the poles the cosine of a latitude converted to radians
// keeps only a few of its digits (at 89.9997 degrees, eleven), which
// carries into every length across the polar cap.
struct SinCos {
    double s, c;
};
SinCos sinCosDegrees(double degrees) {
    int quadrant = 0;
    const double r = std::remquo(degrees, 90.0, &quadrant) * kDegToRad;
    const double s = std::sin(r), c = std::cos(r);
    switch (static_cast<unsigned>(quadrant) & 3U) {
    case 0:
        return {s, c};
    case 1:
        return {c, -s};
    case 2:
        return {-s, -c};
    default:
        return {-c, s};
    }
}

// The meridian arc of an ellipsoid between two latitudes (degrees), metres.
double meridianArc(double a, double e2, double lat1, double lat2) {
    const PeriodicIntegral arc([e2](double x) {
        const double s = std::sin(x);
        return 1 / std::pow(1 - e2 * s * s, 1.5);
    });
    return a * (1 - e2) * arc.across(lat1 * kDegToRad, (lat2 - lat1) * kDegToRad);
}

// The difference in isometric latitude between two latitudes (degrees) off
// the poles, each term from the difference of its sines: the rhumb line's
// course along a near-parallel comes from this divided by a small number.
double isometricLatitudeDifference(double e2, double lat1, double lat2) {
    const SinCos p1 = sinCosDegrees(lat1), p2 = sinCosDegrees(lat2);
    const double s1 = p1.s, s2 = p2.s;
    const double sineDifference = 2 * sinCosDegrees((lat1 + lat2) / 2).c * sinCosDegrees((lat2 - lat1) / 2).s;
    const double e = std::sqrt(e2);
    const double spherical = std::asinh(sineDifference / (p1.c * p2.c));
    if (e == 0) return spherical;
    return spherical - e * std::atanh(e * sineDifference / (1 - e2 * s1 * s2));
}

double wrapAzimuth(double azimuth) {
    if (azimuth >= kAzimuthTurn) return azimuth - kAzimuthTurn;
    if (azimuth < 0) return azimuth + kAzimuthTurn;
    return azimuth;
}

bool crossesEdge(const GxrPolyPoint& p1, const GxrPolyPoint& p2, float x, float y) {
    if (!(y > std::min(p1.y, p2.y) && y <= std::max(p1.y, p2.y) && x <= std::max(p1.x, p2.x) &&
          p1.y != p2.y)) {
        return false;
    }
    if (p1.x == p2.x) return true;
    const double xAtY = (double{y} - p1.y) * (double{p2.x} - p1.x) / (double{p2.y} - p1.y) + p1.x;
    return x <= xAtY;
}

bool onHorizontalEdge(const GxrPolyPoint& p1, const GxrPolyPoint& p2, float x, float y) {
    return p1.y == p2.y && y == p1.y && std::min(p1.x, p2.x) <= x && x <= std::max(p1.x, p2.x);
}

} // namespace

extern "C" {

int GXR_GeoCoordValidate(double lat, double lon) {
    if (!(lat >= -90 && lat <= 90)) return GXR_BAD_LATITUDE;
    if (!(lon >= -180 && lon <= 180)) return GXR_BAD_LONGITUDE;
    return GXR_OK;
}

int GXR_DistParamValidate(int method, GxrDistParams** params, double** distance) {
    if (params == nullptr || *params == nullptr || distance == nullptr || *distance == nullptr) {
        return GXR_NULL_POINTER;
    }
    GxrDistParams& p = **params;
    int status = GXR_GeoCoordValidate(p.lat1, p.lon1);
    if (status == GXR_OK) status = GXR_GeoCoordValidate(p.lat2, p.lon2);
    if (status != GXR_OK) return status;
    if (method != GXR_RHUMB_LINE) {
        p.lat1 *= kDegToRad;
        p.lon1 *= kDegToRad;
        p.lat2 *= kDegToRad;
        p.lon2 *= kDegToRad;
    }
    return GXR_OK;
}

int GXR_DistanceCalculate(int method, GxrDistParams* params, double* distance) {
    int status = GXR_DistParamValidate(method, &params, &distance);
    if (status != GXR_OK) return status;
    const GxrDistParams& p = *params;
    double a = 0;
    double b = 0;
    switch (method) {
    case GXR_GREAT_CIRCLE:
        status = GXR_EarthRadiusSelect(p.earthModel, &a, &b);
        if (status != GXR_OK) return status;
        return GXR_GlobalDistanceCalculate(a, b, p.lat1, p.lon1, p.lat2, p.lon2, distance);
    case GXR_RHUMB_LINE:
        return GXR_RhumbLineCalculate(params, distance);
    case GXR_STRAIGHT_LINE:
        return GXR_StraightLineCalculate(params, distance);
    default: {
        double f = 0;
        status = axisAndFlattening(p.earthModel, &a, &f);
        if (status != GXR_OK) return status;
        double forward = 0;
        double back = 0;
        // The geodesic refuses longitudes far apart as given: across the
        // antimeridian they are brought the shorter way round first.
        GXR_EllipsDistCalculate(a, f, p.lat1, p.lon1, p.lat2, longitudeNearer(p.lon1, p.lon2), &forward,
                                &back, distance);
        if (*distance == kUnsettledDistance) return GXR_HALF_WORLD;
        if (!(*distance >= 0)) return GXR_LONGITUDE_SPAN;
        return GXR_OK;
    }
    }
}

int GXR_GlobalDistanceCalculate(double a, double b, double lat1, double lon1, double lat2, double lon2,
                                double* distance) {
    if (distance == nullptr) return GXR_NULL_POINTER;
    if (lat1 == lat2 && lon1 == lon2) {
        *distance = 0;
        return GXR_OK;
    }
    // The haversine of the central angle, taken with atan2: an arccosine of
    // the points' dot product loses all digits on lines of millimetres.
    const double sinHalfLat = std::sin((lat2 - lat1) / 2);
    const double sinHalfLon = std::sin(reducedLongitudeDifference(lon1, lon2) / 2);
    const double h = std::clamp(
        sinHalfLat * sinHalfLat + std::cos(lat1) * std::cos(lat2) * sinHalfLon * sinHalfLon, 0.0, 1.0);
    const double angle = 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h));
    *distance = (earthRadiusAt(a, b, lat1) + earthRadiusAt(a, b, lat2)) / 2 * angle;
    return GXR_OK;
}

int GXR_MPCalculate(double lat, double* parts) {
    if (parts == nullptr) return GXR_NULL_POINTER;
    const double phi = lat * kDegToRad;
    const double es = kMercatorEccentricity * std::sin(phi);
    const double isometric =
        std::log(std::tan(kPi / 4 + phi / 2) / std::pow((1 + es) / (1 - es), kMercatorEccentricity / 2));
    *parts = std::fabs(kMinutesPerRadian * isometric);
    return GXR_OK;
}

int GXR_RhumbLineCalculate(const GxrDistParams* params, double* distance) {
    if (params == nullptr || distance == nullptr) return GXR_NULL_POINTER;
    const GxrDistParams& p = *params;
    const double deltaLon = shorterLongitudeDifference(p.lon2 - p.lon1);
    const double deltaParts = signedMeridionalParts(p.lat2) - signedMeridionalParts(p.lat1);
    double miles = 0;
    // Along a parallel the course is due east or west and the meridional parts
    // do not differ; latitudes too close for the parts to tell apart sail it
    // the same way instead of dividing by zero.
    if (p.lat1 == p.lat2 || deltaParts == 0) {
        miles = std::fabs(std::cos(p.lat1 * kDegToRad) * deltaLon * kMilesPerDegree);
    } else {
        const double course = std::atan(kMilesPerDegree * deltaLon / deltaParts);
        miles = std::fabs(kMilesPerDegree * (p.lat2 - p.lat1) / std::cos(course));
    }
    *distance = miles;
    return GXR_DistanceConvert(GXR_NAUTICAL_MILES, GXR_METERS, miles, distance);
}

int GXR_EllipsRhumbLineCalculate(const GxrDistParams* params, double* distance) {
    if (params == nullptr || distance == nullptr) return GXR_NULL_POINTER;
    const GxrDistParams& p = *params;
    int status = GXR_GeoCoordValidate(p.lat1, p.lon1);
    if (status == GXR_OK) status = GXR_GeoCoordValidate(p.lat2, p.lon2);
    if (status != GXR_OK) return status;
    double a = 0, f = 0;
    if (status = axisAndFlattening(p.earthModel, &a, &f); status != GXR_OK) return status;
    const double e2 = f * (2 - f);
    const double northing = meridianArc(a, e2, p.lat1, p.lat2);
    // A line to a pole runs along its meridian, whatever the longitudes.
    if (std::fabs(p.lat1) == 90 || std::fabs(p.lat2) == 90) {
        *distance = std::fabs(northing);
        return GXR_OK;
    }
    // The easting is the longitude difference times the mean radius of the
    // parallels crossed, the meridian arc over the isometric latitudes'
    // difference; along a parallel that is the parallel's radius.
    const double isometric = isometricLatitudeDifference(e2, p.lat1, p.lat2);
    double parallelRadius = 0;
    if (isometric != 0) {
        parallelRadius = northing / isometric;
    } else {
        const SinCos phi = sinCosDegrees(p.lat1);
        parallelRadius = a * phi.c / std::sqrt(1 - e2 * phi.s * phi.s);
    }
    const double longitudes = std::remainder(p.lon2 - p.lon1, 360.0) * kDegToRad;
    *distance = std::hypot(northing, longitudes * parallelRadius);
    return GXR_OK;
}

int GXR_GeodesicDirect(int model, double lat1, double lon1, double azimuth1, double distance, double* lat2,
                       double* lon2, double* azimuth2) {
    if (lat2 == nullptr || lon2 == nullptr || azimuth2 == nullptr) return GXR_NULL_POINTER;
    if (int status = GXR_GeoCoordValidate(lat1, lon1); status != GXR_OK) return status;
    if (!std::isfinite(azimuth1) || !std::isfinite(distance)) return GXR_NEGATIVE_INPUT;
    double a = 0, f = 0;
    if (int status = axisAndFlattening(model, &a, &f); status != GXR_OK) return status;
    // On the auxiliary sphere of reduced latitudes (beta) the geodesic is a
    // great circle at equatorial azimuth alpha0; its arc sigma from the
    // equator crossing gives the length and the longitude by two integrals:
    //   s = b I1(sigma),  I1 = int sqrt(1 + k^2 sin^2),  k^2 = e'^2 cos^2 alpha0,
    //   lambda = omega - f sin alpha0 I3(sigma),
    //   I3 = int (2 - f) / (1 + (1 - f) sqrt(1 + k^2 sin^2)),
    // omega being the longitude on the sphere.
    const double b = a * (1 - f);
    const double ep2 = f * (2 - f) / ((1 - f) * (1 - f));
    const SinCos phi1 = sinCosDegrees(lat1), alpha1 = sinCosDegrees(azimuth1);
    // The reduced latitude's sine and cosine, normalised.
    const double reduced = std::hypot((1 - f) * phi1.s, phi1.c);
    const double sinBeta1 = (1 - f) * phi1.s / reduced, cosBeta1 = phi1.c / reduced;
    const double sinAlpha0 = alpha1.s * cosBeta1;
    const double cosAlpha0 = std::hypot(alpha1.c, alpha1.s * sinBeta1);
    // The arc from the equator crossing, and its sine and cosine taken as they
    // are rather than from the angle: near a pole the cosine is small and
    // would keep few digits.
    // A line along the equator starts where it crosses it.
    const double sigmaNorm = std::hypot(sinBeta1, alpha1.c * cosBeta1);
    const double sinSigma1 = sigmaNorm == 0 ? 0 : sinBeta1 / sigmaNorm;
    const double cosSigma1 = sigmaNorm == 0 ? 1 : alpha1.c * cosBeta1 / sigmaNorm;
    const double sigma1 = std::atan2(sinSigma1, cosSigma1);
    const double k2 = ep2 * cosAlpha0 * cosAlpha0;
    auto stretch = [k2](double x) {
        const double s = std::sin(x);
        return std::sqrt(1 + k2 * s * s);
    };
    const PeriodicIntegral length(stretch);
    const PeriodicIntegral longitude([&](double x) { return (2 - f) / (1 + (1 - f) * stretch(x)); });
    // sigma2 by Newton's method on I1, whose slope never falls below 1.
    const double target = length.at(sigma1) + distance / b;
    double sigma2 = target / length.mean();
    for (int round = 0; round < kDirectRounds; ++round) {
        const double step = (length.at(sigma2) - target) / stretch(sigma2);
        sigma2 -= step;
        if (std::fabs(step) <= kDirectTolerance) break;
    }
    const double sinSigma2 = std::sin(sigma2), cosSigma2 = std::cos(sigma2);
    const double beta2 = std::atan2(cosAlpha0 * sinSigma2, std::hypot(sinAlpha0, cosAlpha0 * cosSigma2));
    const double omega1 = std::atan2(sinAlpha0 * sinSigma1, cosSigma1);
    const double omega2 = std::atan2(sinAlpha0 * sinSigma2, cosSigma2);
    const double lambda = (omega2 - omega1) - f * sinAlpha0 * longitude.across(sigma1, sigma2 - sigma1);
    *lat2 = std::atan2(std::sin(beta2), (1 - f) * std::cos(beta2)) * kRadToDeg;
    *lon2 = std::remainder(lon1 + lambda * kRadToDeg, 360.0);
    // Azimuths as the rest of the library gives them: 0 up to 360.
    const double azimuth = std::atan2(sinAlpha0, cosAlpha0 * cosSigma2) * kRadToDeg;
    *azimuth2 = azimuth < 0 ? azimuth + 360 : azimuth;
    return GXR_OK;
}

int GXR_StraightLineCalculate(const GxrDistParams* params, double* distance) {
    if (params == nullptr || distance == nullptr) return GXR_NULL_POINTER;
    const GxrDistParams& p = *params;
    GxrOrigin origin;
    const int status =
        GXR_OriginInitialize(p.earthModel, p.lat1 * kRadToDeg, p.lon1 * kRadToDeg, 0, 0, &origin);
    if (status != GXR_OK) return status;
    double x = 0;
    double y = 0;
    double z = 0;
    GXR_CartesianConvert(&origin, p.lat2, p.lon2, p.height2, &x, &y, &z);
    const double up = z - p.height1;
    *distance = std::sqrt(up * up + x * x + y * y);
    return GXR_OK;
}

int GXR_AzimuthConverge(double f, double lon1, double lon2, double cosU2, double sinU1, double cosU1cosU2,
                        double* cos2SigmaMSqTerm, double* sigma, double* cosSqAlpha, double* cosLambda,
                        double* cosSigma, double* cos2SigmaM, double* sinLambda, double* sinSigma,
                        double* cosU2SinLambda, double* cosU1SinU2MinusTerm, const double* sinU1SinU2,
                        const double* cosU1SinU2) {
    if (cos2SigmaMSqTerm == nullptr || sigma == nullptr || cosSqAlpha == nullptr || cosLambda == nullptr ||
        cosSigma == nullptr || cos2SigmaM == nullptr || sinLambda == nullptr || sinSigma == nullptr ||
        cosU2SinLambda == nullptr || cosU1SinU2MinusTerm == nullptr || sinU1SinU2 == nullptr ||
        cosU1SinU2 == nullptr) {
        return GXR_NULL_POINTER;
    }
    const double L = lon2 - lon1;
    double lambda = std::fabs(L);
    for (int round = 0; round < kGeodesicRounds; ++round) {
        *sinLambda = std::sin(lambda);
        *cosLambda = std::cos(lambda);
        *cosU2SinLambda = cosU2 * *sinLambda;
        *cosU1SinU2MinusTerm = *cosU1SinU2 - sinU1 * cosU2 * *cosLambda;
        *sinSigma = std::hypot(*cosU2SinLambda, *cosU1SinU2MinusTerm);
        *cosSigma = *sinU1SinU2 + cosU1cosU2 * *cosLambda;
        *sigma = std::atan2(*sinSigma, *cosSigma);
        // sin sigma is 0 only for coincident points, which have no azimuth.
        const double sinAlpha = *sinSigma == 0 ? 0 : cosU1cosU2 * *sinLambda / *sinSigma;
        *cosSqAlpha = 1 - sinAlpha * sinAlpha;
        *cos2SigmaM = *cosSqAlpha > 0 ? *cosSigma - 2 * *sinU1SinU2 / *cosSqAlpha : 2 * *sinU1SinU2;
        *cos2SigmaMSqTerm = 2 * *cos2SigmaM * *cos2SigmaM - 1;
        const double C = f / 16 * *cosSqAlpha * (4 + f * (4 - 3 * *cosSqAlpha));
        const double previous = lambda;
        lambda = L + (1 - C) * f * sinAlpha *
                         (*sigma + C * *sinSigma * (*cos2SigmaM + C * *cosSigma * *cos2SigmaMSqTerm));
        if (std::fabs(lambda - previous) <= kGeodesicTolerance) return GXR_OK;
    }
    return GXR_HALF_WORLD;
}

void GXR_EllipsDistCalculate(double a, double f, double lat1, double lon1, double lat2, double lon2,
                             double* forwardAzimuth, double* backAzimuth, double* distance) {
    if (forwardAzimuth == nullptr || backAzimuth == nullptr || distance == nullptr) return;
    if (lat1 == lat2 && lon1 == lon2) {
        *distance = 0;
        return;
    }
    const double span = std::fabs(lon1 - lon2);
    if (span >= kLongitudeSpanLimit && !(lat1 == lat2 && span == kPi)) {
        *distance = kRefusedDistance;
        return;
    }
    *forwardAzimuth = 0;
    *backAzimuth = 0;
    const double R = 1 - f;
    const double tanU1 = R * std::sin(lat1) / std::cos(lat1);
    const double tanU2 = R * std::sin(lat2) / std::cos(lat2);
    const double cosU1 = 1 / std::sqrt(tanU1 * tanU1 + 1);
    const double sinU1 = cosU1 * tanU1;
    const double cosU2 = 1 / std::sqrt(tanU2 * tanU2 + 1);
    const double sinU2 = cosU2 * tanU2;
    const double cosU1cosU2 = cosU1 * cosU2;
    // The two products travel into the iteration through the azimuth outputs.
    *backAzimuth = cosU1 * sinU2;
    *forwardAzimuth = sinU1 * sinU2;

    double E = 0, sigma = 0, cosSqAlpha = 0, cosLambda = 0, cosSigma = 0, cos2SigmaM = 0;
    double sinLambda = 0, sinSigma = 0, cosU2SinLambda = 0, cosU1SinU2MinusTerm = 0;
    if (GXR_AzimuthConverge(f, lon1, lon2, cosU2, sinU1, cosU1cosU2, &E, &sigma, &cosSqAlpha, &cosLambda,
                            &cosSigma, &cos2SigmaM, &sinLambda, &sinSigma, &cosU2SinLambda,
                            &cosU1SinU2MinusTerm, forwardAzimuth, backAzimuth) != GXR_OK) {
        *forwardAzimuth = 0;
        *backAzimuth = 0;
        *distance = kUnsettledDistance;
        return;
    }
    *forwardAzimuth = wrapAzimuth(std::atan2(cosU2SinLambda, cosU1SinU2MinusTerm));
    *backAzimuth =
        wrapAzimuth(std::atan2(cosU1 * sinLambda, cosU1 * sinU2 * cosLambda - sinU1 * cosU2) + kPi);

    double x = std::sqrt((1 / (R * R) - 1) * cosSqAlpha + 1) + 1;
    x = (x - 2) / x;
    const double C = (x * x / 4 + 1) / (1 - x);
    const double D = (0.375 * x * x - 1) * x;
    *distance = ((((4 * sinSigma * sinSigma - 3) * (1 - 2 * E) * cos2SigmaM * D / 6 - E * cosSigma) * D / 4 +
                  cos2SigmaM) *
                     sinSigma * D +
                 sigma) *
                C * a * R;
}

int GXR_OriginInitialize(int model, double lat, double lon, int32_t height, double reserved,
                         GxrOrigin* origin) {
    (void)reserved;
    if (origin == nullptr) return GXR_NULL_POINTER;
    origin->lat = lat * kDegToRad;
    origin->lon = lon * kDegToRad;
    unsigned char type = 0;
    double a = 0;
    double b = 0;
    double inverseFlattening = 0;
    int status = GXR_EarthModelToTypeConvert(model, &type);
    if (status == GXR_OK) status = GXR_EarthRadiusSelect(model, &a, &b);
    if (status == GXR_OK) status = GXR_EarthFlatteningGet(model, &inverseFlattening);
    if (status != GXR_OK) return status;

    const double latRad = origin->lat;
    const double lonRad = origin->lon;
    *origin = GxrOrigin{};
    origin->lat = latRad;
    origin->lon = lonRad;
    origin->hemisphere = lat < 0 ? 0xFF : 0;
    origin->height = height;
    origin->semiMajor = a;
    origin->semiMinor = b;
    origin->inverseFlattening = inverseFlattening;
    origin->earthType = type;
    if (type != 2) return GXR_OK;

    origin->eccentricity = std::sqrt(a * a - b * b) / a;
    origin->sinLat = std::sin(latRad);
    origin->cosLat = std::cos(latRad);
    origin->sinLon = std::sin(lonRad);
    origin->cosLon = std::cos(lonRad);
    origin->radius = normalRadiusTimesOneMinusE2(origin->sinLat, a, b, origin->eccentricity);
    double x0 = 0;
    double y0 = 0;
    double z0 = 0;
    GXR_GeoToCartConvert(origin, height, origin->sinLat, origin->cosLat, origin->sinLon, origin->cosLon, &x0,
                         &y0, &z0);
    origin->x0 = x0;
    origin->y0 = y0;
    origin->z0 = z0;
    return GXR_OK;
}

int GXR_CartesianConvert(const GxrOrigin* origin, double lat, double lon, int32_t height, double* x,
                         double* y, double* z) {
    if (origin == nullptr || x == nullptr || y == nullptr || z == nullptr) return GXR_NULL_POINTER;
    if (origin->earthType != 2) return GXR_OK;
    GXR_GeoToCartConvert(origin, height, std::sin(lat), std::cos(lat), std::sin(lon), std::cos(lon), x, y, z);
    return GXR_OK;
}

void GXR_GeoToCartConvert(const GxrOrigin* origin, int32_t height, double sinLat, double cosLat,
                          double sinLon, double cosLon, double* x, double* y, double* z) {
    if (origin == nullptr || x == nullptr || y == nullptr || z == nullptr) return;
    const GxrOrigin& o = *origin;
    const double a = o.semiMajor;
    const double b = o.semiMinor;
    const double h = height;
    const double nb = normalRadiusTimesOneMinusE2(sinLat, a, b, o.eccentricity);
    const double n = a * a / (b * b) * nb;
    const double P = (n + h) * cosLat;
    *x = P * (o.cosLon * sinLon - o.sinLon * cosLon) - o.x0;
    const double Q = (nb + h) * sinLat;
    const double T = P * (o.cosLon * cosLon + o.sinLon * sinLon);
    *y = Q * o.cosLat - T * o.sinLat - o.y0;
    *z = T * o.cosLat + Q * o.sinLat - (o.height + o.radius) - o.z0;
}

void GXR_GeodeticRadiusCalculate(double s, double r0, double r1, double k, double* radius) {
    if (radius == nullptr) return;
    if (s == 0) {
        *radius = r0;
    } else if (s == 1) {
        *radius = r1;
    } else {
        *radius = r1 * r1 / (r0 * std::sqrt(1 - s * s * k * k));
    }
}

int GXR_PointInPolyTest(const GxrPolyPoint* polygon, int count, float x, float y, int* inside) {
    if (polygon == nullptr || inside == nullptr) return GXR_NULL_POINTER;
    if (count < 3) return GXR_TOO_FEW_POINTS;
    int crossings = 0;
    for (int i = 1; i <= count; ++i) {
        const GxrPolyPoint& p1 = polygon[i - 1];
        const GxrPolyPoint& p2 = polygon[i % count];
        if (crossesEdge(p1, p2, x, y)) {
            ++crossings;
        } else if (onHorizontalEdge(p1, p2, x, y)) {
            *inside = 1;
            return GXR_OK;
        }
    }
    *inside = crossings % 2;
    return GXR_OK;
}

int GXR_BoundRec2AoiConvert(const GxrBoundRect* rect, GxrAoi* area) {
    if (rect == nullptr || area == nullptr) return GXR_NULL_POINTER;
    void* block = nullptr;
    if (GXR_MemGet(&block, 4, sizeof(GxrPolyPoint)) != GXR_OK) return GXR_NO_MEMORY;
    auto* corners = static_cast<GxrPolyPoint*>(block);
    corners[0] = {rect->x1, rect->y2};
    corners[1] = {rect->x1, rect->y1};
    corners[2] = {rect->x2, rect->y1};
    corners[3] = {rect->x2, rect->y2};
    area->count = 4;
    area->points = corners;
    return GXR_OK;
}

} // extern "C"
