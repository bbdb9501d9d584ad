// The routing suite's layout: a code carrying marks, ">" for the selected
// route and "*" for a next hop installed in the forwarding table:
//   IPv4 unicast VRF default:
//   S>* 4.5.6.16/32 [5/0] via 192.168.0.2, r1-eth0, weight 1, 00:02:11
//     *                    via 192.168.0.3, r1-eth0, weight 1, 00:02:11
//   S   4.5.6.16/32 [10/0] via 192.168.0.4, r1-eth0, weight 1, 00:02:11
#include <cctype>
#include <optional>

#include "layouts.hpp"
#include "legend.hpp"
#include "text.hpp"

namespace routeimport {

namespace {

// Used until the capture prints its own legend, whose items replace these one code at a time.
constexpr std::string_view kDefaultLegend =
    "K - kernel route, C - connected, L - local, S - static, R - RIP, O - OSPF, I - IS-IS, B - BGP, "
    "E - EIGRP, N - NHRP, T - Table, v - VNC, V - VNC-Direct, A - Babel, D - SHARP, F - PBR, "
    "f - OpenFabric";

// "IPv4 unicast VRF NAME:" or "VRF NAME:".
std::optional<std::string> table_header(std::string_view line) {
    // Callers pass a trimmed, non-empty line, so back() has a character to read. "VRF blue:" fails
    // the first start and matches the second, giving "blue" with the colon dropped.
    for (std::string_view start : {"IPv4 unicast VRF ", "VRF "})
        if (line.starts_with(start) && line.back() == ':') {
            const std::string_view name = line.substr(start.size(), line.size() - start.size() - 1);
            return std::string(trim(name));
        }
    return std::nullopt;
}

// A route's code and its marks: "C>*", "S", "B>".
struct Code {
    char letter = 0;
    bool selected = false;
    bool installed = false;
};

std::optional<Code> parse_code(std::string_view word) {
    if (word.empty() || word.size() > 4 || std::isalpha(static_cast<unsigned char>(word[0])) == 0)
        return std::nullopt;
    // The letter is the first character, and the marks may sit anywhere in the word: "S>*" gives
    // S, selected, installed; "S" gives neither mark. Words over four characters or not starting
    // with a letter are not codes.
    return Code{word[0], word.find('>') != std::string_view::npos, word.find('*') != std::string_view::npos};
}

class Reader {
public:
    explicit Reader(const ReadOptions& options)
        : options_(options), choice_(options), legend_(kDefaultLegend) {}

    CaptureResult read(std::string_view text) {
        for (Lines lines(text); !lines.done();) {
            const std::string_view line = trim(lines.next());
            // Lines are trimmed before reading, and the first error ends the read with nothing
            // built.
            if (std::optional<CaptureError> error = read_line(lines.number(), line)) return *error;
        }
        return finish(choice_, kSelectedMarksLayout.name, builder_, std::move(skipped_));
    }

private:
    // The route whose continuation lines may follow.
    struct Current {
        routesim::Route route;
        // Comes from the ">" mark on the route line and gates every path of that route,
        // continuation lines included.
        bool selected = false;
    };

    std::optional<CaptureError> read_line(size_t n, std::string_view line) {
        if (line.empty()) {
            legend_.end();
            return std::nullopt;
        }
        if (is_prompt(line)) return skip(n, skip::kPrompt);
        if (const std::optional<std::string> name = table_header(line)) {
            // A header drops the current route, so paths after it are not attached to a route of
            // the table before.
            choice_.begin(*name, *name == "default");
            current_.reset();
            return std::nullopt;
        }
        // The legend stands above all the tables.
        if (legend_.read_line(line)) return skip(n, skip::kLegend);
        // A capture with no header is read as the default table, opened at its first line that is
        // not part of a legend.
        if (choice_.tables().empty()) choice_.begin("default", true);
        if (!choice_.reading()) return skip(n, skip::kOtherTable);
        if (is_no_routes_message(line)) return skip(n, skip::kNoRoutes);
        // A leading "*" marks a further installed path of the current route. A path line without
        // it is read as not installed.
        if (line.starts_with("*")) return read_path(n, trim(line.substr(1)), true);
        for (std::string_view start : {"via ", "is directly connected", "unreachable"})
            if (line.starts_with(start)) return read_path(n, line, false);
        return read_route(n, line);
    }

