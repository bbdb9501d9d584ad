// What the BGP speakers of a network hold from round to round: per router
// the paths it holds for each prefix and its best path, and what they share
// (the sessions, the pools of AS paths and cluster lists, the prefixes).
// The parts of BGP work on it: origination.cpp puts a router's own paths
// in, propagation.cpp selects best paths and carries them over sessions.
#pragma once

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "../core/inline_vector.hpp"
#include "attributes.hpp"
#include "best_path.hpp"
#include "config.hpp"
#include "next_hop.hpp"
#include "sessions.hpp"

namespace routesim {

// A best path or none, in the path's own 8 bytes: std::optional would make
// a rib 40 bytes instead of 32, and a network of 10,000 routers holds 15
// million ribs.
class BestPath {
public:
    BestPath() = default;
    BestPath(const std::optional<BgpPath>& path) : path_(path.value_or(BgpPath{kNone, 0})) {}

    explicit operator bool() const { return path_.from != kNone; }
    const BgpPath& operator*() const { return path_; }
    const BgpPath* operator->() const { return &path_; }
    bool operator==(const std::optional<BgpPath>& other) const {
        return other ? *this && path_ == *other : !*this;
    }

private:
    static constexpr int kNone = std::numeric_limits<int>::min(); // no source is
    BgpPath path_{kNone, 0};
};

// A router's paths for one prefix: what it holds (ascending `from`, one per
// source; most routers hold one or two) and the best usable one.
struct Rib {
    InlineVector<BgpPath, 2> paths;
    BestPath best;
};
static_assert(sizeof(Rib) == 32);

struct Speaker {
    std::vector<Rib> ribs; // by prefix id
    // Prefix ids whose best path is to be selected again, a prefix once
    // for each change of its paths: a mark of its own per prefix and router
    // is a load from a table too large for the cache on every path
    // delivered, and the selection sorts them anyway.
    std::vector<uint32_t> dirty;
    std::vector<uint32_t> originated; // prefix ids with a local path
    NextHopResolver next_hops;        // this round's
    // Prefixes whose best path went round a cycle for good: kept as they
    // are, not selected again, until the router's other routes change.
    std::set<uint32_t> frozen;
    uint64_t other_routes_print = 0; // the fingerprint of its routes but BGP's

    // Puts path in for prefix (replacing the one from the same source) and
    // marks the prefix when that changes anything; prefixes is how many
    // prefix ids there are.
    void set_path(uint32_t prefix, const BgpPath& path, uint32_t prefixes);
    void remove_path(uint32_t prefix, int from);
    // The prefix's best path is to be selected again (not while frozen).
    void mark(uint32_t prefix);
};

struct BgpSpeakers {
    BgpSpeakers(const Network& network, const std::vector<BgpConfig>& configs)
        : network(network), configs(configs), sessions(network, configs), speakers(network.routers.size()) {}

    const Network& network;
    const std::vector<BgpConfig>& configs; // per router
    AttributePool attributes;
    ListPool as_paths;
    ListPool cluster_lists;
    ListPool communities;
    PrefixIds prefixes;
    BgpSessions sessions;
    std::vector<Speaker> speakers; // per router
    // The fingerprint of every router's best paths (core/fingerprint.hpp),
    // kept as they change: exchanges that come back to where they were
    // change for good.
    uint64_t best_paths_print = 0;

    Speaker& speaker(int router) { return speakers[static_cast<size_t>(router)]; }
    // The router ID BGP uses: "BGP Parameters" [0]."Router ID", else the router's.
    Address router_id(int router) const {
        return configs[static_cast<size_t>(router)].policy.router_id.value_or(
            network.routers[static_cast<size_t>(router)].router_id);
    }
    // Sets router's best path for prefix, keeping best_paths_print.
    void set_best(int router, uint32_t prefix, std::optional<BgpPath> best);
};

} // namespace routesim
