// The layout whose next hops stand on "*via" lines under their prefix:
//   IP Route Table for VRF "default"
//   10.10.50.0/24, ubest/mbest: 2/0
//       *via 10.10.30.2, Eth2/2, [110/3], 5d18h, ospf-10, intra
// "*via" marks a best unicast next hop; other via lines are not used.
#include <charconv>
#include <optional>

#include "layouts.hpp"
#include "text.hpp"

namespace routeimport {

namespace {

// The names before the process ("ospf-10", "bgp-65004", "eigrp-NAMED").
constexpr ProtocolName kProtocolNames[] = {
    {"local", routesim::Protocol::Direct},  {"direct", routesim::Protocol::Direct},
    {"static", routesim::Protocol::Static}, {"ospf", routesim::Protocol::Ospf},
    {"bgp", routesim::Protocol::Bgp},       {"isis", routesim::Protocol::Isis},
    {"rip", routesim::Protocol::Rip},       {"eigrp", routesim::Protocol::Eigrp},
};

// The text after this header, up to the next quote, names the table: `IP Route Table for VRF
// "default"` gives "default".
constexpr std::string_view kTableHeader = "IP Route Table for VRF \"";

// The process of the protocols the export file keeps one for.
int process_of(routesim::Protocol protocol, std::string_view text) {
    // Only OSPF and BGP keep a process number. from_chars must consume the whole text: "10" gives
    // 10, while "NAMED" or "10x" gives -1.
    if (protocol != routesim::Protocol::Ospf && protocol != routesim::Protocol::Bgp) return -1;
    int process = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), process);
    return error == std::errc() && end == text.data() + text.size() && process >= 0 ? process : -1;
}

// The text is split at its first dash: "ospf-10" gives Ospf with process 10. Text without a dash
// leaves route.process untouched.
void set_protocol(routesim::Route& route, std::string_view text) {
    const size_t dash = text.find('-');
    const std::string_view name = text.substr(0, dash);
    route.protocol = protocol_called(kProtocolNames, name);
    if (dash != std::string_view::npos) route.process = process_of(route.protocol, text.substr(dash + 1));
}

// What a "*via" line gives: the next hop, "[AD/m]", then the age and the
// protocol; the interface before "[AD/m]" is left out.
struct Via {
    routesim::Route route;
    bool ipv6 = false;
    std::string_view not_an_address; // the next hop's word, when it is damaged
};

std::optional<Via> parse_via(std::string_view text, const routesim::Prefix& prefix) {
    const std::vector<std::string_view> items = split(text, ',');
    // "169.254.1.1%LegacyLAN:{101}": the next hop's VRF follows "%".
    const std::string_view target = items[0].substr(0, items[0].find('%'));
    Via via;
    via.route.prefix = prefix;
    routesim::NextHop hop;
    const std::optional<NextHopTarget> next_hop = parse_next_hop_target(target);
    if (!next_hop) {
        via.not_an_address = target;
        return via;
    }
    hop.address = next_hop->address;
    via.ipv6 = next_hop->kind == NextHopTarget::Kind::Ipv6;
    // The search starts at item 1 so that it passes over interface items; the first item starting
    // with "[" is taken as the preference.
    size_t at = 1;
    while (at < items.size() && !items[at].starts_with("[")) ++at;
    // Both the age and the protocol must follow the preference, otherwise the text is not a next
    // hop.
    if (at + 2 >= items.size()) return std::nullopt;
    const std::optional<Preference> preference = parse_preference(items[at]);
    if (!preference) return std::nullopt;
    via.route.distance = preference->distance;
    via.route.metric = preference->metric;
    // An age that cannot be read is stored as -1.
    hop.time = parse_age(items[at + 1]).value_or(-1.0);
    set_protocol(via.route, items[at + 2]);
    via.route.next_hops.push_back(hop);
    return via;
}

// Lines are read in order, and state carries over between them: the current prefix, the table
// being read, the routes built and the lines skipped.
class Reader {
public:
    explicit Reader(const ReadOptions& options) : options_(options), choice_(options) {}

