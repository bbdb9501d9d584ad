// The "show ip route" layouts: the classic one and the one with "VRF:"
// headers share their route lines and are read by one reader.
#include <optional>

#include "layouts.hpp"
#include "legend.hpp"
#include "text.hpp"

namespace routeimport {

namespace {

constexpr std::string_view kDefaultLegend =
    "L - local, C - connected, S - static, R - RIP, M - mobile, B - BGP, D - EIGRP, EX - EIGRP external, "
    "O - OSPF, IA - OSPF inter area, N1 - OSPF NSSA external type 1, N2 - OSPF NSSA external type 2, "
    "E1 - OSPF external type 1, E2 - OSPF external type 2, i - IS-IS, su - IS-IS summary, "
    "L1 - IS-IS level-1, L2 - IS-IS level-2, ia - IS-IS inter area, U - per-user static route, o - ODR, "
    "P - periodic downloaded static route, H - NHRP, l - LISP, a - application route";

// Longest code field a route line starts with ("i*L2", "B E", "O E1").
constexpr size_t kMaxCodeWords = 3;
constexpr size_t kMaxCodeWordLength = 4;

bool is_subnet_header(std::string_view rest) {
    return rest.starts_with("is subnetted") || rest.starts_with("is variably subnetted");
}

bool is_continuation(std::string_view trimmed) {
    return trimmed.starts_with("[") || trimmed.starts_with("is directly connected") ||
           trimmed.starts_with("via ");
}

// The headers that name a table: "VRF name: NAME" is how some releases of
// one maker's routers head a VRF's block.
constexpr std::string_view kTableHeaders[] = {"Routing Table: ", "VRF: ", "VRF name: "};

// A table's name from its header, or nothing for another line.
std::optional<std::string> table_header(std::string_view trimmed) {
    for (std::string_view start : kTableHeaders)
        if (trimmed.starts_with(start)) return std::string(trim(trimmed.substr(start.size())));
    return std::nullopt;
}

class Reader {
public:
    Reader(const ReadOptions& options, const char* format)
        : options_(options), format_(format), choice_(options), legend_(kDefaultLegend) {}

    CaptureResult read(std::string_view text) {
        for (Lines lines(text); !lines.done();) {
            const std::string_view line = lines.next();
            if (std::optional<CaptureError> error = read_line(lines.number(), line)) return *error;
        }
        if (std::optional<CaptureError> error = commit()) return *error;
        return finish(choice_, format_, builder_, std::move(skipped_));
    }

private:
    // A route whose next hops are still being read.
    struct Pending {
        routesim::Route route;
        size_t line = 0;
        bool has_paths = false;
    };
    // A "X/N is subnetted" header: its length goes to the routes below it
    // printed further right, which give none.
    struct SubnetHeader {
        size_t column = 0;
        int length = 0;
    };

    std::optional<CaptureError> read_line(size_t n, std::string_view line) {
        const std::string_view trimmed = trim(line);
        const bool prompt = !trimmed.empty() && is_prompt(trimmed);
        const bool time_stamp = !trimmed.empty() && is_time_stamp(trimmed);
        const std::optional<std::string> name = table_header(trimmed);
        // These end the route above and its legend.
        if (trimmed.empty() || prompt || time_stamp || name) {
            if (std::optional<CaptureError> error = commit()) return error;
            legend_.end();
        }
        if (trimmed.empty()) return std::nullopt;
        if (prompt) return skip(n, skip::kPrompt);
        if (time_stamp) return skip(n, skip::kTimeStamp);
        if (name) {
            choice_.begin(*name, *name == "default");
            table_open_ = true;
            header_.reset();
            return std::nullopt;
        }
        if (!table_open_) {
            choice_.begin("default", true);
            table_open_ = true;
        }
        if (!choice_.reading()) return skip(n, skip::kOtherTable);
        if (legend_.read_line(trimmed)) return skip(n, skip::kLegend);
        if (trimmed.starts_with("Gateway of last resort")) return skip(n, skip::kGateway);
        if (is_no_routes_message(trimmed)) return skip(n, skip::kNoRoutes);
        if (is_continuation(trimmed)) return add_path(n, trimmed);
        return read_route_line(n, line);
    }