    std::optional<CaptureError> read_route(size_t n, std::string_view line) {
        const std::vector<std::string_view> parts = words(line);
        const std::optional<Code> code = parse_code(parts[0]);
        const std::optional<routesim::Prefix> prefix =
            parts.size() > 1 ? routesim::parse_prefix(parts[1]) : std::nullopt;
        if (!code || !prefix) {
            // The paths after it are not the route's above.
            current_.reset();
            return not_understood(options_, skipped_, n, skip::kNotARoute, line);
        }
        current_ = Current{};
        current_->route.prefix = *prefix;
        // Only the letter is looked up, so "C>*" and "C" share one cached entry.
        current_->route.protocol = legend_.protocol(std::string_view(&code->letter, 1));
        current_->selected = code->selected;
        const size_t rest = static_cast<size_t>(parts[1].data() - line.data()) + parts[1].size();
        return read_path(n, line.substr(rest), code->installed);
    }

    std::optional<CaptureError> read_path(size_t n, std::string_view text, bool installed) {
        if (!current_) return not_understood(options_, skipped_, n, skip::kNoRouteBefore, text);
        const std::optional<PrintedPath> path = parse_path(text);
        if (!path) return not_understood(options_, skipped_, n, skip::kNotANextHop, text);
        if (!path->not_an_address.empty()) return not_an_address(n, path->not_an_address, text);
        routesim::Route& route = current_->route;
        // A preference on any path updates the route, and later continuation lines copy the
        // updated values.
        if (path->preference) {
            route.distance = path->preference->distance;
            route.metric = path->preference->metric;
        }
        // The preference is kept even on lines that are then skipped, because the checks come
        // after it.
        if (!current_->selected) return skip(n, skip::kNotSelected);
        if (path->backup) return skip(n, skip::kBackup);
        if (!installed) return skip(n, skip::kNextHopNotUsed);
        if (path->ipv6) return skip(n, skip::kIpv6NextHop);
        routesim::Route one = route;
        // Each installed path is added as its own copy of the route with a single next hop, with
        // age -1 when none is printed.
        one.next_hops = {{path->address, path->age.value_or(-1.0)}};
        builder_.add(std::move(one));
        return std::nullopt;
    }

    std::optional<CaptureError> skip(size_t n, const char* reason) {
        // Records the line number and reason and lets reading go on.
        skipped_.push_back({n, reason});
        return std::nullopt;
    }

    const ReadOptions& options_;
    TableChoice choice_;
    Legend legend_;
    TableBuilder builder_;
    std::vector<SkippedLine> skipped_;
    std::optional<Current> current_;
};

// A line starting "X>" with blanks before: a selected route's code.
bool has_selected_code(std::string_view text) {
    for (size_t at = text.find('>'); at != std::string_view::npos; at = text.find('>', at + 1)) {
        // A '>' counts only right after a letter. Since at is above zero here, at - 1 is a valid
        // index.
        if (at == 0 || std::isalpha(static_cast<unsigned char>(text[at - 1])) == 0) continue;
        const size_t line = text.find_last_of('\n', at - 1);
        const size_t from = line == std::string_view::npos ? 0 : line + 1;
        if (trim(text.substr(from, at - from)).size() == 1) return true;
    }
    return false;
}

bool recognises(std::string_view text) {
    return has_line_starting(text, "IPv4 unicast VRF ") || has_selected_code(text);
}

CaptureResult read(std::string_view text, const ReadOptions& options) { return Reader(options).read(text); }

} // namespace

// Pairs the layout's name with its test and its reader.
const Layout kSelectedMarksLayout{"selected-marks", recognises, read};

} // namespace routeimport
