// One router as its configuration describes it, whatever the dialect it
// was written in: what the importer reads from FRR and IOS configurations
// and writes into a model (host/MODEL_FORMAT.md, "Routing configuration").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "policy.hpp"

namespace routeconfigs {

using routepolicy::Address;
using routepolicy::Prefix;

enum class Dialect { Frr, Ios };
const char* dialect_name(Dialect dialect); // "FRR", "IOS"

// Why a line was left out: one of a fixed set.
namespace skip {
inline constexpr char kUnsupported[] = "unsupported command";
inline constexpr char kOtherFamily[] = "another address family";
inline constexpr char kOtherVrf[] = "another VRF";
inline constexpr char kNotSimulated[] = "protocol not simulated";
inline constexpr char kComment[] = "comment";
inline constexpr char kUnresolved[] = "not resolvable in the model";
inline constexpr char kInactive[] = "neighbour not active for IPv4 unicast";
inline constexpr char kFeatureNotSimulated[] = "protocol feature not simulated";
// The model's integers are 32-bit and signed: a 4-byte AS above that
// cannot be written, and the simulation reads ASes as such integers.
inline constexpr char kLargeAs[] = "AS number above 2147483647";
} // namespace skip

// The largest AS number the model holds (its integers' largest).
inline constexpr int64_t kModelAsMax = 2147483647;

// Where a line is: the file and its number, from 1. The file's name is
// shared by the lines that keep it: a router's static routes, neighbours
// and skipped lines are many.
struct LineAt {
    std::shared_ptr<const std::string> file;
    size_t line = 0;
};

struct SkippedLine {
    LineAt at;
    const char* reason = nullptr; // one of skip::
};

// A line of a command the reader knows whose words it cannot read.
struct UnreadableLine {
    LineAt at;
    std::string text;
    std::string why;
};

struct AddressConfig {
    Address address = 0;
    int length = 32;
    Prefix subnet() const { return Prefix::of(address, length); }
};

struct InterfaceConfig {
    std::string name;
    bool loopback = false;
    bool shutdown = false;
    std::string description;
    std::vector<AddressConfig> addresses; // the primary first
    // OSPF set on the interface itself.
    std::optional<uint32_t> ospf_area;
    std::optional<int> ospf_cost;
    bool ospf_passive = false;
};

struct StaticRouteConfig {
    LineAt at;
    Prefix prefix;
    std::optional<Address> next_hop;
    std::string interface; // a next hop by interface, resolved through the links
    bool discard = false;  // Null0, blackhole, reject
    int distance = 1;
};

struct OspfNetwork {
    Prefix prefix;
    uint32_t area = 0;
};

// "area A stub [no-summary]", "area A nssa [no-summary]".
enum class OspfAreaType { Stub, TotallyStubby, Nssa, TotallyNssa };

struct OspfArea {
    uint32_t area = 0;
    OspfAreaType type = OspfAreaType::Stub;
};

// "Directly Connected", "Static" or "BGP": the model's names.
struct Redistribution {
    std::string protocol;
    std::optional<int64_t> metric;
    std::optional<int> metric_type; // OSPF only
    std::string route_map;
    std::optional<int> ospf_process; // into BGP from OSPF
};

struct OspfConfig {
    bool enabled = false;
    int process = 1;
    std::optional<Address> router_id;
    std::vector<OspfNetwork> networks;
    std::vector<OspfArea> areas; // those of another type than normal, one each
    bool passive_default = false;
    std::vector<std::string> passive;     // passive-interface NAME
    std::vector<std::string> not_passive; // no passive-interface NAME
    std::vector<Redistribution> redistribution;
    bool default_originate = false;
    bool default_always = false;
    std::optional<int64_t> default_metric;
    std::optional<int> default_metric_type;
    std::string default_route_map;
};

// What a neighbour statement or a peer group sets; unset fields of a
// neighbour come from its peer group.
struct NeighborSettings {
    enum class RemoteKind { Number, Internal, External };
    std::optional<RemoteKind> remote_kind;
    int64_t remote_as = 0;
    std::string update_source;
    std::optional<bool> next_hop_self, route_reflector_client, default_originate, activated;
    std::optional<bool> shutdown; // "neighbor X shutdown": the session administratively down
    std::string default_originate_route_map;
    std::string route_map_in, route_map_out, prefix_list_in, prefix_list_out;
    std::string filter_list_in, filter_list_out; // AS-path access lists
    std::optional<int64_t> weight;
    std::string description;

    // Each field this one leaves unset, taken from group.
    void inherit(const NeighborSettings& group);
};

struct BgpNeighbor {
    LineAt at; // the first line naming it
    Address address = 0;
    std::string peer_group;
    NeighborSettings settings;
};

struct PeerGroup {
    std::string name;
    NeighborSettings settings;
};

struct BgpNetwork {
    Prefix prefix;
    std::string route_map;
};

struct BgpConfig {
    int64_t as = 0; // 0: no BGP
    std::optional<Address> router_id;
    std::optional<int64_t> default_local_preference;
    bool ebgp_requires_policy = false;
    // Networks announced only while the routing table holds them (both
    // dialects, unless FRR is told "no bgp network import-check").
    bool network_import_check = true;
    bool default_ipv4_unicast = true;
    std::vector<BgpNeighbor> neighbors;
    std::vector<PeerGroup> peer_groups;
    std::vector<BgpNetwork> networks;
    std::vector<Redistribution> redistribution;
};

struct RouterConfig {
    std::string hostname; // "" when the configuration names none
    Dialect dialect = Dialect::Frr;
    std::vector<std::string> files;
    std::optional<Address> router_id; // the router's own ("router-id" outside a protocol)
    std::vector<InterfaceConfig> interfaces;
    std::vector<StaticRouteConfig> static_routes;
    OspfConfig ospf;
    BgpConfig bgp;
    routepolicy::Policy policy;

    size_t lines_read = 0;
    std::vector<SkippedLine> skipped;
    std::vector<UnreadableLine> unreadable;

    InterfaceConfig* interface(std::string_view name);
    const InterfaceConfig* interface(std::string_view name) const;
};

} // namespace routeconfigs
