/*
 * Turns angle text into signed degrees with an optional axis, and signed degrees back into text.
 * parseAngle removes a leading sign, then one hemisphere letter from the end or else from the
 * start, and passes the rest to unsignedAngle. unsignedAngle reads up to three numbers through
 * leadingNumber, and gives each a unit either by colon position or by the marker that markerUnit
 * finds after it. The units must rise and only the last number may have a fraction. formatAngle
 * writes decimal, dms or colon text, rounding once in units of the last second digit.
 */
#include "angle_text.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace gxr_tool {
namespace {

// Degrees, minutes and seconds in the order they must come.
constexpr double kUnitDegrees[] = {1.0, 1.0 / 60, 1.0 / 3600};

// negative marks S and W, which turn the magnitude into negative degrees.
struct Hemisphere {
    Axis axis = Axis::none;
    bool negative = false;
};

std::optional<Hemisphere> hemisphereOf(char letter) {
    // The cast to unsigned char keeps toupper defined for any byte. Lower-case letters count too,
    // so "77w" reads like "77W".
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'N':
        return Hemisphere{Axis::latitude, false};
    case 'S':
        return Hemisphere{Axis::latitude, true};
    case 'E':
        return Hemisphere{Axis::longitude, false};
    case 'W':
        return Hemisphere{Axis::longitude, true};
    default:
        return std::nullopt;
    }
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The length of an exponent ("e-3", "E5") at the front of text, 0 for none.
std::size_t exponentLength(std::string_view text) {
    // "e-3" gives 3 and "E5" gives 2. "e" or "e+" with no digits gives 0, which leaves the letter
    // in place as unexpected text for the caller.
    if (text.empty() || (text[0] != 'e' && text[0] != 'E')) return 0;
    std::size_t n = 1;
    if (n < text.size() && (text[n] == '+' || text[n] == '-')) ++n;
    const std::size_t digitsFrom = n;
    while (n < text.size() && isDigit(text[n])) ++n;
    return n > digitsFrom ? n : 0;
}

// An unsigned decimal number at the front of text (digits, at most one
// point, an exponent); its length in *used, whether it had a fraction or an
// exponent in *fraction.
std::optional<double> leadingNumber(std::string_view text, std::size_t* used, bool* fraction) {
    // Only digits and points are counted here, so "1.2.3" is refused for having two points and "."
    // for having no digits.
    std::size_t n = 0, digits = 0, points = 0;
    for (; n < text.size(); ++n) {
        if (isDigit(text[n]))
            ++digits;
        else if (text[n] == '.')
            ++points;
        else
            break;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    const std::size_t exponent = exponentLength(text.substr(n));
    n += exponent;
    double value = 0;
    // from_chars must consume exactly the n characters found; it ignores the locale, so the point
    // is always '.'.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + n, value);
    if (ec != std::errc() || end != text.data() + n || !std::isfinite(value)) return std::nullopt;
    *used = n;
    *fraction = points == 1 || exponent > 0;
    return value;
}

// Which unit (0 degrees, 1 minutes, 2 seconds) the marker at the front of
// text names, and its length; a number without a marker takes the unit after
// the one before it.
int markerUnit(std::string_view text, int next, std::size_t* used) {
    *used = 0;
    if (text.empty()) return next;
    if (text.rfind("\xC2\xB0", 0) == 0) return *used = 2, 0; // the degree sign
    // The double apostrophe is tested before the single one; otherwise seconds written as '' would
    // read as minutes followed by a stray quote.
    if (text.rfind("''", 0) == 0) return *used = 2, 2;
    switch (text[0]) {
    case 'd':
    case 'D':
        return *used = 1, 0;
    case '\'':
        return *used = 1, 1;
    case '"':
        return *used = 1, 2;
    default:
        // -1 is below any next, so unsignedAngle refuses the text.
        return -1;
    }
}

// "38d30'15.5"" or "38:30:15.5" or "38.5" without sign or hemisphere.
std::optional<double> unsignedAngle(std::string_view body) {
    // Colon mode is chosen once for the whole body, so "38d:30" fails when the 'd' is not a colon.
    const bool colons = body.find(':') != std::string_view::npos;
    double total = 0;
    int next = 0;
    bool previousFraction = false;
    while (!body.empty()) {
        // After seconds, or after a part with a fraction, nothing more may follow: "38.5d30'" and
        // "38:30:15:2" are both refused.
        if (next > 2 || previousFraction) return std::nullopt;
        std::size_t used = 0;
        bool fraction = false;
        const std::optional<double> value = leadingNumber(body, &used, &fraction);
        if (!value) return std::nullopt;
        body.remove_prefix(used);
        int unit = next;
        if (colons) {
            if (!body.empty() && body[0] != ':') return std::nullopt;
            if (!body.empty()) {
                body.remove_prefix(1);
                if (body.empty()) return std::nullopt;
            }
        } else {
            unit = markerUnit(body, next, &used);
            // Units must rise but may skip one: "38d15\"" is degrees then seconds, while "30'38d"
            // fails because unit 0 is below next 2.
            if (unit < next) return std::nullopt;
            body.remove_prefix(used);
        }
        if (unit > 0 && *value >= 60) return std::nullopt;
        // For example, "38d30'15.5\"" adds 38 + 30/60 + 15.5/3600, giving about 38.5043056.
        total += *value * kUnitDegrees[unit];
        next = unit + 1;
        previousFraction = fraction;
    }
    // next stays 0 only for an empty body, so "" and a lone "N" are refused.
    return next == 0 ? std::nullopt : std::optional<double>(total);
}

} // namespace

std::optional<Angle> parseAngle(std::string_view text) {
    bool negative = false, signed_ = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        signed_ = true;
        text.remove_prefix(1);
    }
    std::optional<Hemisphere> hemisphere;
    // Only one letter is removed, the end one first: in "N38E" the E goes and the leading N then
    // fails as a number.
    if (!text.empty() && (hemisphere = hemisphereOf(text.back())))
        text.remove_suffix(1);
    else if (!text.empty() && (hemisphere = hemisphereOf(text.front())))
        text.remove_prefix(1);
    if (hemisphere && signed_) return std::nullopt;
    const std::optional<double> magnitude = unsignedAngle(text);
    if (!magnitude) return std::nullopt;
    Angle angle;
    angle.degrees = (negative || (hemisphere && hemisphere->negative)) ? -*magnitude : *magnitude;
    if (hemisphere) angle.axis = hemisphere->axis;
    return angle;
}

