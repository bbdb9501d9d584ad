// Display Reachability on generated models and routing export files
// (fixed seeds), checked against a brute-force evaluation of every
// router's routes: the routers marked and their icons, the path drawn for
// each owner of each next hop (through the link when one joins the two),
// and the picture: a badge on every marked router, a line for every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lab_model.hpp"
#include "ui_session.hpp"

namespace {

// The subnet name in every router's hierarchical name, the name of the LabModel and the name of
// the model directory the test runs in. For example, hname("r3") gives "top.gen.r3".
constexpr char kSubnet[] = "gen";

// An IPv4 network as a host-order address and a length from 0 to 32. covers() matches only when
// value has its bits past length clear, which holds for every prefix in kRoutePrefixes.
struct Prefix {
    std::uint32_t value;
    int length;
    bool covers(const Prefix& network) const {
        // Length 0 is handled apart because shifting a 32-bit value by 32 is undefined in C++. The
        // mask of 0 lets the default route cover every network. Length 24 gives 0xFFFFFF00.
        const std::uint32_t mask = length == 0 ? 0 : ~0u << (32 - length);
        return length <= network.length && (network.value & mask) == value;
    }
    bool operator==(const Prefix& other) const { return value == other.value && length == other.length; }
};

std::string dotted(std::uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
           std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}
std::string text(const Prefix& p) { return dotted(p.value) + "/" + std::to_string(p.length); }

// Each octet is cast before shifting, so an octet of 128 or more shifted by 24 never overflows a
// signed int.
std::uint32_t addr(int a, int b, int c, int d) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

// One interface row of a model router. Its address is matched against route hops to find a hop's
// owners, and at most two interfaces share one address.
struct Interface {
    std::string router; // hierarchical name
    std::string name;
    std::uint32_t address;
    std::string link;      // hierarchical name, or ""
    std::string link_peer; // the router at the link's other end
};

// One route entry of the export file. Its hops may be an address nobody owns, one owned by two
// routers, or none at all, so a route can mark a router without drawing a path.
struct Route {
    Prefix destination;
    std::string protocol;
    std::vector<std::uint32_t> hops;
};

// Routers with in_model false are written only to the export file. expected_marks and
// expected_paths never count them.
struct Router {
    std::string hname;
    bool in_model;
    std::vector<Route> routes;
};

// kProtocols and kIcons are parallel by index. "none" maps to the empty icon, so a router whose
// chosen route is "none" is not expected to be marked.
const char* const kProtocols[] = {"none", "rip", "igrp", "ospf", "bgp", "eigrp", "isis", "static", "direct"};
const char* const kIcons[] = {"", "R", "G", "O", "B", "E", "I", "S", "selection"};

std::string icon_of(const std::string& protocol) {
    for (size_t i = 0; i < std::size(kProtocols); ++i)
        if (protocol == kProtocols[i]) return kIcons[i];
    return "";
}

const Prefix kRoutePrefixes[] = {{0, 0},
                                 {addr(10, 0, 0, 0), 8},
                                 {addr(10, 0, 0, 0), 16},
                                 {addr(10, 0, 1, 0), 24},
                                 {addr(10, 0, 1, 128), 25},
                                 {addr(10, 0, 1, 5), 32},
                                 {addr(10, 0, 2, 0), 24},
                                 {addr(172, 16, 0, 0), 12}};
const Prefix kQueries[] = {{addr(10, 0, 1, 0), 24}, {addr(10, 0, 1, 5), 32},    {addr(10, 0, 1, 200), 32},
                           {addr(10, 0, 0, 0), 8},  {addr(192, 168, 0, 0), 16}, {addr(172, 16, 0, 0), 12}};

// A random network: routers with interfaces on a few shared segments,
// links between some interfaces of one segment, an address now and then
// held by two routers, and routers of the export file the model lacks.
class GeneratedNetwork {
public:
    // The order is needed. Interfaces must exist before add_links pairs them and before add_routes
    // draws hop addresses from them. The first router always keeps its first interface, so
    // interfaces_ is never empty there.
    explicit GeneratedNetwork(unsigned seed) : rng_(seed) {
        // pick is inclusive, so a network has 8 to 14 model routers.
        const int router_count = pick(8, 14);
        for (int r = 0; r < router_count; ++r) add_router(r);
        add_links();
        // The ghosts are added after add_links, so they have no interfaces or links, yet they
        // still get routes in the export file.
        for (int g = 0; g < 2; ++g) routers_.push_back({hname("ghost" + std::to_string(g)), false, {}});
        for (Router& router : routers_) add_routes(router);
    }

