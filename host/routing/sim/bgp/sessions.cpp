/*
 * Builds BGP sessions from each router's neighbour rows. Rows naming the same address are merged,
 * and each entry is paired with an entry of the router owning that address whose AS settings agree
 * both ways; a pair becomes one Session with a SessionEnd on each router. The constructor fills
 * shut_owners_ and the merged entries_ before naming_, which pair_sessions and unpaired_reason
 * read. update re-checks every session against the round's forwarding tables and returns the ends
 * that opened or closed; report turns faults, unreachability and unpaired rows into warnings and
 * summary counts.
 */
#include "sessions.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "../core/forwarding.hpp"

namespace routesim {

namespace {

// The subnet of the active interface (not a loopback) holding address.
std::optional<Prefix> attached_subnet(const Router& router, Address address) {
    // The first non-loopback interface holding the address gives its subnet; an external session
    // needs both ends to give the same one.
    for (const Interface& interface : router.interfaces) {
        if (interface.loopback) continue;
        for (const InterfaceAddress& own : interface.addresses())
            if (own.address == address) return own.subnet();
    }
    return std::nullopt;
}

// Used only to word the fault when an external session's subnets do not match.
bool on_loopback(const Router& router, Address address) {
    for (const Interface& interface : router.interfaces)
        if (interface.loopback)
            for (const InterfaceAddress& own : interface.addresses())
                if (own.address == address) return true;
    return false;
}

} // namespace

std::string neighbor_row_name(int row) {
    // The row's path as it appears in the model, quoted for warnings.
    return "\"BGP Parameters [0].Neighbor Information [" + std::to_string(row) + "]\"";
}

BgpSessions::BgpSessions(const Network& network, const std::vector<BgpConfig>& configs)
    : network_(network), configs_(configs) {
    entries_.resize(network_.routers.size());
    ends_.resize(network_.routers.size());
    for (size_t r = 0; r < network_.routers.size(); ++r)
        for (const Interface& interface : network_.routers[r].interfaces) {
            if (interface.active) continue;
            // try_emplace keeps the first router found for an address. These owners only explain
            // unpaired rows, since a shut address owns no session.
            if (interface.primary) shut_owners_.try_emplace(interface.primary->address, static_cast<int>(r));
            for (const InterfaceAddress& secondary : interface.secondaries)
                shut_owners_.try_emplace(secondary.address, static_cast<int>(r));
        }
    merge_neighbor_rows();
    naming_.resize(network_.routers.size());
    for (size_t r = 0; r < network_.routers.size(); ++r)
        for (size_t e = 0; e < entries_[r].size(); ++e)
            if (const int owner = network_.owner_of(entries_[r][e].row->address); owner >= 0)
                naming_[r][owner].push_back(e);
    pair_sessions();
}

const std::vector<size_t>& BgpSessions::naming(int router, int peer) const {
    // A static empty list lets callers iterate by reference when r names no address of peer.
    static const std::vector<size_t> none;
    const auto& by_owner = naming_[static_cast<size_t>(router)];
    const auto at = by_owner.find(peer);
    return at == by_owner.end() ? none : at->second;
}

void BgpSessions::merge_neighbor_rows() {
    for (size_t r = 0; r < network_.routers.size(); ++r) {
        const Router& router = network_.routers[r];
        // Routers with AS 0 run no BGP and get no entries.
        if (configs_[r].as == 0) continue;
        std::vector<NeighborEntry>& list = entries_[r];
        std::unordered_map<Address, size_t> by_address;
        for (const BgpNeighbor& row : configs_[r].neighbors) {
            const auto [at, first] = by_address.try_emplace(row.address, list.size());
            // The first row of an address becomes the entry, and later rows only add route-file
            // records; entries point into configs_'s rows, which must therefore not move while the
            // sessions exist.
            if (first) list.push_back({&row, {}, -1});
            NeighborEntry* const same = &list[at->second];
            if (!first &&
                (row.remote_as != same->row->remote_as || row.next_hop_self != same->row->next_hop_self ||
                 row.route_reflector_client != same->row->route_reflector_client ||
                 row.local_preference != same->row->local_preference || row.policy != same->row->policy)) {
                configuration_warnings_.push_back(
                    {router.name, "BGP neighbour " + dotted(row.address) + " (" + neighbor_row_name(row.row) +
                                      ") is named by " + neighbor_row_name(same->row->row) +
                                      " too, with other settings; those of " +
                                      neighbor_row_name(same->row->row) + " count"});
            }
            // Only the row that counts is checked, so a duplicate row's ignored preference is not
            // reported; make_end then leaves the end's local preference unset.
            if (row.local_preference && *row.local_preference < 0 && same->row == &row)
                configuration_warnings_.push_back(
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

// A row of router's that pairs with no row of the router it names: why.
std::string BgpSessions::unpaired_reason(int r, const NeighborEntry& entry) const {
    // Checks in the order pair_sessions does: no owner (perhaps a shut interface), the router
    // itself, a peer without BGP, the peer's AS, then the peer's rows naming this router.
    const Address address = entry.row->address;
    const int owner = network_.owner_of(address);
    if (owner < 0) {
        if (const auto shut = shut_owners_.find(address); shut != shut_owners_.end())
            return "it is an address of " + network_.routers[static_cast<size_t>(shut->second)].name +
                   " on a shut interface; no session comes up";
        return "it is an address of no router; no session comes up";
    }
    if (owner == r) return "it is an address of this router itself; no session comes up";
    const Router& peer = network_.routers[static_cast<size_t>(owner)];
    const int peer_as = configs_[static_cast<size_t>(owner)].as;
    const int own_as = configs_[static_cast<size_t>(r)].as;
    const std::string session = "the session with " + peer.name + " does not come up: ";
    if (peer_as == 0) return session + peer.name + " runs no BGP";
    if (peer_as != entry.row->remote_as)
        return session + peer.name + " is in AS " + std::to_string(peer_as) + ", not in AS " +
               std::to_string(entry.row->remote_as) + " as configured";
    const NeighborEntry* naming = nullptr;
    for (size_t e : this->naming(owner, r)) {
        const NeighborEntry& theirs = entries_[static_cast<size_t>(owner)][e];
        // The first naming row is taken, then replaced by any row whose remote AS matches, so a
        // matching row is preferred when one exists.
        if (naming == nullptr || theirs.row->remote_as == own_as) naming = &theirs;
    }
    if (naming == nullptr) return session + peer.name + " names no address of this router as a neighbour";
    if (naming->row->remote_as != own_as)
        return session + peer.name + " names " + dotted(naming->row->address) + " with remote AS " +
               std::to_string(naming->row->remote_as) + ", but this router is in AS " +
               std::to_string(own_as);
    // A matching row exists, so another of this router's entries already paired with it.
    return session + peer.name + " names this router in " + neighbor_row_name(naming->row->row) +
           " already, for its session with " + dotted(naming->row->address);
}

void BgpSessions::pair_sessions() {
    for (size_t r = 0; r < network_.routers.size(); ++r) {
        const Router& router = network_.routers[r];
        for (NeighborEntry& entry : entries_[r]) {
            if (entry.session >= 0) continue;
            const int owner = network_.owner_of(entry.row->address);
            NeighborEntry* match = nullptr;
            if (owner >= 0 && static_cast<size_t>(owner) != r &&
                configs_[static_cast<size_t>(owner)].as == entry.row->remote_as)
                for (size_t e : naming(owner, static_cast<int>(r))) {
                    NeighborEntry& theirs = entries_[static_cast<size_t>(owner)][e];
                    // The peer's first still unpaired entry naming this router with this router's
                    // AS is taken.
                    if (theirs.session < 0 && theirs.row->remote_as == configs_[r].as) {
                        match = &theirs;
                        break;
                    }
                }
            if (match != nullptr) {
                open_session(static_cast<int>(r), entry, owner, *match);
                continue;
            }
            // Each unpaired entry counts on its own, while a pair counts once as a session.
            ++entries_unpaired_;
            configuration_warnings_.push_back(
                {router.name, "BGP neighbour " + dotted(entry.row->address) + " (" +
                                  neighbor_row_name(entry.row->row) +
                                  "): " + unpaired_reason(static_cast<int>(r), entry)});
        }
    }
}

SessionEnd BgpSessions::make_end(int r, const NeighborEntry& entry, int peer, Address own_address) const {
    const Router& router = network_.routers[static_cast<size_t>(r)];
    SessionEnd end;
    end.peer = peer;
    end.peer_address = entry.row->address;
    end.own_address = own_address;
    // An end is external when the row's remote AS differs from the router's own; only internal
    // ends can be reflector clients.
    end.external = entry.row->remote_as != configs_[static_cast<size_t>(r)].as;
    end.client = !end.external && entry.row->route_reflector_client;
    end.next_hop_self = entry.row->next_hop_self;
    // A negative configured preference is left unset here.
    if (entry.row->local_preference && *entry.row->local_preference >= 0)
        end.local_preference = static_cast<uint32_t>(*entry.row->local_preference);
    // The shared subnet is recorded only for external ends, empty when the own address is on no
    // non-loopback interface.
    if (end.external) end.shared = attached_subnet(router, own_address).value_or(Prefix{});
    end.route_file = entry.announced;
    end.policy = entry.row->policy;
    return end;
}

void BgpSessions::open_session(int a, NeighborEntry& a_entry, int b, NeighborEntry& b_entry) {
    const int index = static_cast<int>(sessions_.size());
    a_entry.session = b_entry.session = index;
    const Router& ra = network_.routers[static_cast<size_t>(a)];
    const Router& rb = network_.routers[static_cast<size_t>(b)];
    // Addresses cross: each router speaks from the address the other router's row names.
    const Address a_address = b_entry.row->address; // a speaks from the address b names
    const Address b_address = a_entry.row->address;
    Session session;
    session.a = a;
    session.b = b;
    session.a_row = a_entry.row->row;
    // The end indices are the sizes before the push_backs below, so they become the positions of
    // the new ends.
    session.a_end = static_cast<int>(ends(a).size());
    session.b_end = static_cast<int>(ends(b).size());
    SessionEnd a_end = make_end(a, a_entry, b, a_address);
    SessionEnd b_end = make_end(b, b_entry, a, b_address);
    a_end.peer_end = session.b_end;
    b_end.peer_end = session.a_end;
    if (a_end.external) {
        const std::optional<Prefix> a_subnet = attached_subnet(ra, a_address);
        const std::optional<Prefix> b_subnet = attached_subnet(rb, b_address);
        // A faulty external session is still created, but update never brings it up and report
        // shows the fault.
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
    ends(a).push_back(std::move(a_end));
    ends(b).push_back(std::move(b_end));
    sessions_.push_back(std::move(session));
}

namespace {

// Why packets from router from do not reach address hop by hop, "" when
// they do; through_default set when some router on the way forwards them
// by a default route.
std::string undelivered(const Network& network, const Forwarding& forwarding, int from, Address address,
                        bool& through_default) {
    const ForwardingResult result = forwarding.to_address(from, address);
    // The flag is or-ed in, so a default route in either direction marks the session.
    through_default = through_default || result.through_default;
    const std::string& name = network.routers[static_cast<size_t>(from)].name;
    const std::string& last =
        network.routers[static_cast<size_t>(result.routers.empty() ? from : result.routers.back())].name;
    const std::string packets = "packets from " + name + " to " + dotted(address);
    const std::string way = " (" + routers_text(network, result.routers, false) + ")";
    switch (result.end) {
    case ForwardingEnd::Delivered:
        return "";
    case ForwardingEnd::NoRoute:
        // A path of only the starting router means it had no route itself.
        if (result.routers.size() == 1) return name + " has no route to " + dotted(address);
        return packets + " stop at " + last + ", which has no route to it" + way;
    case ForwardingEnd::Discarded:
        return packets + " are discarded at " + last + way;
    case ForwardingEnd::Loop:
        return packets + " loop: " + routers_text(network, result.routers, true);
    case ForwardingEnd::NotARouter:
        return packets + " go from " + last + " to " + dotted(result.next_hop) + ", an address of no router" +
               way;
    }
    // Reached only for an end value outside the switch's cases.
    return "";
}

} // namespace

BgpSessions::Changes BgpSessions::update(const RoundContext& context) {
    Changes changes;
    // Forwarding is built from this round's tables, so reachability follows the routes of the
    // round.
    const Forwarding forwarding(network_, context.tables);
    for (Session& session : sessions_) {
        const SessionEnd& a_end = ends(session.a)[static_cast<size_t>(session.a_end)];
        session.unreachable.clear();
        session.through_default = false;
        // A faulty session is never probed and stays down.
        if (session.fault.empty()) {
            const std::string there =
                undelivered(network_, forwarding, session.a, a_end.peer_address, session.through_default);
            const std::string back =
                undelivered(network_, forwarding, session.b, a_end.own_address, session.through_default);
            // The two directions are joined with "; " only when both failed.
            session.unreachable = there + (there.empty() || back.empty() ? "" : "; ") + back;
        }
        const bool up = session.fault.empty() && session.unreachable.empty();
        // The reasons and through_default are refreshed every call, but ends are flagged and
        // reported only when the state flips, so an unchanged session shows up in neither list.
        if (up == session.up) continue;
        session.up = up;
        for (auto [router, end] : {EndIndex{session.a, session.a_end}, EndIndex{session.b, session.b_end}}) {
            ends(router)[static_cast<size_t>(end)].up = up;
            (up ? changes.opened : changes.closed).emplace_back(router, end);
        }
    }
    return changes;
}

void BgpSessions::report(RoundOutput& output) const {
    // Every call copies the configuration warnings into the output again.
    output.warnings.insert(output.warnings.end(), configuration_warnings_.begin(),
                           configuration_warnings_.end());
    ProtocolSummary& summary = output.summary[Protocol::Bgp];
    // Paired sessions plus unpaired entries, so a pair counts as one configured session.
    summary.sessions_configured = static_cast<int>(sessions_.size()) + entries_unpaired_;
    for (const Session& session : sessions_) {
        const Router& a = network_.routers[static_cast<size_t>(session.a)];
        const Router& b = network_.routers[static_cast<size_t>(session.b)];
        const SessionEnd& end = ends(session.a)[static_cast<size_t>(session.a_end)];
        // Each session is reported at router a with a's row, whichever end's reachability failed.
        const std::string neighbour = "BGP neighbour " + dotted(end.peer_address) + " (" +
                                      neighbor_row_name(session.a_row) + "): the session with " + b.name;
        if (session.up) {
            ++summary.sessions_up;
            if (session.through_default)
                output.warn(a, neighbour + " comes up only through a default route on the way");
            continue;
        }
        output.warn(a, neighbour + " does not come up: " +
                           (session.fault.empty() ? session.unreachable : session.fault));
    }
}

} // namespace routesim
