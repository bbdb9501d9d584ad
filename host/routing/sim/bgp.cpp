// BGP-4 as the routers of a model run it.
//
// Sessions. Every neighbour row names an address; the router owning it is
// the peer. A session pairs a row of each end: each names an address of
// the other and the other's AS (rows naming one address twice count as
// one neighbour, the first row's settings winning; several rows of a
// router naming the same peer pair in row order). Each end speaks from the
// address its peer names. An external session runs only between addresses
// of one subnet both routers are attached to (no loopback); a session is
// up in a round when each end reaches the other's address through its
// table.
//
// Propagation. Every router keeps, per prefix, the paths its peers sent it
// (filtered on receipt: its own AS in the AS path, its router ID as
// originator or in the cluster list) and its locally originated paths
// (networks whose exact prefix its table holds from a protocol other than
// BGP; routes redistributed from its table). It selects one best path
// among the usable ones and sends it to every peer it may: routes learned
// over internal sessions go to no internal peer except through a route
// reflector (from a client to every internal peer, from a non-client to
// the clients; never back to the sender, cluster ID = router ID, the
// originator ID set on first reflection). External AS nodes send each
// peer the routes of that row's route file instead of their own best path
// for those prefixes.
//
// Exchanges are synchronous: every router selects from what it held at the
// end of the previous exchange, then all send. A round runs exchanges until
// nothing changes; the tables of the previous round are fixed meanwhile.
//
// Insert times: the convergence model's BGP time for the number of
// sessions the path crossed from the router that originated it (1 for a
// path from a neighbour; for a route-file route, from the external AS node).
#include "bgp.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "convergence.hpp"

namespace routesim {

namespace {

// Lists of numbers (AS paths, cluster lists), each kept once and named by
// an index that paths carry; 0 is the empty list.
class ListPool {
public:
    ListPool() { intern({}); }

    uint32_t intern(std::vector<uint32_t> list) {
        auto [at, added] = ids_.try_emplace(std::move(list), static_cast<uint32_t>(lists_.size()));
        if (added) lists_.push_back(&at->first);
        return at->second;
    }
    uint32_t prepend(uint32_t id, uint32_t value) {
        const uint64_t key = uint64_t{id} << 32 | value;
        auto at = prepended_.find(key);
        if (at != prepended_.end()) return at->second;
        std::vector<uint32_t> list{value};
        list.insert(list.end(), lists_[id]->begin(), lists_[id]->end());
        const uint32_t result = intern(std::move(list));
        prepended_.emplace(key, result);
        return result;
    }
    const std::vector<uint32_t>& operator[](uint32_t id) const { return *lists_[id]; }
    bool contains(uint32_t id, uint32_t value) const {
        const std::vector<uint32_t>& list = *lists_[id];
        return std::find(list.begin(), list.end(), value) != list.end();
    }

private:
    std::map<std::vector<uint32_t>, uint32_t> ids_; // nodes never move: lists_ points into them
    std::vector<const std::vector<uint32_t>*> lists_;
    std::unordered_map<uint64_t, uint32_t> prepended_;
};

// The attributes a path carries from router to router.
struct Attributes {
    uint32_t as_path = 0;      // ListPool id
    uint32_t cluster_list = 0; // ListPool id
    Address next_hop = 0;      // 0 on a path the router originates: itself
    Address originator = 0;    // 0: none
    uint32_t med = 0;
    uint32_t local_preference = 100;
    int sessions = 0; // crossed since the router that originated it
    Origin origin = Origin::Igp;
    bool med_from_other_as = false; // received over an external session: not passed to a third AS

    bool operator==(const Attributes&) const = default;
};

constexpr uint32_t kDefaultLocalPreference = 100;

// Where a path came from: an index in the router's session ends, or one of
// these for paths the router originates.
constexpr int kFromNetworks = -2;
constexpr int kFromRedistribution = -1;

struct Path {
    int from = kFromNetworks;
    Attributes attributes;