    std::string model_json() const {
        LabModel model(kSubnet);
        for (const Router& router : routers_) {
            if (!router.in_model) continue;
            std::vector<LabInterface> rows;
            for (const Interface& i : interfaces_)
                if (i.router == router.hname) rows.push_back({i.name, dotted(i.address), "255.255.255.0"});
            // The model router is named by the last part of its hname, "r3" for "top.gen.r3".
            model.router(last(router.hname), rows);
        }
        for (const auto& [link, ends] : links_)
            model.object(R"({"name": ")" + link + R"(", "type": "link", "ends": [{"node": ")" +
                         ends.first->router + R"(", "interface": ")" + ends.first->name +
                         R"("}, {"node": ")" + ends.second->router + R"(", "interface": ")" +
                         ends.second->name + R"("}]})");
        return model.json();
    }

    // Writes every router, ghosts included, with its routes in the order they were made. The file
    // order is what records() and chosen() rely on.
    std::string routes_xml() const {
        RoutingFile file;
        for (const Router& router : routers_) {
            file.router(router.hname);
            for (const Route& route : router.routes) {
                std::vector<LabHop> hops;
                for (std::uint32_t hop : route.hops) hops.push_back({dotted(hop), 1, "-1"});
                file.route(text(route.destination), route.protocol, 1, hops);
            }
        }
        return file.xml();
    }

    // "hname [icon]" of every router the display marks.
    std::vector<std::string> expected_marks(const Prefix& network, bool aggregate) const {
        std::vector<std::string> marks;
        for (const Router& router : routers_) {
            const Route* route = chosen(router, network, aggregate);
            if (router.in_model && route != nullptr && !icon_of(route->protocol).empty())
                marks.push_back("marked: " + router.hname + " [" + icon_of(route->protocol) + "]");
        }
        std::sort(marks.begin(), marks.end());
        return marks;
    }

    // "(model): route" of every path the display draws, each one connected.
    std::vector<std::string> expected_paths(const Prefix& network, bool aggregate) const {
        std::vector<std::string> paths;
        for (const Router& router : routers_) {
            if (!router.in_model) continue;
            for (const Route* route : records(router, network, aggregate))
                for (std::uint32_t hop : route->hops)
                    for (const Interface& owner : interfaces_)
                        if (owner.address == hop && owner.router != router.hname)
                            paths.push_back(path_of(router.hname, owner, route->protocol));
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

private:
    static std::string hname(const std::string& node) { return std::string("top.") + kSubnet + "." + node; }
    // For a name without a dot, rfind gives npos, npos + 1 wraps to 0, and the whole name is kept.
    static std::string last(const std::string& hname) { return hname.substr(hname.rfind('.') + 1); }
    // The distribution is inclusive at both ends. Every call advances the shared generator, so the
    // order of all calls fixes the network a seed gives.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    // Gives 1 to 3 interfaces, each on a different segment drawn from the shuffled four, with host
    // numbers 1 to 250.
    void add_router(int r) {
        const std::string name = hname("r" + std::to_string(r));
        routers_.push_back({name, true, {}});
        std::vector<int> segments = {0, 1, 2, 3};
        std::shuffle(segments.begin(), segments.end(), rng_);
        const int count = pick(1, 3);
        for (int i = 0; i < count; ++i) {
            // In rare cases, decided by pick(0, 9), the address is replaced by the address of an
            // interface already made.
            std::uint32_t address = addr(10, 0, segments[static_cast<size_t>(i)], pick(1, 250));
            // Now and then the address of another router: two owners.
            if (!interfaces_.empty() && pick(0, 9) == 0)
                address = interfaces_[static_cast<size_t>(pick(0, static_cast<int>(interfaces_.size()) - 1))]
                              .address;
            // Skipping keeps at most two owners per address and keeps one router from holding an
            // address twice. The name keeps the index i, so a skip leaves a gap such as r3-ge0,
            // r3-ge2.
            if (owners(address) >= 2 || owned_by(address, name)) continue;
            interfaces_.push_back({name, last(name) + "-ge" + std::to_string(i), address, "", ""});
        }
    }

    int owners(std::uint32_t address) const {
        return static_cast<int>(std::count_if(interfaces_.begin(), interfaces_.end(),
                                              [&](const Interface& i) { return i.address == address; }));
    }
    bool owned_by(std::uint32_t address, const std::string& router) const {
        return std::any_of(interfaces_.begin(), interfaces_.end(),
                           [&](const Interface& i) { return i.address == address && i.router == router; });
    }

    // Pairs are visited in index order. Two interfaces of different routers on the same /24, since
    // address >> 8 compares the first three octets, are joined with a chance of one in three when
    // neither already has a link. Each interface holds at most one link.
    void add_links() {
        for (size_t a = 0; a < interfaces_.size(); ++a)
            for (size_t b = a + 1; b < interfaces_.size(); ++b) {
                Interface& x = interfaces_[a];
                Interface& y = interfaces_[b];
                if (x.router == y.router || !x.link.empty() || !y.link.empty() ||
                    (x.address >> 8) != (y.address >> 8) || pick(0, 2) != 0)
                    continue;
                // The link count at the end makes every name unique, for example
                // "top.gen.r1-r4-0".
                const std::string link =
                    x.router + "-" + last(y.router) + "-" + std::to_string(links_.size());
                x.link = y.link = link;
                x.link_peer = y.router;
                y.link_peer = x.router;
                // The map keeps pointers into interfaces_. This is valid only because nothing is
                // pushed to interfaces_ after add_links; the ghosts grow routers_ alone.
                links_.emplace(link, std::make_pair(&x, &y));
            }
    }

    void add_routes(Router& router) {
        const int count = pick(0, 6);
        for (int i = 0; i < count; ++i) {
            Route route{kRoutePrefixes[static_cast<size_t>(pick(0, std::size(kRoutePrefixes) - 1))],
                        kProtocols[static_cast<size_t>(pick(0, std::size(kProtocols) - 1))],
                        {}};
            const int hops = pick(0, 3);
            for (int h = 0; h < hops; ++h)
                route.hops.push_back(
                    pick(0, 5) == 0
                        ? addr(10, 0, 9, 9) // nobody's
                        : interfaces_[static_cast<size_t>(pick(0, static_cast<int>(interfaces_.size()) - 1))]
                              .address);
            router.routes.push_back(route);
        }
    }

    // The routes of router the look-up lists: exactly the network's prefix
    // (each, in file order), or the most specific covering one (the later
    // of two equal ones).
    static std::vector<const Route*> records(const Router& router, const Prefix& network, bool aggregate) {
        std::vector<const Route*> found;
        for (const Route& route : router.routes)
            if (aggregate ? route.destination.covers(network) : route.destination == network)
                found.push_back(&route);
        // An exact look-up returns every match, repeats included, in file order.
        if (!aggregate || found.empty()) return found;
        const Route* best = found.front();
        for (const Route* route : found)
            if (route->destination.length >= best->destination.length) best = route;
        return {best};
    }
    // The route whose icon the router keeps: the last marked.
    static const Route* chosen(const Router& router, const Prefix& network, bool aggregate) {
        // In an exact look-up where a router holds the query's prefix twice, the later route's
        // protocol gives the icon.
        const std::vector<const Route*> found = records(router, network, aggregate);
        return found.empty() ? nullptr : found.back();
    }

    // The path from router to owner: through the link on the owner's
    // interface when it joins the two; when that link leads to a third
    // router while the two are linked elsewhere, straight from one to the
    // other, a next-hop path all the same (the two are neighbours).
    std::string path_of(const std::string& router, const Interface& owner,
                        const std::string& protocol) const {
        // Tests whether any interface of the router is linked straight to the owner's router, on
        // any segment.
        const bool linked = std::any_of(interfaces_.begin(), interfaces_.end(), [&](const Interface& i) {
            return i.router == router && i.link_peer == owner.router;
        });
        std::vector<std::string> route = {router};
        const bool by_link = linked && !owner.link.empty();
        // The link is drawn only when the owner's own link leads back to this router. Otherwise
        // the path goes straight from the router to the owner.
        if (by_link && owner.link_peer == router) route.push_back(owner.link);
        route.push_back(owner.router);
        // Only a BGP route whose path does not go by link is a shortcut path. The same route
        // through the owner's link is a next-hop path, as is any non-BGP route.
        const bool shortcut = !by_link && protocol == "bgp";
        std::string line = shortcut ? "(ra_shortcut_path):" : "(ra_next_hop_path):";
        // Gives, for example, "(ra_next_hop_path): top.gen.r1 -> top.gen.r1-r4-0 -> top.gen.r4".
        for (size_t i = 0; i < route.size(); ++i) line += (i == 0 ? " " : " -> ") + route[i];
        return line;
    }

    // Seeded once per network. All the randomness comes from it, so one seed always builds the
    // same network.
    std::mt19937 rng_;
    std::vector<Router> routers_;
    std::vector<Interface> interfaces_;
    // Ordered by link name, so model_json writes the link objects in name order.
    std::map<std::string, std::pair<const Interface*, const Interface*>> links_;
};

// Sorted so the comparison ignores the order in which the display lists the lines.
std::vector<std::string> sorted_lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines = lines_starting(text, prefix);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The path lines of the model command without their names.
std::vector<std::string> drawn_paths(const std::string& model_output) {
    std::vector<std::string> paths;
    for (const std::string& line : lines_starting(model_output, "path: "))
        paths.push_back(line.substr(line.rfind(" (ra_") + 1));
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The search restarts one character past each hit.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The picture's group of the node hname.
std::string node_group(const std::string& svg, const std::string& hname) {
    // The " (" after the name keeps "top.gen.r1" from matching the title of "top.gen.r10".
    const size_t at = svg.find("<title>" + hname + " (");
    if (at == std::string::npos) return "";
    // The group begins at the nearest "<g class=\"node" before the title and ends at the newline
    // after it. Only a badge written inside that span is found.
    const size_t begin = svg.rfind("<g class=\"node", at);
    return svg.substr(begin, svg.find('\n', at) - begin);
}

// Each of the 12 seeds runs one session. Next hops are turned on once, then each query is run in
// both modes: type, toggle aggregate, press Display, list the model, draw. That makes 12 checks
// per seed.
TEST(RaReachOracle, MarksAndPathsEqualABruteForceEvaluation) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const GeneratedNetwork network(seed);
        const ModelDir dir(kSubnet, network.model_json(), network.routes_xml());
        std::string script = std::string(kOpenAnalysis) + "toggle ra/find_network chk_next_hop on\n";
        struct Check {
            Prefix query;
            bool aggregate;
            std::string picture;
        };
        std::vector<Check> checks;
        for (const Prefix& query : kQueries)
            for (const bool aggregate : {false, true}) {
                checks.push_back(
                    {query, aggregate, dir.file("display" + std::to_string(checks.size()) + ".svg")});
                script += "type ra/find_network edt_ip_network " + text(query) + "\n" +
                          "toggle ra/find_network chk_aggregate " + (aggregate ? "on" : "off") + "\n" +
                          "press ra/find_network btk_display\n"
                          "model\n"
                          "draw " +
                          checks.back().picture + "\n";
            }
        const Transcript t = dir.run(script);
        for (size_t c = 0; c < checks.size(); ++c) {
            const Check& check = checks[c];
            SCOPED_TRACE(text(check.query) + (check.aggregate ? " aggregate" : " exact"));
            // The first check's block starts after two entries, the opening and the next-hop
            // toggle. Each check takes five commands with "model" fourth, so check c's listing is
            // entry 2 + 5c + 3, which is entry 5 for c = 0.
            const std::string& model = t.raw(2 + 5 * c + 3);
            const std::vector<std::string> marks = network.expected_marks(check.query, check.aggregate);
            const std::vector<std::string> paths = network.expected_paths(check.query, check.aggregate);
            EXPECT_EQ(sorted_lines(model, "marked: "), marks);
            EXPECT_EQ(drawn_paths(model), paths);

            const std::string svg = read_file(check.picture);
            for (const std::string& mark : marks) {
                // Skips the 8 characters of "marked: " and reads up to the space before the icon.
                const std::string hname = mark.substr(8, mark.find(' ', 8) - 8);
                EXPECT_HAS(node_group(svg, hname), "class=\"badge\"");
            }
            // Equal counts mean no router outside the expected marks carries a badge, and no path
            // is drawn twice.
            EXPECT_EQ(occurrences(svg, "class=\"badge\""), marks.size());
            EXPECT_EQ(occurrences(svg, "<g class=\"path\" "), paths.size());
        }
    }
}

} // namespace
