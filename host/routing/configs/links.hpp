// Which interfaces share a cable. Configurations do not say, so the
// importer joins interfaces of different routers in one subnet, unless a
// topology file (one line a link: "router interface router interface",
// more pairs for a LAN) says how the named interfaces are wired.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reader.hpp"
#include "router_config.hpp"

namespace routeconfigs {

struct InterfaceRef {
    size_t router = 0; // index in the routers given
    std::string interface;
    auto operator<=>(const InterfaceRef&) const = default;
};

// A layer-2 segment: two ends are a link, more a LAN behind a switch.
struct Segment {
    std::vector<InterfaceRef> ends;
    std::optional<Prefix> subnet; // the subnet shared, when inferred
};

struct TopologyLink {
    LineAt at;
    std::vector<std::pair<std::string, std::string>> ends; // router, interface
};

struct Topology {
    std::vector<TopologyLink> links;
    std::vector<UnreadableLine> unreadable;
};

// The lines of a topology file; "#" starts a comment.
Topology read_topology(const ConfigFile& file);

// The segments of the routers: the topology's first, in its line order
// (a router named by its host name or by the name of its node), then those
// inferred for the interfaces it does not name, by subnet. An end naming
// no router or interface is reported in unreadable and left out.
std::vector<Segment> find_segments(const std::vector<RouterConfig>& routers,
                                   const std::vector<std::string>& names, const Topology& topology,
                                   std::vector<UnreadableLine>& unreadable);

// The address of the one other router on the interface's segment, where
// the segment joins exactly two interfaces.
std::optional<Address> peer_address(const std::vector<Segment>& segments,
                                    const std::vector<RouterConfig>& routers, const InterfaceRef& interface);

} // namespace routeconfigs
