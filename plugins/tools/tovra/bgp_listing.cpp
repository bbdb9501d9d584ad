#include "bgp_listing.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "bounded_text.hpp"

namespace tovra {
namespace {

using tools::copy_text;

// The status never runs past the fifth character after its first code, the
// "*" of a valid path (the widest layout has five status characters; one
// more for a drifted network).
constexpr size_t kStatusReach = 6;

// Where the layout puts the right edges of the metric, local preference and
// weight, and the start of the path, counted from the next hop's first
// column (the same in every layout).
constexpr size_t kNumberEdges[] = {25, 32, 39};
constexpr size_t kPathStart = 41;

constexpr std::string_view kRouterIdMark = "local router ID is ";

// The status codes routers print ("*" valid, ">" best, "i" internal, "s"
// suppressed, "d" damped, "h" history, "r" RIB failure, "S" stale, "m"
// multipath, "b" backup, "f" RT filter, "x" best external, "a" additional
// path, "c" RIB compressed), and the origin validation marks that routers
// checking origins print before them ("V" valid, "I" invalid, "N" not
// found).
constexpr std::string_view kStatusCodes = "*>isdhrSmbfxac";
constexpr std::string_view kValidationMarks = "VIN";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_status_code(char c) { return c != '\0' && kStatusCodes.find(c) != std::string_view::npos; }
bool is_validation_mark(char c) { return c != '\0' && kValidationMarks.find(c) != std::string_view::npos; }

// Where a route line's status codes start (after a leading blank and a
// validation mark); npos when the line starts otherwise.
size_t status_start(std::string_view line) {
    size_t at = !line.empty() && line[0] == ' ' ? 1 : 0;
    if (at < line.size() && is_validation_mark(line[at]) && at + 1 < line.size() &&
        is_status_code(line[at + 1]))
        ++at;
    return at < line.size() && is_status_code(line[at]) ? at : std::string_view::npos;
}

// The end of the status that starts at start: the first digit (the
// network's, or on a continuation line the next hop's, far to the right),
// at most kStatusReach on; npos when something other than status codes and
// blanks comes before it (a header such as "Status codes: ...").
size_t status_end(std::string_view line, size_t start) {
    const size_t reach = std::min(line.size(), start + kStatusReach);
    for (size_t at = start; at < reach; ++at) {
        if (is_digit(line[at])) return at;
        if (!is_status_code(line[at]) && !is_blank(line[at])) return std::string_view::npos;
    }
    return reach;
}

size_t skip_blanks(const char* line, size_t at, size_t length) {
    while (at < length && is_blank(line[at])) ++at;
    return at;
}
size_t word_end(const char* line, size_t at, size_t length) {
    while (at < length && !is_blank(line[at])) ++at;
    return at;
}
bool all_digits(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (!is_digit(text[i])) return false;
    return length > 0;
}

// The number field (0 metric, 1 local preference, 2 weight) whose right edge
// lies nearest to last, the number's last column.
int nearest_number_field(size_t next_hop, size_t last) {
    int best = 0;
    size_t best_distance = static_cast<size_t>(-1);
    for (int f = 0; f < 3; ++f) {
        const size_t edge = next_hop + kNumberEdges[f];
        const size_t distance = edge > last ? edge - last : last - edge;
        if (distance < best_distance) best = f, best_distance = distance;
    }
    return best;
}

// Whether text can stand as a field of a route file's line: a ";" would
// split it, a carriage return end the line for some readers.
bool fits_a_field(std::string_view text) { return text.find_first_of(";\r") == std::string_view::npos; }

// Checks the path and writes it as the route file wants it: blanks become
// "," and the separator before the origin ";" ("100 200 i" -> "100,200;i").
Outcome take_path(std::string_view path, Route* route) {
    if (path.size() >= kPathSize) return Outcome::kPathTooLong;
    if (!fits_a_field(path)) return Outcome::kUnwritable;
    int words = 0;
    size_t first_end = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] != ' ' && (i == 0 || path[i - 1] == ' ')) {
            ++words;
            if (words == 1) first_end = path.find(' ', i);
        }
    if (words < 2) return Outcome::kNoAsPath;
    const char origin = path.back();
    if ((origin != 'i' && origin != 'e' && origin != '?') || path[path.size() - 2] != ' ')
        return Outcome::kNoOrigin;
    if (!copy_text(route->path, path)) return Outcome::kPathTooLong;
    for (size_t i = 0; i < path.size(); ++i)
        if (route->path[i] == ' ') route->path[i] = ',';
    route->path[path.size() - 2] = ';';
    const std::string_view first = path.substr(0, first_end);
    if (!copy_text(route->first_as, tools::trimmed(first))) return Outcome::kPathTooLong;
    return Outcome::kRoute;
}

} // namespace

