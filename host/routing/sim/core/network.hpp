// The routers of a model as every protocol sees them, read once before a
// run: each router (external AS nodes included) with its interfaces and
// router ID, and the layer-2 segments its interfaces sit on. Each protocol
// reads its own configuration (RoutingProtocol::read_router). Every
// attribute, its default and the rules of reading are described in
// host/MODEL_FORMAT.md ("Routing configuration").
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "policy.hpp"
#include "prefix.hpp"
#include "warnings.hpp"
#include "xeqed.h"

namespace routesim {

class RoutingProtocol;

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

struct Router {
    XeqT_Obj_Handle node = 0;
    std::string name; // hierarchical name, as written to the export file
    bool external_as = false;
    Address router_id = 0;
    std::vector<Interface> interfaces; // physical, then loopbacks, in row order
    routepolicy::Policy policy;        // "Routing Policy": every protocol applies it

    // The interface called name, or -1.
    int interface_index(const std::string& name) const;
    // True when address is one of the router's own active addresses.
    bool owns(Address address) const;
};

// The links on the node's physical interfaces, in row order (0 for none).
std::vector<XeqT_Obj_Handle> interface_links(XeqT_Obj_Handle node);

// Whether the node passes frames on at layer 2 only: neither a router nor
// a host (a switch, a hub).
bool bridges(XeqT_Obj_Handle node);

// The layer-2 segments of a model: links joined through nodes that bridge.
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
    std::unordered_map<Address, int> owners_;
};

// Reads the routers of model, and each protocol's configuration of each
// router in turn. Configuration that cannot be honoured (a malformed
// address, an unknown OSPF interface, an unreadable route file) is left out
// with a warning naming the object.
Network read_network(XeqT_Model_Handle model, std::span<RoutingProtocol* const> protocols,
                     Warnings& warnings);

} // namespace routesim