    std::optional<CaptureError> read_route_line(size_t n, std::string_view line) {
        // The code words, then the destination.
        Pieces parts = Pieces::words(line);
        const std::string_view first = parts.next();
        std::string_view word = first;
        size_t at = 0;
        std::optional<routesim::AddressWithLength> destination;
        while (!(destination = routesim::parse_address_with_length(word)) &&
               word.size() <= kMaxCodeWordLength && at < kMaxCodeWords && !parts.done()) {
            word = parts.next();
            ++at;
        }
        if (!destination) return not_understood_line(n, skip::kNotARoute, trim(line));
        const size_t column = static_cast<size_t>(word.data() - line.data());
        const std::string_view rest = trim(line.substr(column + word.size()));
        if (std::optional<CaptureError> error = commit()) return error;
        if (at == 0) return read_subnet_header(n, *destination, column, rest, line);
        const std::string_view code(first.data(), static_cast<size_t>(word.data() - first.data()));
        routesim::Route route;
        route.prefix = routesim::Prefix::of(destination->address, length_of(*destination, column));
        route.protocol = legend_.protocol(code);
        pending_ = Pending{std::move(route), n, false};
        return rest.empty() ? std::nullopt : add_path(n, rest);
    }

    std::optional<CaptureError> read_subnet_header(size_t n, const routesim::AddressWithLength& destination,
                                                   size_t column, std::string_view rest,
                                                   std::string_view line) {
        if (!destination.length || !is_subnet_header(rest))
            return not_understood_line(n, skip::kNotARoute, trim(line));
        header_ = SubnetHeader{column, *destination.length};
        return std::nullopt;
    }

    int length_of(const routesim::AddressWithLength& destination, size_t column) const {
        if (destination.length) return *destination.length;
        if (header_ && column > header_->column) return header_->length;
        // Beyond class C there is no class: routers print such a route
        // with its length, so a bare one can only be the address itself.
        return routesim::classful_length(destination.address).value_or(32);
    }

    std::optional<CaptureError> add_path(size_t n, std::string_view text) {
        if (!pending_) return not_understood(options_, skipped_, n, skip::kNoRouteBefore, text);
        const std::optional<PrintedPath> path = parse_path(text);
        pending_->has_paths = true;
        // A path not understood is skipped; the route keeps the others.
        if (!path) return not_understood(options_, skipped_, n, skip::kNotANextHop, text);
        if (!path->not_an_address.empty()) return not_an_address(n, path->not_an_address, text);
        if (path->backup) return skip(n, skip::kBackup);
        if (path->ipv6) return skip(n, skip::kIpv6NextHop);
        routesim::Route& route = pending_->route;
        if (path->preference && route.next_hops.empty()) {
            route.distance = path->preference->distance;
            route.metric = path->preference->metric;
        }
        routesim::add_next_hop(route, {path->address, path->age.value_or(-1.0)});
        return std::nullopt;
    }

    // The route read so far goes to the table; one that never got a next
    // hop line means the capture was cut.
    std::optional<CaptureError> commit() {
        std::optional<Pending> pending = std::move(pending_);
        pending_.reset();
        if (!pending) return std::nullopt;
        if (!pending->has_paths) return CaptureError{pending->line, "a route without its next hops"};
        if (!pending->route.next_hops.empty()) builder_.add(std::move(pending->route));
        return std::nullopt;
    }

    // A line of no kind the layout has ends the route above, whose paths
    // would otherwise be taken from the lines after it.
    std::optional<CaptureError> not_understood_line(size_t n, const char* why, std::string_view text) {
        if (std::optional<CaptureError> error = commit()) return error;
        return not_understood(options_, skipped_, n, why, text);
    }

    std::optional<CaptureError> skip(size_t n, const char* reason) {
        skipped_.push_back({n, reason});
        return std::nullopt;
    }

    const ReadOptions& options_;
    const char* format_;
    TableChoice choice_;
    Legend legend_;
    TableBuilder builder_;
    std::vector<SkippedLine> skipped_;
    std::optional<Pending> pending_;
    std::optional<SubnetHeader> header_;
    bool table_open_ = false;
};

bool recognises_classic(std::string_view text) {
    for (std::string_view mark :
         {"Gateway of last resort", "is subnetted", "is variably subnetted", "is directly connected",
          "Routing Table: ", "% No matching routes found", "] via "})
        if (text.find(mark) != std::string_view::npos) return true;
    return has_line_starting(text, "Codes: ");
}

bool recognises_vrf_blocks(std::string_view text) {
    return has_line_starting(text, "VRF: ") || has_line_starting(text, "VRF name: ");
}

CaptureResult read_classic(std::string_view text, const ReadOptions& options) {
    return Reader(options, "classic").read(text);
}

CaptureResult read_vrf_blocks(std::string_view text, const ReadOptions& options) {
    return Reader(options, "vrf-blocks").read(text);
}

} // namespace

const Layout kClassicLayout{"classic", recognises_classic, read_classic};
const Layout kVrfBlocksLayout{"vrf-blocks", recognises_vrf_blocks, read_vrf_blocks};

} // namespace routeimport