    bool local() const { return from < 0; }
    bool operator==(const Path&) const = default;
};

// A router's paths for one prefix: what it holds (ascending `from`, one per
// source) and the best usable one.
struct Rib {
    std::vector<Path> paths;
    std::optional<Path> best;
};

// A neighbour row of a router, rows naming one address merged.
struct NeighborEntry {
    const BgpNeighbor* row = nullptr;             // the first row naming the address
    std::vector<const AnnouncedRoute*> announced; // of every row naming it, first per prefix
    int session = -1;
};

// One end of a session, as the router at that end sees it.
struct End {
    int peer = -1;            // router
    int peer_end = -1;        // index in the peer's ends
    Address peer_address = 0; // the address this router names
    Address own_address = 0;  // the address it speaks from: the one its peer names
    bool external = false;
    bool client = false; // the peer is this router's route reflector client
    bool next_hop_self = false;
    std::optional<uint32_t> local_preference;
    Prefix shared;                            // external sessions: the subnet both are attached to
    std::map<uint32_t, Attributes> announced; // route-file routes by prefix id, as originated
    bool up = false;
};

struct Session {
    int a = -1, a_end = -1; // a: the router whose row was read first
    int b = -1, b_end = -1;
    int a_row = 0;
    std::string fault; // why the configuration alone keeps it down, "" when none
    bool up = false;
};

// How a next hop resolves through a router's table: the longest match
// (none for an address of the router itself) and the IGP cost to it.
struct Resolution {
    const Route* route = nullptr;
    int cost = 0; // the metric of the IGP route reaching the next hop
};

struct Speaker {
    std::vector<End> ends;
    std::vector<Rib> ribs;                            // by prefix id
    std::vector<uint32_t> dirty;                      // prefix ids whose best path is to be selected again
    std::vector<char> marked;                         // by prefix id: in dirty
    std::vector<uint32_t> originated;                 // prefix ids with a local path
    std::unordered_map<Address, Resolution> resolved; // next hops, this round
};

// A usable path with what the best-path order looks at besides its
// attributes.
struct Ranked {
    const Path* path;
    int cost;
    Address sender; // router ID of the sender; of the originator for a reflected path
    Address neighbor;
    bool external;
    size_t as_path_length;
    size_t cluster_list_length;
    uint32_t neighbor_as; // first AS of the AS path, 0 when empty
};

// A path sent over a session, or its withdrawal, applied once every router
// has selected.
struct Update {
    int router;
    int end; // the receiver's end
    uint32_t prefix;
    std::optional<Attributes> attributes;
};

std::string row_name(int row) {
    return "\"BGP Parameters [0].Neighbor Information [" + std::to_string(row) + "]\"";
}

// The subnet of the active interface (not a loopback) holding address.
std::optional<Prefix> attached_subnet(const Router& router, Address address) {
    for (const Interface& interface : router.interfaces) {
        if (interface.loopback) continue;
        for (const InterfaceAddress& own : interface.addresses())
            if (own.address == address) return own.subnet();
    }
    return std::nullopt;
}

bool on_loopback(const Router& router, Address address) {
    for (const Interface& interface : router.interfaces)
        if (interface.loopback)
            for (const InterfaceAddress& own : interface.addresses())
                if (own.address == address) return true;
    return false;
}

// The router with address on a shut interface, or -1.
int shut_owner(const Network& network, Address address) {
    for (size_t r = 0; r < network.routers.size(); ++r)
        for (const Interface& interface : network.routers[r].interfaces) {
            if (interface.active) continue;
            if (interface.primary && interface.primary->address == address) return static_cast<int>(r);
            for (const InterfaceAddress& secondary : interface.secondaries)
                if (secondary.address == address) return static_cast<int>(r);
        }
    return -1;
}

} // namespace

struct BgpProcess::State {
    explicit State(const Network& network);

    // Configuration.
    void merge_neighbor_rows();
    void pair_sessions();
    std::string unpaired_reason(int router, const NeighborEntry& entry) const;
    void open_session(int a, NeighborEntry& a_entry, int b, NeighborEntry& b_entry);
    End make_end(int router, const NeighborEntry& entry, int peer, Address own_address) const;
    uint32_t prefix_id(const Prefix& prefix);

    // A round.
    void update_sessions(const RoundContext& context, std::vector<std::pair<int, int>>& opened);
    void originate(const RoundContext& context);
    void set_path(int router, uint32_t prefix, Path path);
    void remove_path(int router, uint32_t prefix, int from);
    void mark(int router, uint32_t prefix);
    bool exchange(const RoundContext& context, const std::vector<std::pair<int, int>>& opened);
    std::optional<Path> select(const RoundContext& context, int router, uint32_t prefix);
    // The IGP cost to next_hop when it resolves through router's table
    // (the longest match, BGP routes and the default included, never a
    // route for the path's own prefix); none when it does not.
    std::optional<int> resolve(const RoundContext& context, int router, Address next_hop,
                               const Prefix& prefix);
    std::optional<Attributes> outgoing(int router, int end, uint32_t prefix);
    Attributes sent(int router, const End& end, const Path& path, bool reflected);
    std::optional<Attributes> received(int router, const End& end, Attributes attributes) const;
    void offer(RoundOutput& output) const;
    void report(const RoundContext& context, RoundOutput& output) const;