bool is_route_line(const char* line) {
    const std::string_view text(line, strnlen(line, kLineSize - 1));
    const size_t start = status_start(text);
    return start != std::string_view::npos && status_end(text, start) != std::string_view::npos;
}

bool read_listing_line(std::FILE* in, char (&line)[kLineSize]) {
    size_t length = 0;
    bool read = false;
    int c;
    while ((c = std::getc(in)) != EOF) {
        read = true;
        // A terminal shows a NUL as nothing (a telnet capture pads with
        // them): it is dropped, and the line read on to its end.
        if (c == '\0') continue;
        // Longer than a line may be: the rest of it is dropped, so it
        // cannot pass for a line of its own.
        if (length < kLineSize - 1) line[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[length] = '\0';
    return read;
}

Outcome ListingParser::feed(const char* line, Route* route) {
    size_t length = strnlen(line, kLineSize - 1);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
    if (stopped_) return Outcome::kStop;
    if (!have_router_id_) return read_router_id(line, length);
    if (wrapped_) {
        wrapped_ = false;
        if (!(length > 0 && is_route_line(line))) return read_rest(line, length, 0, wrapped_verdict_, route);
        ++incomplete_;
    }
    if (length == 0 || !is_route_line(line)) return Outcome::kNotRouteLine;
    return read_route_line(line, length, route);
}

Outcome ListingParser::read_router_id(const char* line, size_t length) {
    const std::string_view text(line, length);
    const size_t mark = text.find(kRouterIdMark);
    if (mark == std::string_view::npos) return Outcome::kBeforeRouterId;
    // The ID is the first word: "10.0.0.1, vrf id 0" names 10.0.0.1.
    std::string_view id = tools::trimmed(text.substr(mark + kRouterIdMark.size()));
    id = id.substr(0, id.find_first_of(", \t"));
    // No ID, or one too long to name the router's route files: the listing
    // names no router its routes could be filed under.
    if (id.empty() || !copy_text(router_id_, id)) {
        stopped_ = true;
        return Outcome::kStop;
    }
    have_router_id_ = true;
    return Outcome::kNotRouteLine;
}

Outcome ListingParser::read_route_line(const char* line, size_t length, Route* route) {
    const std::string_view text(line, length);
    const size_t start = status_start(text);
    const size_t end = status_end(text, start);
    const std::string_view status = text.substr(start, end - start);
    // Only a valid path ("*") that was not learnt over iBGP is written; a
    // history, damped, suppressed or RIB-failure path is not.
    const Outcome verdict = status.find('*') == std::string_view::npos   ? Outcome::kNotValid
                            : status.find('i') != std::string_view::npos ? Outcome::kInternal
                                                                         : Outcome::kRoute;
    const bool has_network = end < length && is_digit(line[end]);
    size_t rest = end;
    if (has_network) {
        // Taken from a line of any status: the continuations below it
        // belong to this network, whatever becomes of this line.
        rest = word_end(line, end, length);
        if (!copy_text(network_, std::string_view(line + end, rest - end))) {
            // Its continuations must not be filed under the network before.
            network_[0] = '\0';
            return Outcome::kFieldTooLong;
        }
        if (skip_blanks(line, rest, length) == length) {
            wrapped_ = true;
            wrapped_verdict_ = verdict;
            return Outcome::kWrapped;
        }
    }
    return read_rest(line, length, rest, verdict, route);
}

Outcome ListingParser::read_rest(const char* line, size_t length, size_t from, Outcome verdict,
                                 Route* route) {
    if (verdict != Outcome::kRoute) return verdict;
    if (network_[0] == '\0') return Outcome::kNoNetwork;
    const size_t next_hop = skip_blanks(line, from, length);
    size_t at = word_end(line, next_hop, length);
    if (!copy_text(route->network, network_) ||
        !copy_text(route->next_hop, std::string_view(line + next_hop, at - next_hop)))
        return Outcome::kFieldTooLong;
    if (!fits_a_field(route->network) || !fits_a_field(route->next_hop)) return Outcome::kUnwritable;
    route->med[0] = route->local_pref[0] = '\0';
    // Numbers up to the weight, each in the field nearest its right edge and
    // in field order; the path starts with the first word that is no such
    // number.
    int last_field = -1;
    for (;;) {
        const size_t start = skip_blanks(line, at, length);
        const size_t end = word_end(line, start, length);
        if (start == length || !all_digits(line + start, end - start) || end - 1 >= next_hop + kPathStart)
            break;
        const int field = nearest_number_field(next_hop, end - 1);
        if (field <= last_field) break;
        const std::string_view number(line + start, end - start);
        if ((field == 0 && !copy_text(route->med, number)) ||
            (field == 1 && !copy_text(route->local_pref, number)))
            return Outcome::kFieldTooLong;
        last_field = field;
        at = end;
    }
    return take_path(tools::trimmed(std::string_view(line + at, length - at)), route);
}

} // namespace tovra
