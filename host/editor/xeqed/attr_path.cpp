// Attribute path grammar and scalar conversions.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model.hpp"

namespace xeq {
namespace {

// "Name", "Name [3]" or "Name[3]". A blank is allowed only right before the
// bracket; nothing may follow the closing bracket.
std::optional<Level> parse_level(std::string_view text) {
    Level level;
    // Start with no row index; a level without brackets is returned with this default, and callers
    // read a negative index as "no row given".
    const size_t open = text.find('[');
    // With no '[' the whole piece is the name: an empty piece or a stray ']' fails the level, and
    // with it the whole path.
    if (open == std::string_view::npos) {
        if (text.empty() || text.find(']') != std::string_view::npos) return std::nullopt;
        level.name = text;
        return level;
    }
    // A '[' means the piece must end in ']', so "A[1]x" and "A[1" both fail.
    if (text.back() != ']') return std::nullopt;
    // The digits lie between the first '[' and the final ']', e.g. "Row [12]" gives open 4 and
    // digits "12".
    const std::string_view digits = text.substr(open + 1, text.size() - open - 2);
    // At most nine digits and no sign, so the index is at most 999,999,999 and always fits an int.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    std::string_view name = text.substr(0, open);
    // Only one blank may sit before the bracket: "Name [3]" loses its blank here, while "Name
    // [3]" still ends in a blank and fails on the next line.
    if (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty() || name.back() == ' ') return std::nullopt;
    level.name = name;
    level.index = index;
    return level;
}

} // namespace

// Splits on every '.', so a leading, trailing or doubled dot makes an empty piece that parse_level
// refuses; an empty path fails the same way. A path that parses therefore always has at least one
// level.
std::optional<std::vector<Level>> parse_path(std::string_view path) {
    std::vector<Level> levels;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        const std::string_view piece =
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        auto level = parse_level(piece);
        if (!level) return std::nullopt;
        levels.push_back(*level);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return levels;
}

std::optional<Target> locate(Obj& obj, std::string_view path) {
    auto levels = parse_path(path);
    if (!levels) return std::nullopt;
    // parse_path never returns an empty list, so this index is valid.
    size_t last = levels->size() - 1;
    Target target;
    // "X.count" asks for the row count of compound X; "X [0].count" is an
    // attribute named count in row 0.
    if (last > 0 && (*levels)[last].name == "count" && (*levels)[last].index < 0 &&
        (*levels)[last - 1].index < 0) {
        target.count = true;
        // The compound X becomes the last level, and the caller sees count set.
        --last;
    }
    Obj* container = &obj;
    // Each level before the last must be a compound attribute with the row it names; a level with
    // no index means row 0, so "A.B" reads B in the first row of A.
    for (size_t i = 0; i < last; ++i) {
        Attr* attr = container->find((*levels)[i].name);
        if (!attr || !attr->compound) return std::nullopt;
        const int row = (*levels)[i].index < 0 ? 0 : (*levels)[i].index;
        if (static_cast<size_t>(row) >= attr->compound->rows.size()) return std::nullopt;
        container = attr->compound->rows[row].get();
    }
    target.container = container;
    target.name = (*levels)[last].name;
    // May be null when the last name is not present; setters use container and name to create it.
    target.attr = container->find(target.name);
    target.row = (*levels)[last].index;
    return target;
}

std::optional<int> as_int(const Scalar& v) {
    switch (v.kind) {
    case Kind::Integer:
    case Kind::Toggle:
        return v.i;
    case Kind::Double:
        // Only integral doubles inside int range convert: 3.0 gives 3, while 3.5, 1e10 and NaN
        // fail.
        if (std::isfinite(v.d) && v.d == std::trunc(v.d) && v.d >= -2147483648.0 && v.d <= 2147483647.0)
            return static_cast<int>(v.d);
        return std::nullopt;
    case Kind::Text: {
        int n = 0;
        const char* b = v.text.data();
        const char* e = b + v.text.size();
        // from_chars takes no leading blank or '+', and the whole text must be used, so "12a" and
        // "" fail.
        const auto [end, ec] = std::from_chars(b, e, n);
        if (ec == std::errc() && end == e && b != e) return n;
        return std::nullopt;
    }
    case Kind::Compound:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> as_double(const Scalar& v) {
    switch (v.kind) {
    case Kind::Integer:
    case Kind::Toggle:
        return static_cast<double>(v.i);
    case Kind::Double:
        return v.d;
    case Kind::Text: {
        // strtod would skip leading white space, so a leading blank is refused here to keep text
        // such as " 1" from reading as a number.
        if (v.text.empty() || v.text.front() == ' ') return std::nullopt;
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(v.text.c_str(), &end);
        // ERANGE rejects out-of-range input such as "1e999", and trailing characters such as
        // "1.5x" fail the end check.
        if (errno == ERANGE || end != v.text.c_str() + v.text.size()) return std::nullopt;
        return d;
    }
    case Kind::Compound:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string as_text(const Scalar& v) {
    switch (v.kind) {
    case Kind::Integer:
        return std::to_string(v.i);
    case Kind::Toggle:
        // These are words that as_toggle accepts, so a toggle written out as text reads back as
        // the same toggle.
        return v.i ? "Enabled" : "Disabled";
    case Kind::Double: {
        char buf[32];
        // Writes up to 15 significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
        std::snprintf(buf, sizeof buf, "%.15g", v.d);
        return buf;
    }
    case Kind::Text:
        return v.text;
    case Kind::Compound:
        return {};
    }
    return {};
}

// Named words are tried first; anything else goes through as_int and any nonzero result counts as
// on, so "2" and 2.0 give 1, and "yes" fails.
static std::optional<int> as_toggle(const Scalar& v) {
    if (v.kind == Kind::Text) {
        if (v.text == "Enabled" || v.text == "On" || v.text == "true") return 1;
        if (v.text == "Disabled" || v.text == "Off" || v.text == "false") return 0;
    }
    auto n = as_int(v);
    if (!n) return std::nullopt;
    return *n != 0;
}

// Conversion to text always succeeds and conversion to a compound never does; the other kinds fail
// when the value does not read as that kind.
std::optional<Scalar> convert(const Scalar& v, Kind kind) {
    Scalar out;
    out.kind = kind;
    switch (kind) {
    case Kind::Integer: {
        auto n = as_int(v);
        if (!n) return std::nullopt;
        out.i = *n;
        return out;
    }
    case Kind::Toggle: {
        auto n = as_toggle(v);
        if (!n) return std::nullopt;
        out.i = *n;
        return out;
    }
    case Kind::Double: {
        auto d = as_double(v);
        if (!d) return std::nullopt;
        out.d = *d;
        return out;
    }
    case Kind::Text:
        out.text = as_text(v);
        return out;
    case Kind::Compound:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace xeq