std::string formatAngle(double degrees, Axis axis, AngleStyle style, int digits) {
    char buffer[96];
    if (style == AngleStyle::decimal) {
        std::snprintf(buffer, sizeof buffer, "%.*f", digits, degrees);
        return buffer;
    }
    // Rounded once in units of the last digit, so that 59.9996 seconds never
    // shows as 60.000.
    const double scale = std::pow(10.0, digits);
    // Example with digits 3: 38.99999999 degrees gives round(140399999.96) = 140400000 units,
    // which splits into 39 degrees, 0 minutes and 0 seconds, not 38d59'60.000".
    const auto units = static_cast<std::int64_t>(std::llround(std::fabs(degrees) * 3600 * scale));
    const auto perSecond = static_cast<std::int64_t>(scale);
    const std::int64_t wholeSeconds = units / perSecond, fraction = units % perSecond;
    const long long d = wholeSeconds / 3600, m = wholeSeconds / 60 % 60, s = wholeSeconds % 60;
    char seconds[40];
    const double secondsValue = static_cast<double>(s) + static_cast<double>(fraction) / scale;
    // The width counts two integer digits, the point and the decimals, so 5.5 with digits 3 prints
    // 05.500; with digits 0 the width is 2 and no point is printed.
    std::snprintf(seconds, sizeof seconds, "%0*.*f", digits > 0 ? digits + 3 : 2, digits, secondsValue);
    // A value that rounds to zero gets no minus sign and no S or W.
    const bool negative = degrees < 0 && units != 0;
    if (style == AngleStyle::colons) {
        std::snprintf(buffer, sizeof buffer, "%s%lld:%02lld:%s", negative ? "-" : "", d, m, seconds);
        return buffer;
    }
    const char* letters = axis == Axis::longitude ? "EW" : "NS";
    // An axis other than longitude gets N and S.
    std::snprintf(buffer, sizeof buffer, "%lldd%02lld'%s\"%c", d, m, seconds, letters[negative ? 1 : 0]);
    return buffer;
}

} // namespace gxr_tool
