/*
 * Helpers for reading printed route captures: splitting text into lines, words and separated items
 * without copying, reading numbers, ages, "[distance/metric]" preferences and a path's next hop,
 * and telling prompts, time stamps and no-route messages from route lines. Routes added to a
 * TableBuilder are sorted by prefix on take(), and the entries of one prefix are folded into one
 * route. TableChoice is told of each table as it begins, remembers every name and the first table
 * matching the one asked for, and finish() turns the two into a Capture or an error naming the
 * tables that exist. Lines and Pieces keep positions into a string_view, so the text must outlive
 * them and every view they return.
 */
#include "text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace routeimport {

namespace {

// Plain tests rather than the character-set searches of string_view, which
// look each character up in the set: captures run to millions of lines.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Accepts only a text that is wholly a decimal number fitting a long: "12x", "", a leading blank
// or a plus sign give nothing, and so does an out-of-range value, which from_chars reports as an
// error.
std::optional<long> parse_number(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// "04:43:54" or "43:54".
std::optional<double> parse_clock(std::string_view text) {
    double seconds = 0;
    int fields = 0;
    // Each field multiplies what came before by 60, so "04:43:54" gives (4*60 + 43)*60 + 54 =
    // 17034 seconds and "43:54" gives 2634; a fourth field, an empty or negative one, or a single
    // field alone is refused.
    for (Pieces pieces = Pieces::items(text, ':'); !pieces.done(); ++fields) {
        const std::optional<long> value = parse_number(pieces.next());
        if (!value || *value < 0 || fields == 3) return std::nullopt;
        seconds = seconds * 60 + static_cast<double>(*value);
    }
    if (fields < 2) return std::nullopt;
    return seconds;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<double> unit_seconds(char unit) {
    switch (unit) {
    case 'y':
        return 365.0 * 86400;
    case 'w':
        return 7.0 * 86400;
    case 'd':
        return 86400.0;
    case 'h':
        return 3600.0;
    case 'm':
        return 60.0;
    case 's':
        return 1.0;
    default:
        return std::nullopt;
    }
}

// "3w4d", "1d05h", "2y49w": numbers each followed by its unit.
std::optional<double> parse_units(std::string_view text) {
    double seconds = 0;
    size_t at = 0;
    // Each round reads a run of digits and the one letter after it: "3w4d" gives 3*604800 +
    // 4*86400 = 2160000 seconds. A letter with no digits before it, digits at the very end, or an
    // unknown or upper-case unit refuses the whole text, and an empty text gives nothing rather
    // than zero.
    while (at < text.size()) {
        size_t digits = at;
        while (digits < text.size() && is_digit(text[digits])) ++digits;
        if (digits == at || digits == text.size()) return std::nullopt;
        const std::optional<double> unit = unit_seconds(text[digits]);
        const std::optional<long> count = parse_number(text.substr(at, digits - at));
        if (!unit || !count) return std::nullopt;
        seconds += static_cast<double>(*count) * *unit;
        at = digits + 1;
    }
    return at == 0 ? std::nullopt : std::optional<double>(seconds);
}

// "0.000000": seconds.
std::optional<double> parse_decimal_seconds(std::string_view text) {
    double value = 0;
    // A dot is required, so a word like "5" is never taken as seconds here; negative values are
    // refused.
    if (text.find('.') == std::string_view::npos) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<double> parse_age_word(std::string_view word) {
    // The colon is tested first, so "1:30.5" goes to the clock reading and is refused there.
    if (word.find(':') != std::string_view::npos) return parse_clock(word);
    if (word.find('.') != std::string_view::npos) return parse_decimal_seconds(word);
    return parse_units(word);
}

// Where a path's next hop comes from: its first item.
std::optional<PrintedPath> parse_path_target(std::string_view item, PrintedPath path) {
    if (item.starts_with("via ")) {
        const std::string_view word = Pieces::words(item.substr(4)).next();
        if (word.empty()) return std::nullopt;
        const std::optional<NextHopTarget> target = parse_next_hop_target(word);
        if (!target) {
            path.not_an_address = word;
            return path;
        }
        path.address = target->address;
        path.ipv6 = target->kind == NextHopTarget::Kind::Ipv6;
        return path;
    }
    // "is a summary, 7w0d, Null0": a summary's discard.
    for (std::string_view local : {"is directly connected", "unreachable", "blackhole", "is a summary"})
        if (item.starts_with(local)) return path;
    // "[200/0], 3w4d, Null0": a summary's discard.
    if (item.empty() && path.preference) return path;
    return std::nullopt;
}

} // namespace

// Linear search in the order given; the first matching name wins, and a name not listed gives
// Protocol::None.
routesim::Protocol protocol_called(std::span<const ProtocolName> names, std::string_view name) {
    for (const ProtocolName& entry : names)
        if (name == entry.name) return entry.protocol;
    return routesim::Protocol::None;
}

// Only spaces, tabs and carriage returns are trimmed; a newline stays.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The text is cut to its first 60 characters plus "...", so one long line cannot swell the
// message: a 70-character line shows 60 of them.
CaptureError unreadable(size_t line, std::string_view what, std::string_view text) {
    constexpr size_t kShown = 60;
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown) shown += "...";
    return {line, std::string(what) + ": \"" + shown + "\""};
}

// Order matters: a full IPv4 parse first, then any colon counts as IPv6 without keeping its
// address, then a digit-led dotted word that failed as IPv4 gives nothing. Any other word, such as
// an interface name, yields a default NextHopTarget.
std::optional<NextHopTarget> parse_next_hop_target(std::string_view word) {
    if (const std::optional<routesim::Address> address = routesim::parse_address(word))
        return NextHopTarget{NextHopTarget::Kind::Ipv4, *address};
    if (word.find(':') != std::string_view::npos) return NextHopTarget{NextHopTarget::Kind::Ipv6, 0};
    if (!word.empty() && is_digit(word.front()) && word.find('.') != std::string_view::npos)
        return std::nullopt;
    return NextHopTarget{};
}

// The word is cut to 40 characters inside the reason, which unreadable follows with the line's own
// text.
CaptureError not_an_address(size_t line, std::string_view word, std::string_view text) {
    return unreadable(line, "next hop \"" + std::string(word.substr(0, 40)) + "\" is not an IPv4 address",
                      text);
}

std::optional<CaptureError> not_understood(const ReadOptions& options, std::vector<SkippedLine>& skipped,
                                           size_t line, const char* why, std::string_view text) {
    // In strict mode the line not understood becomes the returned error; otherwise it is recorded
    // with why as its reason and nothing is returned, so reading can go on.
    if (options.strict) return unreadable(line, why, text);
    skipped.push_back({line, why});
    return std::nullopt;
}

// A separator of 0 means splitting on blanks; leading blanks are passed here, so a blank-only text
// is done before any call to next().
Pieces::Pieces(std::string_view text, char separator) : text_(text), separator_(separator) {
    if (separator_ == 0) {
        while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
        done_ = at_ == text_.size();
    }
}

// In word mode the blanks after a word are passed at once, so done() turns true right after the
// last word and no empty word follows. In item mode pieces are trimmed and may be empty: "a,,b"
// gives "a", "", "b", and "a," gives "a" then "".
std::string_view Pieces::next() {
    if (done_) return {};
    const size_t start = at_;
    if (separator_ == 0) {
        while (at_ < text_.size() && !is_blank(text_[at_])) ++at_;
        const std::string_view word = text_.substr(start, at_ - start);
        while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
        done_ = at_ == text_.size();
        return word;
    }
    const size_t end = text_.find(separator_, start);
    done_ = end == std::string_view::npos;
    at_ = done_ ? text_.size() : end + 1;
    return trim(text_.substr(start, (done_ ? text_.size() : end) - start));
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    for (Pieces pieces = Pieces::items(text, separator); !pieces.done();) out.push_back(pieces.next());
    return out;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    for (Pieces pieces = Pieces::words(text); !pieces.done();) out.push_back(pieces.next());
    return out;
}

// Sums every blank-separated word, so "1d 02:00:00" gives 86400 + 7200 = 93600; one unreadable
// word refuses the whole, and a blank text gives nothing rather than zero.
std::optional<double> parse_age(std::string_view text) {
    Pieces parts = Pieces::words(text);
    if (parts.done()) return std::nullopt;
    double seconds = 0;
    while (!parts.done()) {
        const std::optional<double> value = parse_age_word(parts.next());
        if (!value) return std::nullopt;
        seconds += *value;
    }
    return seconds;
}

// From "[110/20]" reads distance 110 and metric 20. A missing slash, a distance outside 0 to 255
// or a metric above INT32_MAX is refused, the last bound keeping the cast to int exact.
std::optional<Preference> parse_preference(std::string_view text) {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
    Pieces fields = Pieces::items(text.substr(1, text.size() - 2), '/');
    const std::optional<long> distance = parse_number(fields.next());
    if (fields.done()) return std::nullopt;
    const std::optional<long> metric = parse_number(fields.next());
    if (!distance || !metric || *distance < 0 || *distance > 255 || *metric < 0 || *metric > INT32_MAX)
        return std::nullopt;
    return Preference{static_cast<int>(*distance), static_cast<int>(*metric)};
}

bool is_prompt(std::string_view trimmed) {
    if (trimmed.starts_with("show ")) return true;
    // Otherwise a prompt is a name ended by '#' or '>' with no blank before the mark, followed by
    // nothing or a show command: "edge#" and "r1# show ip route json" count, "# x" and "r1 #" do
    // not.
    size_t mark = 0;
    while (mark < trimmed.size() && trimmed[mark] != '#' && trimmed[mark] != '>' && !is_blank(trimmed[mark]))
        ++mark;
    if (mark == 0 || mark == trimmed.size() || is_blank(trimmed[mark])) return false;
    // "B>  10.0.0.0/8 ...": a selected route's code, not a router's name.
    const std::string_view rest = trim(trimmed.substr(mark + 1));
    return rest.empty() || rest.starts_with("show ");
}

bool is_time_stamp(std::string_view trimmed) {
    // Needs a weekday abbreviation with its space at the start and a colon anywhere in the line,
    // so a line starting "Mon " without a time is not taken.
    static constexpr std::array<std::string_view, 7> kDays = {"Mon ", "Tue ", "Wed ", "Thu ",
                                                              "Fri ", "Sat ", "Sun "};
    return std::any_of(kDays.begin(), kDays.end(),
                       [&](std::string_view day) { return trimmed.starts_with(day); }) &&
           trimmed.find(':') != std::string_view::npos;
}

bool is_no_routes_message(std::string_view trimmed) {
    // Exact matches only; the caller must trim first.
    return trimmed == "% No matching routes found" || trimmed == "Route not found" ||
           trimmed == "% Network not in table";
}

std::optional<PrintedPath> parse_path(std::string_view text) {
    text = trim(text);
    PrintedPath path;
    // A leading "[distance/metric]" must read in full or the whole path is refused; what follows
    // it is split on commas.
    if (text.starts_with("[")) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        path.preference = parse_preference(text.substr(0, close + 1));
        if (!path.preference) return std::nullopt;
        text = trim(text.substr(close + 1));
    }
    Pieces items = Pieces::items(text, ',');
    const std::string_view first = items.next();
    std::optional<PrintedPath> read = parse_path_target(first, path);
    if (!read) return std::nullopt;
    read->backup = first.ends_with("(!)");
    while (!items.done()) {
        const std::string_view item = items.next();
        if (item.ends_with("(!)")) read->backup = true;
        if (!read->age) read->age = parse_age(item);
    }
    return read;
}

bool has_line_starting(std::string_view text, std::string_view start) {
    // An occurrence counts only when nothing but spaces and tabs stands between it and the start
    // of its line; one at offset 0 is measured from the text's start.
    for (size_t at = text.find(start); at != std::string_view::npos; at = text.find(start, at + 1)) {
        const size_t line_start = text.find_last_of('\n', at == 0 ? 0 : at - 1);
        const size_t from = line_start == std::string_view::npos || at == 0 ? 0 : line_start + 1;
        if (text.substr(from, at - from).find_first_not_of(" \t") == std::string_view::npos) return true;
    }
    return false;
}

std::string_view Lines::next() {
    // memchr finds the next newline in one pass. A trailing carriage return is dropped, and a last
    // line without a newline is returned whole, leaving the position past the end of the text.
    // Each call counts one more line.
    const void* found = std::memchr(text_.data() + at_, '\n', text_.size() - at_);
    const size_t end =
        found ? static_cast<size_t>(static_cast<const char*>(found) - text_.data()) : text_.size();
    std::string_view line = text_.substr(at_, end - at_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at_ = end + 1;
    ++number_;
    return line;
}

// Only appends; ordering and merging wait for take().
void TableBuilder::add(routesim::Route route) { routes_.push_back(std::move(route)); }

std::vector<routesim::Route> TableBuilder::take() {
    // Sorting once beats keeping a tree of millions of routes in order;
    // stable, so that of one prefix's entries the first listed comes first.
    // Routers mostly print their tables in order already.
    const auto by_prefix = [](const routesim::Route& a, const routesim::Route& b) {
        return a.prefix < b.prefix;
    };
    if (!std::is_sorted(routes_.begin(), routes_.end(), by_prefix))
        std::stable_sort(routes_.begin(), routes_.end(), by_prefix);
    // One prefix's entries merged in place: a second table of millions of
    // routes would cost as much again in memory.
    size_t kept_count = 0;
    // One pass with kept_count as the write position. A new prefix is moved down to it, a
    // same-prefix entry with lower distance replaces the kept one, one of equal distance and the
    // same protocol adds its next hops, and any other is dropped. So of static at 1 and ospf at
    // 110 the static is kept whichever is listed first.
    for (routesim::Route& route : routes_) {
        if (kept_count == 0 || routes_[kept_count - 1].prefix != route.prefix) {
            // Until a merge happens, the write and read positions are the same element, and moving
            // a route onto itself is passed over.
            if (&route != &routes_[kept_count]) routes_[kept_count] = std::move(route);
            ++kept_count;
            continue;
        }
        routesim::Route& kept = routes_[kept_count - 1];
        if (route.distance < kept.distance) {
            kept = std::move(route);
        } else if (route.distance == kept.distance && route.protocol == kept.protocol) {
            for (const routesim::NextHop& hop : route.next_hops) routesim::add_next_hop(kept, hop);
        }
    }
    routes_.resize(kept_count);
    // exchange hands out the routes and leaves the builder empty.
    return std::exchange(routes_, {});
}

// Each name is recorded once, in the order first begun. With no table asked for, a table is read
// when it is the default; otherwise its name or its non-empty instance must equal the one asked
// for. Only the first match is remembered as the table read, though reading_ turns true again for
// later matches.
void TableChoice::begin(const std::string& name, bool default_table, std::string_view instance) {
    if (std::find(tables_.begin(), tables_.end(), name) == tables_.end()) tables_.push_back(name);
    reading_ =
        wanted_.empty() ? default_table : name == wanted_ || (!instance.empty() && instance == wanted_);
    if (reading_ && !found_) {
        found_ = true;
        read_ = name;
    }
}

CaptureError TableChoice::missing() const {
    std::string reason = wanted_.empty() ? "no default table" : "no table \"" + wanted_ + "\"";
    if (tables_.empty()) return {0, reason + "; the capture holds no table"};
    reason += "; tables found:";
    for (const std::string& table : tables_) reason += " \"" + table + "\"";
    return {0, reason};
}

CaptureResult finish(const TableChoice& choice, const char* format, TableBuilder& builder,
                     std::vector<SkippedLine> skipped) {
    // With no matching table the gathered routes are never taken; otherwise the builder is emptied
    // into the Capture with the format, every table name, the one read and the skipped lines.
    if (!choice.found()) return choice.missing();
    return Capture{format, choice.tables(), choice.read(), builder.take(), std::move(skipped)};
}

} // namespace routeimport
