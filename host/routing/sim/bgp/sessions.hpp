// BGP sessions: which neighbour rows pair into sessions (both ends name
// each other: an address of the other and its AS), what the configuration
// alone keeps down, and which sessions are up in a round.
//
// Every neighbour row names an address; the router owning it is the peer.
// Rows naming one address twice count as one neighbour, the first row's
// settings winning; several rows of a router naming the same peer pair in
// row order. Each end speaks from the address its peer names. An external
// session runs only between addresses of one subnet both routers are
// attached to (no loopback); a session is up in a round when each end's
// packets reach the other's address hop by hop through the tables
// (core/forwarding.hpp).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../core/protocol.hpp"
#include "attributes.hpp"
#include "config.hpp"

namespace routesim {

// A neighbour row of a router, rows naming one address merged.
struct NeighborEntry {
    const BgpNeighbor* row = nullptr;             // the first row naming the address
    std::vector<const AnnouncedRoute*> announced; // of every row naming it, first per prefix
    int session = -1;
};

// One end of a session, as the router at that end sees it.
struct SessionEnd {
    int peer = -1;            // router
    int peer_end = -1;        // index in the peer's ends
    Address peer_address = 0; // the address this router names
    Address own_address = 0;  // the address it speaks from: the one its peer names
    bool external = false;
    bool client = false; // the peer is this router's route reflector client
    bool next_hop_self = false;
    std::optional<uint32_t> local_preference;
    Prefix shared; // external sessions: the subnet both are attached to
    // An external AS node's route-file routes for this peer, sent instead
    // of its best paths for those prefixes: as read, and by prefix id as
    // originated (origination.cpp).
    std::vector<const AnnouncedRoute*> route_file;
    std::map<uint32_t, PathAttributes> announced;
    NeighborPolicy policy;
    // The default route last sent for "Default Originate", as originated
    // (route_policy.cpp).
    std::optional<PathAttributes> default_sent;
    bool up = false;
};

struct Session {
    int a = -1, a_end = -1; // a: the router whose row was read first
    int b = -1, b_end = -1;
    int a_row = 0;
    std::string fault; // why the configuration alone keeps it down, "" when none
    bool up = false;
    std::string unreachable;      // why the tables keep it down, "" when they do not
    bool through_default = false; // up, but some router on the way forwards by a default route
};

// An end of a session: the router, and the index in its ends.
using EndIndex = std::pair<int, int>;

class BgpSessions {
public:
    // Pairs the rows of configs (per router of network); both outlive it.
    BgpSessions(const Network& network, const std::vector<BgpConfig>& configs);

    std::vector<SessionEnd>& ends(int router) { return ends_[static_cast<size_t>(router)]; }
    const std::vector<SessionEnd>& ends(int router) const { return ends_[static_cast<size_t>(router)]; }
    const std::vector<Session>& sessions() const { return sessions_; }

    // Brings sessions up and down by the previous round's tables; the ends
    // of those that came up and of those that went down.
    struct Changes {
        std::vector<EndIndex> opened;
        std::vector<EndIndex> closed;
    };
    Changes update(const RoundContext& context);

    // The sessions configured and up, counted in the summary; warnings for
    // rows that pair with none, sessions that are down, and sessions that
    // come up only through a default route.
    void report(RoundOutput& output) const;

private:
    void merge_neighbor_rows();
    void pair_sessions();
    std::string unpaired_reason(int router, const NeighborEntry& entry) const;
    void open_session(int a, NeighborEntry& a_entry, int b, NeighborEntry& b_entry);
    SessionEnd make_end(int router, const NeighborEntry& entry, int peer, Address own_address) const;

    // The entries of router that name an address of peer, in row order.
    const std::vector<size_t>& naming(int router, int peer) const;

    const Network& network_;
    const std::vector<BgpConfig>& configs_;
    std::vector<std::vector<NeighborEntry>> entries_; // per router
    // Per router, its entries by the router owning the address they name.
    std::vector<std::unordered_map<int, std::vector<size_t>>> naming_;
    std::unordered_map<Address, int> shut_owners_; // addresses of shut interfaces, the first router with each
    std::vector<std::vector<SessionEnd>> ends_;    // per router
    std::vector<Session> sessions_;
    Warnings configuration_warnings_; // repeated every round: only the last round's are kept
    int entries_unpaired_ = 0;
};

// "BGP Parameters [0].Neighbor Information [row]", quoted.
std::string neighbor_row_name(int row);

} // namespace routesim
