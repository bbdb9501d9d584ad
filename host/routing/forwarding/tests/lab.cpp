/*
 * Builds small test networks from short text lines, then gives tests a Forwarding over them and
 * turns traces and faults back into text to compare. router() appends a router and a matching
 * empty slot in routes_, so the two vectors share indices. routes() must come after router() for
 * that name, because index() looks the router up by name. A router that is never given routes
 * keeps no table and reaches Forwarding as nullptr. forwarding() builds everything once, on first
 * call. Routers or routes added after that call do not reach the returned Forwarding.
 */
#include "lab.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "format.hpp"

namespace forwarding::test {
namespace {

// Splits on any whitespace and drops empty pieces.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// The text must give an explicit length. If it doesn't, a test failure is recorded and length 32
// is used, with address 0 when the text did not parse, so building can continue.
routesim::InterfaceAddress interface_address(const std::string& text) {
    const auto parsed = routesim::parse_address_with_length(text);
    EXPECT_TRUE(parsed && parsed->length) << text;
    return {parsed ? parsed->address : 0, parsed && parsed->length ? *parsed->length : 32};
}

} // namespace

void Lab::router(const std::string& name, const std::vector<std::string>& interfaces, bool external) {
    routesim::Router& router = network_.routers.emplace_back();
    router.name = name;
    router.external_as = external;
    for (const std::string& text : interfaces) {
        std::vector<std::string> parts = words(text);
        routesim::Interface& interface = router.interfaces.emplace_back();
        interface.loopback = parts[0] == "lo";
        interface.active = parts[0] != "down";
        if (parts[0] == "lo" || parts[0] == "down") parts.erase(parts.begin());
        interface.name = parts[0];
        interface.primary = interface_address(parts[1]);
    }
    // This adds an unset table slot at the same index as the new router.
    routes_.emplace_back();
}

void Lab::routes(const std::string& router, const std::vector<std::string>& routes) {
    std::optional<std::vector<routesim::Route>>& table = routes_[static_cast<size_t>(index(router))];
    // The table is set even for an empty list, which gives the router a table with no routes
    // rather than none.
    if (!table) table.emplace();
    for (const std::string& text : routes) {
        const std::vector<std::string> parts = words(text);
        routesim::Route route;
        const auto prefix = routesim::parse_prefix(parts[0]);
        EXPECT_TRUE(prefix) << text;
        route.prefix = prefix.value_or(routesim::Prefix{});
        const auto protocol = routeexport::protocol_named(parts[1]);
        EXPECT_TRUE(protocol) << text;
        route.protocol = protocol.value_or(routesim::Protocol::None);
        route.metric = std::stoi(parts[2]);
        for (size_t i = 3; i < parts.size(); ++i)
            routesim::add_next_hop(route, {routesim::parse_address(parts[i]).value_or(0), -1.0});
        table->push_back(std::move(route));
    }
}

// The addresses are indexed before the Forwarding is built, and the test expects no warnings from
// that.
const Forwarding& Lab::forwarding() {
    if (!forwarding_) {
        routesim::Warnings warnings;
        network_.index_addresses(warnings);
        EXPECT_TRUE(warnings.empty());
        for (const auto& routes : routes_) {
            tables_.emplace_back();
            if (routes) tables_.back().emplace(*routes);
        }
        // Pointers are taken only after tables_ is fully built, so no later emplace_back can move
        // the tables they point at.
        std::vector<const routesim::RoutingTable*> tables;
        for (const auto& table : tables_) tables.push_back(table ? &*table : nullptr);
        forwarding_.emplace(network_, std::move(tables));
    }
    return *forwarding_;
}

// An unknown name records a failure and returns router 0, so the test continues with a wrong
// router rather than crashing.
int Lab::index(const std::string& name) const {
    for (size_t i = 0; i < network_.routers.size(); ++i)
        if (network_.routers[i].name == name) return static_cast<int>(i);
    ADD_FAILURE() << "no router " << name;
    return 0;
}

// A negative index renders as "-", as for a branch that ends at no router.
std::string Lab::name(int router) const {
    return router < 0 ? "-" : network_.routers[static_cast<size_t>(router)].name;
}

std::vector<std::string> Lab::describe(const Trace& trace) const {
    std::vector<std::string> lines;
    for (const Branch& branch : trace.branches) {
        std::string line;
        for (const Hop& hop : branch.hops) {
            line += name(hop.router) + "[" + routesim::to_string(hop.route->prefix) + " > ";
            const Step& step = hop.step;
            const routesim::Router& router = network_.routers[static_cast<size_t>(hop.router)];
            const std::string interface =
                step.interface < 0 ? "-" : router.interfaces[static_cast<size_t>(step.interface)].name;
            switch (step.kind) {
            case Step::Kind::Forward:
            case Step::Kind::Connected:
                line += routesim::dotted(step.next_hop) + " " + interface;
                break;
            case Step::Kind::Discard:
                line += "null";
                break;
            case Step::Kind::Unresolved:
                line += routesim::dotted(step.next_hop) + " unresolved";
                break;
            }
            line += "] ";
        }
        line += std::string("=> ") + fate_name(branch.fate) + " at " + name(branch.at);
        if (!branch.cycle.empty()) {
            line += " cycle";
            for (int router : branch.cycle) line += " " + name(router);
        }
        lines.push_back(line);
    }
    if (trace.truncated) lines.push_back("(truncated)");
    return lines;
}

// Each fault becomes one line: the prefix, "loop" or "black hole", and its routers. A "from" list
// and "lacks ADDRESS" are added only when present.
std::vector<std::string> Lab::describe(const std::vector<ForwardingFault>& faults) const {
    std::vector<std::string> lines;
    for (const ForwardingFault& fault : faults) {
        std::string line = routesim::to_string(fault.prefix);
        line += fault.kind == ForwardingFault::Kind::Loop ? " loop" : " black hole";
        for (int router : fault.routers) line += " " + name(router);
        if (!fault.from.empty()) line += " from";
        for (int router : fault.from) line += " " + name(router);
        if (fault.unresolved) line += " lacks " + routesim::dotted(*fault.unresolved);
        lines.push_back(line);
    }
    return lines;
}

// a, b and c in a triangle; d behind b and c with a LAN; x, an external
// AS node, behind b.
//
//        x
//        |
//   a -- b -- d -- LAN 10.4.0.0/24
//    \   |   /
//     `- c -'
Lab triangle() {
    Lab lab;
    lab.router("a", {"a-b 10.0.0.1/30", "a-c 10.0.0.5/30", "a-lan 10.1.0.1/24", "lo a-lo 10.255.0.1/32"});
    lab.router("b", {"b-a 10.0.0.2/30", "b-c 10.0.0.9/30", "b-d 10.0.0.13/30", "b-x 203.0.113.2/30"});
    lab.router("c", {"c-a 10.0.0.6/30", "c-b 10.0.0.10/30", "c-d 10.0.0.17/30", "down c-old 10.3.0.1/24"});
    lab.router("d", {"d-b 10.0.0.14/30", "d-c 10.0.0.18/30", "d-lan 10.4.0.1/24"});
    // x is an external AS node, so its table is never checked and a packet handed to it counts as
    // having left.
    lab.router("x", {"x-b 203.0.113.1/30"}, true);
    // e is never given routes, so its table stays unset and it reaches Forwarding as nullptr.
    lab.router("e", {"e-lan 10.50.0.1/24"}); // no table
    lab.routes("a", {
                        "10.0.0.0/30 direct 0 10.0.0.1",
                        "10.1.0.0/24 direct 0 10.1.0.1",
                        "10.4.0.0/24 ospf 30 10.0.0.2 10.0.0.6", // equal cost through b and c
                        "10.5.0.0/16 static 0 10.1.0.9",         // a neighbour the model lacks
                        "10.6.0.0/16 bgp 0 192.0.2.99",          // a next hop it has no route to
                        "10.7.0.0/16 static 0 10.0.0.2",         // b has no route
                        "10.8.0.0/16 static 0 10.0.0.2",         // a -> b -> c -> a
                        "10.9.0.0/16 static 0 10.0.0.2",         // b discards
                        "198.51.100.0/24 bgp 0 203.0.113.1",     // resolved through the IGP route below
                        "203.0.113.0/30 ospf 20 10.0.0.2",
                        "10.20.0.0/16 bgp 0 10.20.0.1", // resolved through itself only
                        "10.30.0.0/16 bgp 0 10.31.0.1", // resolved through a discard
                        "10.31.0.0/16 static 0 0.0.0.0",
                    });
    lab.routes("b", {
                        "10.4.0.0/24 ospf 20 10.0.0.14",
                        "10.8.0.0/16 static 0 10.0.0.10",
                        "10.9.0.0/16 static 0 0.0.0.0",
                        "198.51.100.0/24 bgp 0 203.0.113.1",
                        "203.0.113.0/30 direct 0 203.0.113.2",
                    });
    lab.routes("c", {
                        "10.4.0.0/24 ospf 20 10.0.0.18",
                        "10.8.0.0/16 static 0 10.0.0.5",
                    });
    lab.routes("d", {"10.4.0.0/24 direct 0 10.4.0.1"});
    // x's default route points back at b. Because x is not checked, this does not make a loop.
    lab.routes("x", {"0.0.0.0/0 bgp 0 203.0.113.2"});
    return lab;
}

} // namespace forwarding::test
