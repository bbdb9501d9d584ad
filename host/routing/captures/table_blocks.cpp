// The layout of tables headed "inet.0: 929 destinations, 1615 routes (...)":
//   10.36.255.252/32  *[OSPF/10/10] 4w5d 22:51:00, metric 1111
//                       >  to 10.169.14.158 via ge-0/0/2.0
//                       [BGP/170] 27w6d 12:53:14, MED 16011, ...
//                       AS path: (65161) I, validation-state: unverified
//                       >  to 10.169.14.158 via ge-0/0/2.0
// An entry marked "*" (or "+") is the active route; ">" marks the next hop
// it forwards to. Only IPv4 unicast tables ("inet.0", "inet.3" and a
// routing instance's "NAME.inet.0") hold what the export file can.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "layouts.hpp"
#include "text.hpp"

namespace routeimport {

namespace {

// Names between "[" and "/", lower-cased; the labelled kinds ("L-OSPF")
// are their protocol's.
constexpr ProtocolName kProtocolNames[] = {
    {"direct", routesim::Protocol::Direct}, {"local", routesim::Protocol::Direct},
    {"static", routesim::Protocol::Static}, {"ospf", routesim::Protocol::Ospf},
    {"l-ospf", routesim::Protocol::Ospf},   {"bgp", routesim::Protocol::Bgp},
    {"is-is", routesim::Protocol::Isis},    {"l-isis", routesim::Protocol::Isis},
    {"rip", routesim::Protocol::Rip},
};

// Next hops that forward to no neighbour: the route is delivered or
// dropped on the router itself.
constexpr std::string_view kLocalNextHops[] = {"Local via", "MultiRecv", "Discard", "Reject", "Receive"};

routesim::Protocol protocol_of(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return protocol_called(kProtocolNames, lower);
}

bool is_ipv4_unicast(std::string_view table) {
    return table == "inet.0" || table == "inet.3" || table.ends_with(".inet.0") || table.ends_with(".inet.3");
}

// "NAME: 12 destinations, ...": the table's name.
std::optional<std::string> table_header(std::string_view line) {
    const std::vector<std::string_view> parts = words(line);
    if (parts.size() < 3 || parts[0].size() < 2 || parts[0].back() != ':' || parts[2] != "destinations,")
        return std::nullopt;
    return std::string(parts[0].substr(0, parts[0].size() - 1));
}

// A routing instance's name for its table, so that --vrf GIPV finds
// "GIPV.inet.0"; "default" for "inet.0".
std::string_view instance_of(std::string_view table) {
    if (table == "inet.0") return "default";
    return table.ends_with(".inet.0") ? table.substr(0, table.size() - 7) : std::string_view();
}

// "*[OSPF/10/10] 4w5d 22:51:00, metric 1111, tag 0".
struct Entry {
    routesim::Route route;
    bool active = false;
    double age = -1.0;
};

std::optional<Entry> parse_entry(std::string_view text, const routesim::Prefix& prefix) {
    const size_t open = text.find('[');
    const size_t close = text.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    const std::string_view marks = text.substr(0, open);
    if (marks.find_first_not_of("*+- ") != std::string_view::npos) return std::nullopt;
    const std::vector<std::string_view> fields = split(text.substr(open + 1, close - open - 1), '/');
    if (fields.size() < 2) return std::nullopt;
    // Appended, not "[" + ...: GCC 12 at -O3 warns falsely of overlapping
    // copies in that concatenation (-Wrestrict).
    std::string bracketed = "[";
    bracketed.append(fields[1]).append("/0]");
    const std::optional<Preference> preference = parse_preference(bracketed);
    if (!preference) return std::nullopt;
    Entry entry;
    entry.active = marks.find_first_of("*+") != std::string_view::npos;
    entry.route.prefix = prefix;
    entry.route.protocol = protocol_of(fields[0]);
    entry.route.distance = preference->distance;
    const std::vector<std::string_view> items = split(text.substr(close + 1), ',');
    entry.age = parse_age(items[0]).value_or(-1.0);
    for (std::string_view item : items)
        if (item.starts_with("metric ")) {
            const std::optional<Preference> metric =
                parse_preference("[0/" + std::string(item.substr(7)) + "]");
            if (!metric) return std::nullopt;
            entry.route.metric = metric->metric;
        }
    return entry;
}

class Reader {
public:
    explicit Reader(const ReadOptions& options) : options_(options), choice_(options) {}

