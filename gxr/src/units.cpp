// Unit conversions: one or two multiplications, in the order the factors are
// listed, so that results match other components bit for bit.
#include <array>

#include "gxr/gxr.h"

namespace {

// A conversion to one target unit: value * first, then * second when there
// is a second. No factors means no conversion (the unit itself).
struct Factors {
    // Zero marks a pair with no conversion; otherwise it is how many of first and second convert
    // multiplies by, so an unused second is never read.
    int count;
    double first;
    double second;
};

// kNone fills each table's diagonal, so asking a unit for itself gives GXR_INVALID_FLAG rather
// than the value unchanged.
constexpr Factors kNone{0, 0, 0};
constexpr Factors by(double first) { return {1, first, 0}; }
constexpr Factors by(double first, double second) { return {2, first, second}; }

// The library's foot is 1/3.2808 metre; the other reciprocals are computed
// once and stored as the doubles below.
constexpr double kFootToMeter = 0.30480370641307;
// Each reciprocal matches a feet-per-unit factor in the rows below: kFootToStatute is 1/5280
// against by(5280), kFootToFathom is 1/6 against by(6), and kFootToKilometer is kFootToMeter /
// 1000.
constexpr double kFootToKilometer = 0.00030480370641306994;
constexpr double kFootToNautical = 0.00016457883357315844;
constexpr double kFootToStatute = 0.0001893939393939394;
constexpr double kFootToFathom = 0.16666666666666666;
// The square-mile factor is the reciprocal of 0.386102, the factor used in the other direction.
constexpr double kSquareMileToSquareKilometer = 2.5899891738452534;
constexpr double kSquareKilometerToSquareMile = 0.386102;

// Rows are the source unit and columns the target, in the order feet, meters, kilometers, nautical
// miles, statute miles, fathoms. Some pairs go through feet in two steps: 1000 meters to statute
// miles is 1000 * 3.2808 = 3280.8 feet, then * kFootToStatute, giving 0.62136... miles.
constexpr std::array<std::array<Factors, 6>, 6> kDistance{{
    {kNone, by(kFootToMeter), by(kFootToKilometer), by(kFootToNautical), by(kFootToStatute),
     by(kFootToFathom)},
    {by(3.2808), kNone, by(0.001), by(3.2808, kFootToNautical), by(3.2808, kFootToStatute),
     by(0.54680665278)},
    {by(3280.8), by(1000), kNone, by(3280.8, kFootToNautical), by(3280.8, kFootToStatute),
     by(546.8066527799999)},
    {by(6076.11549), by(6076.11549, kFootToMeter), by(6076.11549, kFootToKilometer), kNone,
     by(1.150779450540558), by(6076.11549, kFootToFathom)},
    {by(5280), by(5280, kFootToMeter), by(5280, kFootToKilometer), by(0.86897624), kNone,
     by(5280, kFootToFathom)},
    {by(6), by(1.8287999879224879), by(0.001828799987922488), by(6, kFootToNautical), by(6, kFootToStatute),
     kNone},
}};

// Rows and columns are square kilometers, square miles and hectares. One square mile to hectares
// multiplies by 100 first and then by 2.58998917..., giving 258.998917...; hectares to square
// miles multiplies by 0.386102 before 0.01.
constexpr std::array<std::array<Factors, 3>, 3> kArea{{
    {kNone, by(kSquareKilometerToSquareMile), by(100)},
    {by(kSquareMileToSquareKilometer), kNone, by(100, kSquareMileToSquareKilometer)},
    {by(0.01), by(kSquareKilometerToSquareMile, 0.01), kNone},
}};

// Days, hours, minutes, seconds. 2 hours to seconds is 2 * 3600 = 7200, and the downward factors
// are the stored doubles of 1/24, 1/1440 and so on.
constexpr std::array<std::array<Factors, 4>, 4> kTime{{
    {kNone, by(24), by(1440), by(86400)},
    {by(0.041666666666666664), kNone, by(60), by(3600)},
    {by(0.0006944444444444445), by(0.016666666666666666), kNone, by(60)},
    {by(1.1574074074074073e-05), by(0.0002777777777777778), by(0.016666666666666666), kNone},
}};

// Checks run in a fixed order: the target range, then the empty diagonal, then the result pointer,
// so a null result with a bad target reports GXR_INVALID_FLAG. The source row is not range-checked
// here; each caller passes its own unit constant.
template <size_t N>
int convert(const std::array<std::array<Factors, N>, N>& table, int from, int to, double value,
            double* result) {
    if (to < 0 || static_cast<size_t>(to) >= N) return GXR_INVALID_FLAG;
    const Factors& factors = table[from][to];
    if (factors.count == 0) return GXR_INVALID_FLAG;
    if (result == nullptr) return GXR_NULL_POINTER;
    double converted = value * factors.first;
    if (factors.count == 2) converted *= factors.second;
    *result = converted;
    return GXR_OK;
}

using PerUnit = int (*)(int, double, double*);

// The checks of a dispatcher, then the per-unit function of the source unit.
template <size_t N>
int dispatch(const std::array<PerUnit, N>& units, int from, int to, double value, double* result) {
    // Only the dispatchers reject negative and NaN values; a per-unit function called directly
    // converts them.
    const int status = GXR_ConvParamValidate(value, &result);
    if (status != GXR_OK) return status;
    // from picks an entry by its position in units, and that function then picks its table row by
    // its own constant.
    if (from < 0 || static_cast<size_t>(from) >= N) return GXR_INVALID_FLAG;
    return units[from](to, value, result);
}

} // namespace

