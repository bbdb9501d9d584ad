// The routing export file read back as each router's table, so that two
// files can be compared: what the analysis reads, refused at the first
// damage, with notes for what a comparison cannot take as written.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "export_file.hpp"
#include "xml_file.hpp"

namespace routeexport {
namespace {

using namespace names;
using routesim::Route;

// Thrown at the first damage, caught by read_export_file.
struct Damage {
    size_t line;
    std::string reason;
};

// Two routes for one prefix are merged only when protocol, process and metric all agree.
bool same_kind(const Route& a, const Route& b) {
    return a.protocol == b.protocol && a.process == b.process && a.metric == b.metric;
}

class Reader {
public:
    explicit Reader(XmlFile& file) : file_(file) {}

    // Parser errors are checked before plain read failures, so a damaged file reports the parser's
    // line and reason. Tables are built only once the whole file is read, so a router whose block
    // comes again keeps the routes of every block.
    ExportedTables run() {
        while (file_.next()) node();
        if (const std::optional<FileError>& error = file_.error())
            throw Damage{error->line, "damaged or cut short: " + error->reason};
        if (file_.failed()) throw Damage{file_.line(), "cannot be read"};
        for (size_t r = 0; r < tables_.routers.size(); ++r) tables_.routers[r].routes = table(r);
        // Notes made in table come after all the reading notes, at their routes' lines. The stable
        // sort puts every note in line order and keeps notes of the same line in the order they
        // were made.
        std::stable_sort(tables_.notes.begin(), tables_.notes.end(),
                         [](const ExportNote& a, const ExportNote& b) { return a.line < b.line; });
        return std::move(tables_);
    }

private:
    void node() {
        if (file_.at_start(kRouter)) router();
        if (file_.at_start(kRoute)) route();
        if (file_.at_start(kNextHop)) next_hop();
        // A self-closing <IpRteEntry/> is opened by route and closed at once on the same node,
        // because these are separate ifs, not an else chain.
        if ((file_.at_start(kRoute) && file_.empty_element()) || file_.at_end(kRoute)) end_route();
        // Leaving a router's block means a route after it is damage, not part of that router.
        if (file_.at_end(kRouter)) router_.reset();
    }

    void router() {
        const std::string name = file_.attribute(kHname).value_or("");
        // A repeated name keeps its first index, so its later routes go to the same table.
        const auto [at, added] = index_.try_emplace(name, tables_.routers.size());
        if (added) {
            tables_.routers.push_back({name, {}});
            read_.emplace_back();
        } else
            note("router \"" + name + "\" comes again; its routes join the earlier ones");
        router_ = at->second;
    }

    void route() {
        if (!router_) throw Damage{file_.line(), "a route outside a router"};
        if (route_) throw Damage{file_.line(), "a route inside a route"};
        const routesim::Address address = address_attribute();
        const std::string mask = file_.attribute(kMask).value_or("");
        const std::optional<int> length = routesim::parse_mask(mask);
        if (!length)
            throw Damage{file_.line(), std::string(kMask) + " \"" + mask + "\" is not a subnet mask"};
        const std::string protocol = file_.attribute(kProt).value_or("");
        route_ = Route{};
        route_->prefix = routesim::Prefix::of(address, *length);
        // An unknown name, "OSPF" for example, becomes None and gets a note.
        route_->protocol = protocol_named(protocol).value_or(routesim::Protocol::None);
        if (!protocol_named(protocol)) note("protocol \"" + protocol + "\" reads as \"none\"");
        // A missing process reads as -1, and atoi gives 0 for text that is not a number.
        route_->process = std::atoi(file_.attribute(kProcess).value_or("-1").c_str());
        route_line_ = file_.line();
        first_hop_ = true;
    }

    void next_hop() {
        if (!route_) throw Damage{file_.line(), "a next hop outside a route"};
        const routesim::Address address = address_attribute();
        // The first hop's metric becomes the route's, and a missing metric counts as 0; a missing
        // time counts as -1.
        const int metric = std::atoi(file_.attribute(kMetric).value_or("0").c_str());
        if (first_hop_)
            route_->metric = metric;
        else if (metric != route_->metric)
            note("next hops of one route with different metrics; the first one's is compared");
        first_hop_ = false;
        routesim::add_next_hop(*route_, {address, std::atof(file_.attribute(kTime).value_or("-1").c_str())});
    }

    void end_route() {
        // An end tag with no open route changes nothing.
        if (!route_) return;
        read_[*router_].routes.push_back(std::move(*route_));
        read_[*router_].lines.push_back(route_line_);
        route_.reset();
    }

    // A router's routes as the file gives them, one per prefix: a later
    // route of a prefix joins its next hops to the first when it is of the
    // same kind, else it is noted and left out.
    Routes table(size_t r) {
        RouterRoutes& read = read_[r];
        return routesim::route_map_of(std::move(read.routes), [&](Route& first, Route&& later, size_t i) {
            if (same_kind(first, later)) {
                for (const routesim::NextHop& hop : later.next_hops) routesim::add_next_hop(first, hop);
                return;
            }
            tables_.notes.push_back(
                {read.lines[i], "a second route for " + routesim::to_string(later.prefix) + " in router \"" +
                                    tables_.routers[r].name + "\"; the first is compared"});
        });
    }

    routesim::Address address_attribute() {
        const std::string text = file_.attribute(kAddr).value_or("");
        const std::optional<routesim::Address> address = routesim::parse_address(text);
        if (!address)
            throw Damage{file_.line(), std::string(kAddr) + " \"" + text + "\" is not an IPv4 address"};
        return *address;
    }

    void note(std::string text) { tables_.notes.push_back({file_.line(), std::move(text)}); }

    XmlFile& file_;
    ExportedTables tables_;
    std::map<std::string, size_t> index_; // router name to its place in tables_
    // Per router of tables_, its routes as read, with the line of each.
    struct RouterRoutes {
        std::vector<Route> routes;
        std::vector<size_t> lines;
    };
    std::vector<RouterRoutes> read_;
    // router_ is the index of the open router block, route_ the route being read, route_line_ that
    // route's line, and first_hop_ is true until its first next hop is read.
    std::optional<size_t> router_;
    std::optional<Route> route_;
    size_t route_line_ = 0;
    bool first_hop_ = true;
};

} // namespace

std::variant<ExportedTables, FileError> read_export_file(const std::string& path) {
    XmlFile file(path);
    // Damage thrown anywhere in the reading becomes the FileError, so a caller never gets partial
    // tables.
    if (!file.opened()) return FileError{0, "cannot be read"};
    try {
        return Reader(file).run();
    } catch (const Damage& damage) {
        return FileError{damage.line, damage.reason};
    }
}

} // namespace routeexport