    CaptureResult read(std::string_view text) {
        for (Lines lines(text); !lines.done();) {
            const std::string_view line = trim(lines.next());
            if (std::optional<CaptureError> error = read_line(lines.number(), line)) return *error;
        }
        commit();
        return finish(choice_, kTableBlocksLayout.name, builder_, std::move(skipped_));
    }

private:
    std::optional<CaptureError> read_line(size_t n, std::string_view line) {
        if (line.empty()) return std::nullopt;
        if (const std::optional<std::string> name = table_header(line)) return begin_table(n, *name);
        if (is_prompt(line)) return skip(n, skip::kPrompt);
        if (!choice_.reading()) return skip(n, skip::kOtherTable);
        if (line.starts_with("+ = Active Route")) return skip(n, skip::kLegend);
        if (is_no_routes_message(line)) return skip(n, skip::kNoRoutes);
        if (line.starts_with(">")) return read_next_hop(n, trim(line.substr(1)), true);
        if (line.starts_with("to ")) return read_next_hop(n, line, false);
        for (std::string_view local : kLocalNextHops)
            if (line.starts_with(local)) return read_next_hop(n, line, true);
        if (line.find('[') != std::string_view::npos && line.find_first_of("*+-[") == 0)
            return read_entry(n, line);
        const std::vector<std::string_view> parts = words(line);
        if (const std::optional<routesim::Prefix> prefix = routesim::parse_prefix(parts[0])) {
            commit();
            prefix_ = prefix;
            const std::string_view rest = trim(line.substr(parts[0].size()));
            return rest.empty() ? std::nullopt : read_entry(n, rest);
        }
        // "AS path: ...", "validation-state: ...": what the entry above
        // carries besides its next hops.
        if (line.find(':') != std::string_view::npos) return skip(n, skip::kAttribute);
        // The next hops after it are not the entry's above.
        commit();
        return not_understood(options_, skipped_, n, skip::kNotARouteOrNextHop, line);
    }

    std::optional<CaptureError> begin_table(size_t n, const std::string& name) {
        commit();
        prefix_.reset();
        choice_.begin(name, name == "inet.0", instance_of(name));
        if (choice_.reading() && !is_ipv4_unicast(name))
            return CaptureError{n, "table \"" + name + "\" holds no IPv4 unicast routes"};
        return std::nullopt;
    }

    std::optional<CaptureError> read_entry(size_t n, std::string_view text) {
        if (!prefix_) return not_understood(options_, skipped_, n, skip::kNoDestinationBefore, text);
        commit();
        entry_ = parse_entry(text, *prefix_);
        if (!entry_) return not_understood(options_, skipped_, n, skip::kNotARoute, text);
        return entry_->active ? std::nullopt : skip(n, skip::kNotSelected);
    }

    std::optional<CaptureError> read_next_hop(size_t n, std::string_view text, bool used) {
        if (!entry_) return not_understood(options_, skipped_, n, skip::kNoRouteBefore, text);
        if (!entry_->active) return skip(n, skip::kNotSelected);
        if (!used) return skip(n, skip::kNextHopNotUsed);
        routesim::NextHop hop{0, entry_->age};
        if (text.starts_with("to ")) {
            const std::vector<std::string_view> parts = words(text);
            if (parts.size() < 2) return not_understood(options_, skipped_, n, skip::kNotANextHop, text);
            const std::string_view word = parts[1].substr(0, parts[1].find(','));
            const std::optional<NextHopTarget> target = parse_next_hop_target(word);
            if (!target) return not_an_address(n, word, text);
            if (target->kind == NextHopTarget::Kind::Ipv6) return skip(n, skip::kIpv6NextHop);
            if (target->kind == NextHopTarget::Kind::Name)
                return not_understood(options_, skipped_, n, skip::kNotANextHop, text);
            hop.address = target->address;
        }
        routesim::add_next_hop(entry_->route, hop);
        return std::nullopt;
    }

    // The entry read so far goes to the table when active and forwarding.
    void commit() {
        if (entry_ && entry_->active && !entry_->route.next_hops.empty())
            builder_.add(std::move(entry_->route));
        entry_.reset();
    }

    std::optional<CaptureError> skip(size_t n, const char* reason) {
        skipped_.push_back({n, reason});
        return std::nullopt;
    }

    const ReadOptions& options_;
    TableChoice choice_;
    TableBuilder builder_;
    std::vector<SkippedLine> skipped_;
    std::optional<routesim::Prefix> prefix_;
    std::optional<Entry> entry_;
};

// Where mark is in text from from on; npos where it is not. The mark
// starts with a blank, which a plain search would stop at on every word of
// a long capture: glibc's memmem skips ahead.
size_t find_mark(std::string_view text, std::string_view mark, size_t from) {
    const void* at = memmem(text.data() + from, text.size() - from, mark.data(), mark.size());
    return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
}

bool recognises(std::string_view text) {
    constexpr std::string_view kMark = " destinations, ";
    for (size_t mark = find_mark(text, kMark, 0); mark != std::string_view::npos;
         mark = find_mark(text, kMark, mark + 1)) {
        const size_t start = text.find_last_of('\n', mark);
        const size_t from = start == std::string_view::npos ? 0 : start + 1;
        if (table_header(trim(text.substr(from, text.find('\n', mark) - from)))) return true;
    }
    return false;
}

CaptureResult read(std::string_view text, const ReadOptions& options) { return Reader(options).read(text); }

} // namespace

const Layout kTableBlocksLayout{"table-blocks", recognises, read};

} // namespace routeimport