extern "C" {

int GXR_FeetConvert(int to, double value, double* result) {
    return convert(kDistance, GXR_FEET, to, value, result);
}
int GXR_MeterConvert(int to, double value, double* result) {
    return convert(kDistance, GXR_METERS, to, value, result);
}
int GXR_KilometerConvert(int to, double value, double* result) {
    return convert(kDistance, GXR_KILOMETERS, to, value, result);
}
int GXR_NauticalConvert(int to, double value, double* result) {
    return convert(kDistance, GXR_NAUTICAL_MILES, to, value, result);
}
int GXR_StatuteConvert(int to, double value, double* result) {
    return convert(kDistance, GXR_STATUTE_MILES, to, value, result);
}
int GXR_FathomConvert(int to, double value, double* result) {
    return convert(kDistance, GXR_FATHOMS, to, value, result);
}
int GXR_SquareKilometersConvert(int to, double value, double* result) {
    return convert(kArea, GXR_SQ_KILOMETERS, to, value, result);
}
int GXR_SquareMilesConvert(int to, double value, double* result) {
    return convert(kArea, GXR_SQ_MILES, to, value, result);
}
int GXR_HectareConvert(int to, double value, double* result) {
    return convert(kArea, GXR_HECTARES, to, value, result);
}
int GXR_DaysConvert(int to, double value, double* result) {
    return convert(kTime, GXR_DAYS, to, value, result);
}
int GXR_HoursConvert(int to, double value, double* result) {
    return convert(kTime, GXR_HOURS, to, value, result);
}
int GXR_MinutesConvert(int to, double value, double* result) {
    return convert(kTime, GXR_MINUTES, to, value, result);
}
int GXR_SecondsConvert(int to, double value, double* result) {
    return convert(kTime, GXR_SECONDS, to, value, result);
}

// Takes the address of the result pointer and checks both levels.
int GXR_ConvParamValidate(double value, double** result) {
    if (!(value >= 0)) return GXR_NEGATIVE_INPUT; // also NaN
    if (result == nullptr || *result == nullptr) return GXR_NULL_POINTER;
    return GXR_OK;
}

// The array order fixes which from value reaches which unit: 0 is feet, 5 is fathoms.
int GXR_DistanceConvert(int from, int to, double value, double* result) {
    static constexpr std::array<PerUnit, 6> units{GXR_FeetConvert,      GXR_MeterConvert,
                                                  GXR_KilometerConvert, GXR_NauticalConvert,
                                                  GXR_StatuteConvert,   GXR_FathomConvert};
    return dispatch(units, from, to, value, result);
}

int GXR_AreaConvert(int from, int to, double value, double* result) {
    static constexpr std::array<PerUnit, 3> units{GXR_SquareKilometersConvert, GXR_SquareMilesConvert,
                                                  GXR_HectareConvert};
    return dispatch(units, from, to, value, result);
}

int GXR_TimeConvert(int from, int to, double value, double* result) {
    static constexpr std::array<PerUnit, 4> units{GXR_DaysConvert, GXR_HoursConvert, GXR_MinutesConvert,
                                                  GXR_SecondsConvert};
    return dispatch(units, from, to, value, result);
}

// Unlike the dispatchers this accepts negative and NaN input. Each direction multiplies by two
// factors in turn, pi then 1/180 or 180 then 1/pi, instead of dividing.
int GXR_DegRadConvert(int direction, double value, double* result) {
    if (result == nullptr) return GXR_NULL_POINTER;
    switch (direction) {
    case GXR_DEG_TO_RAD:
        *result = value * 3.141592653589793 * 0.005555555555555556;
        break;
    case GXR_RAD_TO_DEG:
        *result = value * 180 * 0.3183098861837907;
        break;
    default:
        return GXR_INVALID_FLAG;
    }
    return GXR_OK;
}

} // extern "C"