    CaptureResult read(std::string_view text) {
        for (Lines lines(text); !lines.done();) {
            // Lines are trimmed, so the indented via lines match "*via ".
            const std::string_view line = trim(lines.next());
            // The first refusal ends the reading; routes gathered so far are dropped.
            if (std::optional<CaptureError> error = read_line(lines.number(), line)) return *error;
        }
        return finish(choice_, kViaLinesLayout.name, builder_, std::move(skipped_));
    }

private:
    std::optional<CaptureError> read_line(size_t n, std::string_view line) {
        if (line.empty()) return std::nullopt;
        if (is_prompt(line)) return skip(n, skip::kPrompt);
        if (is_time_stamp(line)) return skip(n, skip::kTimeStamp);
        if (line.starts_with(kTableHeader)) {
            const std::string_view rest = line.substr(kTableHeader.size());
            const std::string name(rest.substr(0, rest.find('"')));
            // Each header begins a new table. The prefix is forgotten so that the via lines of
            // this table never attach to a prefix from the previous one.
            choice_.begin(name, name == "default");
            prefix_.reset();
            return std::nullopt;
        }
        // A capture without any header is read as the default table, which begins at the first
        // line that is not blank, a prompt or a time stamp.
        if (choice_.tables().empty()) choice_.begin("default", true);
        if (!choice_.reading()) return skip(n, skip::kOtherTable);
        if (line.starts_with("'")) return skip(n, skip::kLegend);
        if (is_no_routes_message(line)) return skip(n, skip::kNoRoutes);
        if (line.starts_with("*via ")) return read_via(n, line.substr(5));
        // Via lines without a single leading "*", including "**via", are recorded as unused next
        // hops, not as errors.
        if (line.starts_with("via ") || line.starts_with("**via ")) return skip(n, skip::kNextHopNotUsed);
        const std::string_view first = words(line)[0];
        if (first.size() > 1 && first.back() == ',') {
            if ((prefix_ = routesim::parse_prefix(first.substr(0, first.size() - 1)))) return std::nullopt;
        }
        // The via lines after it are not the prefix's above.
        prefix_.reset();
        return not_understood(options_, skipped_, n, skip::kNotARouteOrNextHop, line);
    }

    std::optional<CaptureError> read_via(size_t n, std::string_view text) {
        // A via line before any prefix (or after an unreadable line) has nothing to attach to.
        if (!prefix_) return not_understood(options_, skipped_, n, skip::kNoRouteBefore, text);
        std::optional<Via> via = parse_via(text, *prefix_);
        if (!via) return not_understood(options_, skipped_, n, skip::kNotANextHop, text);
        // A damaged next hop address refuses the capture even when the reading is not strict.
        if (!via->not_an_address.empty()) return not_an_address(n, via->not_an_address, text);
        if (via->ipv6) return skip(n, skip::kIpv6NextHop);
        builder_.add(std::move(via->route));
        return std::nullopt;
    }

    // Records a known kind of line with its reason; this never refuses the capture.
    std::optional<CaptureError> skip(size_t n, const char* reason) {
        skipped_.push_back({n, reason});
        return std::nullopt;
    }

    // Held by reference: the Reader must not outlive the options it was made with, as read below
    // ensures by using a temporary.
    const ReadOptions& options_;
    TableChoice choice_;
    TableBuilder builder_;
    std::vector<SkippedLine> skipped_;
    std::optional<routesim::Prefix> prefix_;
};

// The capture is recognised by "ubest/mbest:" anywhere in the text, or by any line that starts
// with "*via " after blanks.
bool recognises(std::string_view text) {
    return text.find("ubest/mbest:") != std::string_view::npos || has_line_starting(text, "*via ");
}

CaptureResult read(std::string_view text, const ReadOptions& options) { return Reader(options).read(text); }

} // namespace

const Layout kViaLinesLayout{"via-lines", recognises, read};

} // namespace routeimport