    const Network& network;
    ListPool as_paths;
    ListPool cluster_lists;
    std::map<Prefix, uint32_t> prefix_ids;
    std::vector<Prefix> prefixes;
    std::vector<std::vector<NeighborEntry>> entries; // per router
    std::vector<Speaker> speakers;                   // per router
    std::vector<Session> sessions;
    std::vector<Ranked> group_bests; // select's, kept from call to call
    Warnings configuration_warnings; // repeated every round: only the last round's are kept
    int entries_unpaired = 0;
    bool one_exchange_per_round = false;
};

BgpProcess::State::State(const Network& net) : network(net) {
    entries.resize(network.routers.size());
    speakers.resize(network.routers.size());
    merge_neighbor_rows();
    pair_sessions();
}

void BgpProcess::State::merge_neighbor_rows() {
    for (size_t r = 0; r < network.routers.size(); ++r) {
        const Router& router = network.routers[r];
        if (router.bgp.as == 0) continue;
        std::vector<NeighborEntry>& list = entries[r];
        for (const BgpNeighbor& row : router.bgp.neighbors) {
            auto same = std::find_if(list.begin(), list.end(),
                                     [&](const NeighborEntry& e) { return e.row->address == row.address; });
            if (same == list.end()) {
                list.push_back({&row, {}, -1});
                same = list.end() - 1;
            } else if (row.remote_as != same->row->remote_as ||
                       row.next_hop_self != same->row->next_hop_self ||
                       row.route_reflector_client != same->row->route_reflector_client ||
                       row.local_preference != same->row->local_preference) {
                configuration_warnings.push_back({router.name, "BGP neighbour " + dotted(row.address) + " (" +
                                                                   row_name(row.row) + ") is named by " +
                                                                   row_name(same->row->row) +
                                                                   " too, with other settings; those of " +
                                                                   row_name(same->row->row) + " count"});
            }
            if (row.local_preference && *row.local_preference < 0 && same->row == &row)
                configuration_warnings.push_back(
                    {router.name, "\"BGP Parameters [0].Neighbor Information [" + std::to_string(row.row) +
                                      "].Local Preference\" is " + std::to_string(*row.local_preference) +
                                      ", below 0; 100 is used"});
            if (row.announced.empty()) continue;
            // A route file holds each network once; across rows the first
            // row's record of a network wins too.
            std::set<Prefix> held;
            for (const AnnouncedRoute* route : same->announced) held.insert(route->prefix);
            for (const AnnouncedRoute& route : row.announced)
                if (held.insert(route.prefix).second) same->announced.push_back(&route);
        }
    }
}

uint32_t BgpProcess::State::prefix_id(const Prefix& prefix) {
    auto [at, added] = prefix_ids.try_emplace(prefix, static_cast<uint32_t>(prefixes.size()));
    if (added) prefixes.push_back(prefix);
    return at->second;
}

// A row of router's that pairs with no row of the router it names: why.
std::string BgpProcess::State::unpaired_reason(int r, const NeighborEntry& entry) const {
    const Router& router = network.routers[static_cast<size_t>(r)];
    const Address address = entry.row->address;
    const int owner = network.owner_of(address);
    if (owner < 0) {
        const int shut = shut_owner(network, address);
        if (shut >= 0)
            return "it is an address of " + network.routers[static_cast<size_t>(shut)].name +
                   " on a shut interface; no session comes up";
        return "it is an address of no router; no session comes up";
    }
    if (owner == r) return "it is an address of this router itself; no session comes up";
    const Router& peer = network.routers[static_cast<size_t>(owner)];
    const std::string session = "the session with " + peer.name + " does not come up: ";
    if (peer.bgp.as == 0) return session + peer.name + " runs no BGP";
    if (peer.bgp.as != entry.row->remote_as)
        return session + peer.name + " is in AS " + std::to_string(peer.bgp.as) + ", not in AS " +
               std::to_string(entry.row->remote_as) + " as configured";
    const NeighborEntry* naming = nullptr;
    for (const NeighborEntry& theirs : entries[static_cast<size_t>(owner)])
        if (router.owns(theirs.row->address) && (naming == nullptr || theirs.row->remote_as == router.bgp.as))
            naming = &theirs;
    if (naming == nullptr) return session + peer.name + " names no address of this router as a neighbour";
    if (naming->row->remote_as != router.bgp.as)
        return session + peer.name + " names " + dotted(naming->row->address) + " with remote AS " +
               std::to_string(naming->row->remote_as) + ", but this router is in AS " +
               std::to_string(router.bgp.as);
    return session + peer.name + " names this router in " + row_name(naming->row->row) +
           " already, for its session with " + dotted(naming->row->address);
}

void BgpProcess::State::pair_sessions() {
    for (size_t r = 0; r < network.routers.size(); ++r) {
        const Router& router = network.routers[r];
        for (NeighborEntry& entry : entries[r]) {
            if (entry.session >= 0) continue;
            const int owner = network.owner_of(entry.row->address);
            NeighborEntry* match = nullptr;
            if (owner >= 0 && static_cast<size_t>(owner) != r &&
                network.routers[static_cast<size_t>(owner)].bgp.as == entry.row->remote_as)
                for (NeighborEntry& theirs : entries[static_cast<size_t>(owner)])
                    if (theirs.session < 0 && router.owns(theirs.row->address) &&
                        theirs.row->remote_as == router.bgp.as) {
                        match = &theirs;
                        break;
                    }
            if (match != nullptr) {
                open_session(static_cast<int>(r), entry, owner, *match);
                continue;
            }
            ++entries_unpaired;
            configuration_warnings.push_back({router.name, "BGP neighbour " + dotted(entry.row->address) +
                                                               " (" + row_name(entry.row->row) + "): " +
                                                               unpaired_reason(static_cast<int>(r), entry)});
        }
    }
}

End BgpProcess::State::make_end(int r, const NeighborEntry& entry, int peer, Address own_address) const {
    const Router& router = network.routers[static_cast<size_t>(r)];
    End end;
    end.peer = peer;
    end.peer_address = entry.row->address;
    end.own_address = own_address;
    end.external = entry.row->remote_as != router.bgp.as;
    end.client = !end.external && entry.row->route_reflector_client;
    end.next_hop_self = entry.row->next_hop_self;
    if (entry.row->local_preference && *entry.row->local_preference >= 0)
        end.local_preference = static_cast<uint32_t>(*entry.row->local_preference);
    if (end.external) end.shared = attached_subnet(router, own_address).value_or(Prefix{});
    return end;
}

void BgpProcess::State::open_session(int a, NeighborEntry& a_entry, int b, NeighborEntry& b_entry) {
    const int index = static_cast<int>(sessions.size());
    a_entry.session = b_entry.session = index;
    const Router& ra = network.routers[static_cast<size_t>(a)];
    const Router& rb = network.routers[static_cast<size_t>(b)];
    const Address a_address = b_entry.row->address; // a speaks from the address b names
    const Address b_address = a_entry.row->address;
    Session session;
    session.a = a;
    session.b = b;
    session.a_row = a_entry.row->row;
    session.a_end = static_cast<int>(speakers[static_cast<size_t>(a)].ends.size());
    session.b_end = static_cast<int>(speakers[static_cast<size_t>(b)].ends.size());
    End a_end = make_end(a, a_entry, b, a_address);
    End b_end = make_end(b, b_entry, a, b_address);
    a_end.peer_end = session.b_end;
    b_end.peer_end = session.a_end;
    if (a_end.external) {
        const std::optional<Prefix> a_subnet = attached_subnet(ra, a_address);
        const std::optional<Prefix> b_subnet = attached_subnet(rb, b_address);
        if (!a_subnet || !b_subnet || *a_subnet != *b_subnet) {
            std::string why;
            if (on_loopback(ra, a_address) || on_loopback(rb, b_address))
                why = "a loopback address never qualifies";
            else
                why = dotted(a_address) + " and " + dotted(b_address) + " are not in one subnet";
            session.fault =
                "an external session runs only between two addresses of one subnet both routers are "
                "attached to; " +
                why;
        }
    }
    for (auto [end, router, entry] : {std::tuple{&a_end, a, &a_entry}, std::tuple{&b_end, b, &b_entry}}) {
        const Router& owner = network.routers[static_cast<size_t>(router)];
        for (const AnnouncedRoute* route : entry->announced) {
            Attributes attributes;
            std::vector<uint32_t> path(route->as_path.begin(), route->as_path.end());
            // The file's path starts with the node's own AS, which sending adds.
            if (!path.empty() && path.front() == static_cast<uint32_t>(owner.bgp.as))
                path.erase(path.begin());
            attributes.as_path = as_paths.intern(std::move(path));
            attributes.origin = route->origin;
            attributes.med = route->med;
            end->announced.emplace(prefix_id(route->prefix), attributes);
        }
    }
    speakers[static_cast<size_t>(a)].ends.push_back(std::move(a_end));
    speakers[static_cast<size_t>(b)].ends.push_back(std::move(b_end));
    sessions.push_back(std::move(session));
}

void BgpProcess::State::mark(int router, uint32_t prefix) {
    Speaker& speaker = speakers[static_cast<size_t>(router)];
    if (speaker.marked.size() <= prefix) speaker.marked.resize(prefixes.size(), 0);
    if (speaker.marked[prefix]) return;
    speaker.marked[prefix] = 1;
    speaker.dirty.push_back(prefix);
}

void BgpProcess::State::set_path(int router, uint32_t prefix, Path path) {
    Speaker& speaker = speakers[static_cast<size_t>(router)];
    if (speaker.ribs.size() <= prefix) speaker.ribs.resize(prefixes.size());
    std::vector<Path>& paths = speaker.ribs[prefix].paths;
    auto at = std::lower_bound(paths.begin(), paths.end(), path.from,
                               [](const Path& held, int from) { return held.from < from; });
    if (at != paths.end() && at->from == path.from) {
        if (*at == path) return;
        *at = path;
    } else {
        paths.insert(at, path);
    }
    mark(router, prefix);
}

void BgpProcess::State::remove_path(int router, uint32_t prefix, int from) {
    Speaker& speaker = speakers[static_cast<size_t>(router)];
    if (speaker.ribs.size() <= prefix) return;
    std::vector<Path>& paths = speaker.ribs[prefix].paths;
    auto at = std::find_if(paths.begin(), paths.end(), [&](const Path& held) { return held.from == from; });
    if (at == paths.end()) return;
    paths.erase(at);
    mark(router, prefix);
}

// Brings sessions up and down by the previous round's tables. A session
// that goes down takes the paths learned over it with it; ends of sessions
// that came up are returned, to be sent every best path.
void BgpProcess::State::update_sessions(const RoundContext& context,
                                        std::vector<std::pair<int, int>>& opened) {
    for (Session& session : sessions) {
        const End& a_end = speakers[static_cast<size_t>(session.a)].ends[static_cast<size_t>(session.a_end)];
        const bool up =
            session.fault.empty() &&
            context.tables[static_cast<size_t>(session.a)].longest_match(a_end.peer_address) != nullptr &&
            context.tables[static_cast<size_t>(session.b)].longest_match(a_end.own_address) != nullptr;
        if (up == session.up) continue;
        session.up = up;
        for (auto [router, end] :
             {std::pair{session.a, session.a_end}, std::pair{session.b, session.b_end}}) {
            Speaker& speaker = speakers[static_cast<size_t>(router)];
            speaker.ends[static_cast<size_t>(end)].up = up;
            if (up)
                opened.emplace_back(router, end);
            else
                for (uint32_t prefix = 0; prefix < speaker.ribs.size(); ++prefix)
                    remove_path(router, prefix, end);
        }
    }
}

// The paths each router originates from its table: networks whose exact
// prefix it holds from another protocol (origin IGP, MED 0), and the
// routes of the protocols it redistributes (origin incomplete, MED the
// route's metric), the default route included.
void BgpProcess::State::originate(const RoundContext& context) {
    for (size_t r = 0; r < network.routers.size(); ++r) {
        const Router& router = network.routers[r];
        if (router.bgp.as == 0) continue;
        const RoutingTable& table = context.tables[r];
        std::map<uint32_t, std::vector<Path>> wanted;
        for (const Prefix& prefix : router.bgp.networks) {
            const Route* route = table.find(prefix);
            if (route != nullptr && route->protocol != Protocol::Bgp)
                wanted[prefix_id(prefix)].push_back({kFromNetworks, Attributes{}});
        }
        const BgpRedistribution& redistribution = router.bgp.redistribution;
        for (const auto& [prefix, route] : table.routes()) {
            const bool taken =
                (route.protocol == Protocol::Direct && redistribution.connected) ||
                (route.protocol == Protocol::Static && redistribution.static_routes) ||
                (route.protocol == Protocol::Ospf && redistribution.ospf &&
                 (!redistribution.ospf_process || *redistribution.ospf_process == route.process));
            if (!taken) continue;
            Attributes attributes;
            attributes.origin = Origin::Incomplete;
            attributes.med = static_cast<uint32_t>(std::max(route.metric, 0));
            wanted[prefix_id(prefix)].push_back({kFromRedistribution, attributes});
        }
        Speaker& speaker = speakers[r];
        for (uint32_t prefix : speaker.originated)
            for (int from : {kFromNetworks, kFromRedistribution}) {
                auto at = wanted.find(prefix);
                if (at == wanted.end() || std::none_of(at->second.begin(), at->second.end(),
                                                       [&](const Path& path) { return path.from == from; }))
                    remove_path(static_cast<int>(r), prefix, from);
            }
        speaker.originated.clear();
        for (auto& [prefix, paths] : wanted) {
            speaker.originated.push_back(prefix);
            for (Path& path : paths) set_path(static_cast<int>(r), prefix, path);
        }
    }
}

// The cost is the metric of the OSPF route reaching the next hop, followed
// through BGP routes to the route that reaches their own next hop; 0
// through connected and static routes. An address of the router itself
// resolves to nothing.
std::optional<int> BgpProcess::State::resolve(const RoundContext& context, int r, Address next_hop,
                                              const Prefix& prefix) {
    const RoutingTable& table = context.tables[static_cast<size_t>(r)];
    auto resolution = [&](const Route* route) {
        Resolution result{route, 0};
        for (int depth = 0;
             route != nullptr && route->protocol == Protocol::Bgp && depth < 8 && !route->next_hops.empty();
             ++depth)
            route = table.longest_match(route->next_hops.front().address, route->prefix);
        if (route != nullptr && route->protocol == Protocol::Ospf) result.cost = route->metric;
        return result;
    };
    auto [at, added] = speakers[static_cast<size_t>(r)].resolved.try_emplace(next_hop);
    if (added && network.owner_of(next_hop) != r) at->second = resolution(table.longest_match(next_hop));
    Resolution found = at->second;
    if (found.route != nullptr && found.route->prefix == prefix)
        found = resolution(table.longest_match(next_hop, prefix));
    if (found.route == nullptr) return std::nullopt;
    return found.cost;
}

namespace {

// The best-path order; true when a is better than b. Without with_med, the
// MED step is skipped (paths from different neighbouring ASes).
bool better(const Ranked& a, const Ranked& b, bool with_med) {
    const Attributes& x = a.path->attributes;
    const Attributes& y = b.path->attributes;
    if (x.local_preference != y.local_preference) return x.local_preference > y.local_preference;
    if (a.path->local() != b.path->local()) return a.path->local();
    if (a.as_path_length != b.as_path_length) return a.as_path_length < b.as_path_length;
    if (x.origin != y.origin) return x.origin < y.origin;
    if (with_med && x.med != y.med) return x.med < y.med;
    if (a.external != b.external) return a.external;
    if (a.cost != b.cost) return a.cost < b.cost;
    if (a.sender != b.sender) return a.sender < b.sender;
    if (a.cluster_list_length != b.cluster_list_length) return a.cluster_list_length < b.cluster_list_length;
    if (a.neighbor != b.neighbor) return a.neighbor < b.neighbor;
    return a.path->from < b.path->from; // a network over a redistributed route of the same prefix
}

} // namespace

// The best usable path: MEDs are compared among paths from one
// neighbouring AS (or among paths with empty AS paths) only, so each such
// group's best is found first, then the groups' bests are compared without
// MED.
std::optional<Path> BgpProcess::State::select(const RoundContext& context, int r, uint32_t prefix) {
    Speaker& speaker = speakers[static_cast<size_t>(r)];
    const Rib& rib = speaker.ribs[prefix];
    group_bests.clear();
    for (const Path& path : rib.paths) {
        Ranked ranked{&path,
                      0,
                      0,
                      0,
                      false,
                      as_paths[path.attributes.as_path].size(),
                      cluster_lists[path.attributes.cluster_list].size(),
                      0};
        if (!as_paths[path.attributes.as_path].empty())
            ranked.neighbor_as = as_paths[path.attributes.as_path].front();
        if (!path.local()) {
            const End& end = speaker.ends[static_cast<size_t>(path.from)];
            const std::optional<int> cost = resolve(context, r, path.attributes.next_hop, prefixes[prefix]);
            if (!cost) continue;
            ranked.cost = *cost;
            ranked.sender = path.attributes.originator != 0
                                ? path.attributes.originator
                                : network.routers[static_cast<size_t>(end.peer)].router_id;
            ranked.neighbor = end.peer_address;
            ranked.external = end.external;
        }
        auto group = std::find_if(group_bests.begin(), group_bests.end(),
                                  [&](const Ranked& held) { return held.neighbor_as == ranked.neighbor_as; });
        if (group == group_bests.end())
            group_bests.push_back(ranked);
        else if (better(ranked, *group, true))
            *group = ranked;
    }
    if (group_bests.empty()) return std::nullopt;
    const Ranked* best = &group_bests.front();
    for (const Ranked& ranked : group_bests)
        if (better(ranked, *best, false)) best = &ranked;
    return *best->path;
}

// A path as router sends it over end: external sessions prepend the AS,
// set the next hop to the sending address unless it lies in the subnet
// shared with the peer, and drop a MED received from another AS; internal
// ones keep the next hop unless Next Hop Self is set; reflecting sets the
// originator and adds the cluster ID.
Attributes BgpProcess::State::sent(int r, const End& end, const Path& path, bool reflected) {
    const Router& router = network.routers[static_cast<size_t>(r)];
    Attributes attributes = path.attributes;
    const bool self = path.local() || end.next_hop_self;
    if (end.external) {
        attributes.as_path = as_paths.prepend(attributes.as_path, static_cast<uint32_t>(router.bgp.as));
        if (self || !end.shared.contains(attributes.next_hop)) attributes.next_hop = end.own_address;
        if (attributes.med_from_other_as) attributes.med = 0;
        attributes.originator = 0;
        attributes.cluster_list = 0;
        attributes.local_preference = kDefaultLocalPreference;
    } else {
        if (self) attributes.next_hop = end.own_address;
        if (reflected) {
            if (attributes.originator == 0) {
                const End& from = speakers[static_cast<size_t>(r)].ends[static_cast<size_t>(path.from)];
                attributes.originator = network.routers[static_cast<size_t>(from.peer)].router_id;
            }
            attributes.cluster_list = cluster_lists.prepend(attributes.cluster_list, router.router_id);
        }
    }
    attributes.sessions = path.attributes.sessions + 1;
    return attributes;
}

// What router sends over end for prefix, if anything: an external AS
// node's route-file route for that peer, else its best path where the
// propagation rules let it go.
std::optional<Attributes> BgpProcess::State::outgoing(int r, int e, uint32_t prefix) {
    const Speaker& speaker = speakers[static_cast<size_t>(r)];
    const End& end = speaker.ends[static_cast<size_t>(e)];
    if (auto at = end.announced.find(prefix); at != end.announced.end())
        return sent(r, end, Path{kFromNetworks, at->second}, false);
    if (speaker.ribs.size() <= prefix || !speaker.ribs[prefix].best) return std::nullopt;
    const Path& best = *speaker.ribs[prefix].best;
    if (best.from == e) return std::nullopt; // never back to the sender
    bool reflected = false;
    if (!best.local()) {
        const End& from = speaker.ends[static_cast<size_t>(best.from)];
        if (!from.external && !end.external) {
            // Internal to internal: only a route reflector passes it on,
            // from a client to everyone, from a non-client to its clients.
            if (!from.client && !end.client) return std::nullopt;
            reflected = true;
        }
    }
    return sent(r, end, best, reflected);
}

// A path as router takes it in over end: dropped when its AS path holds the
// router's AS or, over an internal session, when the router originated it
// or reflected it already; the local preference set per neighbour.
std::optional<Attributes> BgpProcess::State::received(int r, const End& end, Attributes attributes) const {
    const Router& router = network.routers[static_cast<size_t>(r)];
    if (as_paths.contains(attributes.as_path, static_cast<uint32_t>(router.bgp.as))) return std::nullopt;
    if (end.external) {
        attributes.local_preference = end.local_preference.value_or(kDefaultLocalPreference);
        attributes.med_from_other_as = true;
        return attributes;
    }
    if ((attributes.originator != 0 && attributes.originator == router.router_id) ||
        cluster_lists.contains(attributes.cluster_list, router.router_id))
        return std::nullopt;
    if (end.local_preference) attributes.local_preference = *end.local_preference;
    return attributes;
}

// Exchanges until no best path changes; false when the limit came first.
bool BgpProcess::State::exchange(const RoundContext& context,
                                 const std::vector<std::pair<int, int>>& opened) {
    // A path crosses each router once at most; exchanges beyond that are
    // paths changing for good (or a network too large to settle here).
    const size_t limit = one_exchange_per_round ? 1 : std::min<size_t>(2 * network.routers.size() + 16, 1024);
    for (size_t n = 0; n < limit; ++n) {
        std::vector<std::pair<int, uint32_t>> changed;
        for (size_t r = 0; r < speakers.size(); ++r) {
            Speaker& speaker = speakers[r];
            std::sort(speaker.dirty.begin(), speaker.dirty.end());
            for (uint32_t prefix : speaker.dirty) {
                speaker.marked[prefix] = 0;
                if (speaker.ribs.size() <= prefix) speaker.ribs.resize(prefixes.size());
                std::optional<Path> best = select(context, static_cast<int>(r), prefix);
                if (best == speaker.ribs[prefix].best) continue;
                speaker.ribs[prefix].best = std::move(best);
                changed.emplace_back(static_cast<int>(r), prefix);
            }
            speaker.dirty.clear();
        }
        std::vector<Update> updates;
        for (const auto& [r, prefix] : changed) {
            const std::vector<End>& ends = speakers[static_cast<size_t>(r)].ends;
            for (size_t e = 0; e < ends.size(); ++e)
                if (ends[e].up && !ends[e].announced.contains(prefix))
                    updates.push_back(
                        {ends[e].peer, ends[e].peer_end, prefix, outgoing(r, static_cast<int>(e), prefix)});
        }
        if (n == 0)
            for (const auto& [r, e] : opened) {
                const End& end = speakers[static_cast<size_t>(r)].ends[static_cast<size_t>(e)];
                for (uint32_t prefix = 0; prefix < prefixes.size(); ++prefix)
                    if (std::optional<Attributes> attributes = outgoing(r, e, prefix))
                        updates.push_back({end.peer, end.peer_end, prefix, attributes});
            }
        bool settled = true;
        for (Update& update : updates) {
            const End& end =
                speakers[static_cast<size_t>(update.router)].ends[static_cast<size_t>(update.end)];
            if (update.attributes) update.attributes = received(update.router, end, *update.attributes);
            if (update.attributes)
                set_path(update.router, update.prefix, {update.end, *update.attributes});
            else
                remove_path(update.router, update.prefix, update.end);
        }
        for (const Speaker& speaker : speakers) settled = settled && speaker.dirty.empty();
        if (settled) return true;
    }
    return false;
}

// Every router's learned best paths, as its table would take them; paths
// the router originates stay out (the route they come from is there).
void BgpProcess::State::offer(RoundOutput& output) const {
    for (size_t r = 0; r < speakers.size(); ++r) {
        const Speaker& speaker = speakers[r];
        for (uint32_t prefix = 0; prefix < speaker.ribs.size(); ++prefix) {
            const std::optional<Path>& best = speaker.ribs[prefix].best;
            if (!best || best->local()) continue;
            const bool external = speaker.ends[static_cast<size_t>(best->from)].external;
            Route route;
            route.prefix = prefixes[prefix];
            route.protocol = Protocol::Bgp;
            route.process = network.routers[r].bgp.as;
            route.distance = external ? kDistanceExternalBgp : kDistanceInternalBgp;
            route.metric =
                static_cast<int>(std::min<uint32_t>(best->attributes.med, std::numeric_limits<int>::max()));
            route.next_hops.push_back(
                {best->attributes.next_hop, bgp_insert_time(best->attributes.sessions)});
            route.internal_bgp = !external;
            output.offer(static_cast<int>(r), std::move(route));
        }
    }
}

void BgpProcess::State::report(const RoundContext& context, RoundOutput& output) const {
    output.warnings.insert(output.warnings.end(), configuration_warnings.begin(),
                           configuration_warnings.end());
    ProtocolSummary& summary = output.summary[Protocol::Bgp];
    summary.sessions_configured = static_cast<int>(sessions.size()) + entries_unpaired;
    for (const Session& session : sessions) {
        if (session.up) {
            ++summary.sessions_up;
            continue;
        }
        const Router& a = network.routers[static_cast<size_t>(session.a)];
        const Router& b = network.routers[static_cast<size_t>(session.b)];
        const End& end = speakers[static_cast<size_t>(session.a)].ends[static_cast<size_t>(session.a_end)];
        std::string why = session.fault;
        if (why.empty()) {
            if (context.tables[static_cast<size_t>(session.a)].longest_match(end.peer_address) == nullptr)
                why = a.name + " has no route to " + dotted(end.peer_address);
            if (context.tables[static_cast<size_t>(session.b)].longest_match(end.own_address) == nullptr)
                why += (why.empty() ? "" : "; ") + b.name + " has no route to " + dotted(end.own_address);
        }
        output.warn(a, "BGP neighbour " + dotted(end.peer_address) + " (" + row_name(session.a_row) +
                           "): the session with " + b.name + " does not come up: " + why);
    }
}

BgpProcess::BgpProcess(const Network& network) : state_(std::make_unique<State>(network)) {}

BgpProcess::~BgpProcess() = default;

void BgpProcess::run_round(const RoundContext& context, RoundOutput& output) {
    State& state = *state_;
    for (Speaker& speaker : state.speakers) speaker.resolved.clear();
    std::vector<std::pair<int, int>> opened;
    state.update_sessions(context, opened);
    state.originate(context);
    // Every best path is selected again: the new tables may change which
    // next hops resolve and what they cost.
    for (size_t r = 0; r < state.speakers.size(); ++r)
        for (uint32_t prefix = 0; prefix < state.speakers[r].ribs.size(); ++prefix)
            if (!state.speakers[r].ribs[prefix].paths.empty() || state.speakers[r].ribs[prefix].best)
                state.mark(static_cast<int>(r), prefix);
    if (!state.exchange(context, opened)) state.one_exchange_per_round = true;
    state.offer(output);
    state.report(context, output);
}

} // namespace routesim
