// The routing configuration of a model, read once before a run: every
// router (external AS nodes included) with its interfaces, static routes,
// OSPF and BGP configuration, and the layer-2 segments its interfaces sit
// on. Every attribute, its default and the rules of reading are described
// in host/MODEL_FORMAT.md ("Routing configuration").
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "prefix.hpp"
#include "warnings.hpp"
#include "xeqed.h"

namespace routesim {

// One address of an interface: the address and its subnet.
struct InterfaceAddress {
    Address address = 0;
    int length = 32;
    Prefix subnet() const { return Prefix::of(address, length); }
};

struct Interface {
    std::string name;
    bool loopback = false;
    bool active = true; // "Status" other than "Shutdown"
    std::optional<InterfaceAddress> primary;
    std::vector<InterfaceAddress> secondaries;
    // The layer-2 segment the interface's link belongs to, -1 when it has
    // no link (loopbacks never have one). Interfaces of one segment reach
    // each other at layer 2: one link, or links through switches and hubs.
    int segment = -1;

    // The primary address first, then the secondaries; none when shut.
    std::vector<InterfaceAddress> addresses() const;
};

struct StaticRoute {
    int row = 0; // in "Static Routing Table", for warnings
    Prefix prefix;
    bool discard = false; // "Null0"
    Address next_hop = 0;
    int distance = 1;
};

enum class RedistributedProtocol { Connected, Static, Bgp, Ospf };

struct OspfInterface {
    std::string name;
    int interface = -1; // index in Router::interfaces; -1 when the router has no such interface
    uint32_t area = 0;
    int cost = 10;
    bool passive = false;
};

struct OspfRedistribution {
    RedistributedProtocol protocol = RedistributedProtocol::Static;
    int metric = 20;
    int metric_type = 2;
};

struct OspfConfig {
    bool enabled = false; // the router has "OSPF Parameters"
    int process = 1;
    std::vector<OspfInterface> interfaces;
    // One per protocol at most (the last row counts), in the order
    // Connected, Static, Bgp.
    std::vector<OspfRedistribution> redistribution;
    bool default_originate = false;
};

enum class Origin { Igp = 0, Egp = 1, Incomplete = 2 };

// A route an external AS node announces from a route file.
struct AnnouncedRoute {
    Prefix prefix;
    std::vector<int> as_path; // as announced: the node's own AS, then the record's path
    Origin origin = Origin::Igp;
    uint32_t med = 0;
};

struct BgpNeighbor {
    int row = 0; // in "Neighbor Information", for warnings
    Address address = 0;
    int remote_as = 0;
    bool next_hop_self = false;
    bool route_reflector_client = false;
    std::optional<int> local_preference;   // none: 100
    std::string route_file;                // "" when none
    std::vector<AnnouncedRoute> announced; // from the route file, in file order
};

struct BgpRedistribution {
    bool connected = false;
    bool static_routes = false;
    bool ospf = false;
    std::optional<int> ospf_process; // none: the router's OSPF process, whatever its tag
};

struct BgpConfig {
    int as = 0; // 0: the router runs no BGP
    std::vector<BgpNeighbor> neighbors;
    std::vector<Prefix> networks;
    BgpRedistribution redistribution;
};

struct Router {
    XeqT_Obj_Handle node = 0;
    std::string name; // hierarchical name, as written to the export file
    bool external_as = false;
    Address router_id = 0;
    std::vector<Interface> interfaces; // physical, then loopbacks, in row order
    std::vector<StaticRoute> static_routes;
    OspfConfig ospf;
    BgpConfig bgp;

    // The interface called name, or -1.
    int interface_index(const std::string& name) const;
    // True when address is one of the router's own active addresses.
    bool owns(Address address) const;
};

// The layer-2 segments of a model: links joined through nodes that are
// neither routers nor hosts (switches, hubs) form one segment.
class Segments {
public:
    explicit Segments(XeqT_Model_Handle model);
    // The segment of the link, or -1 for none.
    int of(XeqT_Obj_Handle link);
    int count() const { return static_cast<int>(number_.size()); }

private:
    int find(int i);
    void unite(int a, int b);

    std::vector<int> parent_;
    std::unordered_map<XeqT_Obj_Handle, int> index_;
    std::unordered_map<int, int> number_;
};

// Where route files are looked for, in order.
struct RouteFileSearch {
    std::vector<std::string> directories;
};

struct Network {
    std::vector<Router> routers; // model order
    int segment_count = 0;

    // The router (index) owning address on an active interface, or -1.
    int owner_of(Address address) const;
    // Indexes the routers' addresses for owner_of; called once the routers
    // are filled in. An address two routers claim goes to the first, with
    // a warning.
    void index_addresses(Warnings& warnings);

private:
    std::map<Address, int> owners_;
};

// Reads the routing configuration of model. Configuration that cannot be
// honoured (a malformed address, an unknown OSPF interface, an unreadable
// route file) is left out with a warning naming the object.
Network read_network(XeqT_Model_Handle model, const RouteFileSearch& search, Warnings& warnings);

// The directories a model's route files are looked for in: the model
// directories ("mod_dirs"), then the model's own directory.
RouteFileSearch default_route_file_search(XeqT_Model_Handle model);

} // namespace routesim
