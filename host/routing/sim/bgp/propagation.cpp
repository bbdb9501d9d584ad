#include "propagation.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "route_policy.hpp"

namespace routesim {

namespace {

// The paths of a rib as the best-path order sees them, the usable ones.
class Decision {
public:
    // The best usable path of router for prefix, or none.
    std::optional<BgpPath> best_path(BgpSpeakers& bgp, const RoundContext& context, int router,
                                     uint32_t prefix);

private:
    std::vector<BestPathCandidate> candidates_;
    std::vector<const BgpPath*> paths_; // of each candidate
    BestPathSelector selector_;
};

// The IGP cost to the next hop of a path router learned; none when the
// next hop does not resolve and the path cannot be used.
std::optional<int> next_hop_cost(BgpSpeakers& bgp, const RoundContext& context, int r, uint32_t prefix,
                                 const PathAttributes& attributes) {
    return bgp.speaker(r).next_hops.igp_cost(bgp.network, r, context.tables[static_cast<size_t>(r)],
                                             attributes.next_hop, bgp.prefixes[prefix]);
}

std::optional<BgpPath> Decision::best_path(BgpSpeakers& bgp, const RoundContext& context, int r,
                                           uint32_t prefix) {
    const Rib& rib = bgp.speaker(r).ribs[prefix];
    // A path alone is the best when it can be used: nothing to compare.
    if (rib.paths.size() == 1) {
        const BgpPath& path = rib.paths[0];
        if (!path.local() && !next_hop_cost(bgp, context, r, prefix, bgp.attributes[path.attributes]))
            return std::nullopt;
        return path;
    }
    candidates_.clear();
    paths_.clear();
    for (const BgpPath& path : rib.paths) {
        const PathAttributes& attributes = bgp.attributes[path.attributes];
        std::optional<int> cost;
        if (!path.local() && !(cost = next_hop_cost(bgp, context, r, prefix, attributes))) continue;
        BestPathCandidate& candidate = candidates_.emplace_back();
        candidate.weight = attributes.weight;
        candidate.local_preference = attributes.local_preference;
        candidate.locally_originated = path.local();
        candidate.as_path_length = bgp.as_paths.size(attributes.as_path);
        candidate.origin = attributes.origin;
        candidate.med = attributes.med;
        candidate.neighbor_as = bgp.as_paths.front(attributes.as_path);
        candidate.cluster_list_length = bgp.cluster_lists.size(attributes.cluster_list);
        candidate.from = path.from;
        if (!path.local()) {
            const SessionEnd& end = bgp.sessions.ends(r)[static_cast<size_t>(path.from)];
            candidate.igp_cost = *cost;
            candidate.router_id =
                attributes.originator != 0 ? attributes.originator : bgp.router_id(end.peer);
            candidate.neighbor_address = end.peer_address;
            candidate.external = end.external;
        }
        paths_.push_back(&path);
    }
    const BestPathCandidate* best = selector_.select(candidates_);
    if (best == nullptr) return std::nullopt;
    return *paths_[static_cast<size_t>(best - candidates_.data())];
}

// A path (held, from where the router has it) as router sends it over end,
// before the route map out: external sessions prepend the AS, set the next
// hop to the sending address unless it lies in the subnet shared with the
// peer, and keep the MED of the router's own paths only (a route map out
// may still set one); internal ones keep the next hop unless Next Hop Self
// is set; reflecting sets the originator and adds the cluster ID.
PathAttributes sent(BgpSpeakers& bgp, int r, const SessionEnd& end, int from, const PathAttributes& held,
                    bool reflected) {
    const bool local = from < 0;
    PathAttributes attributes = held;
    const bool self = local || end.next_hop_self;
    if (end.external) {
        attributes.as_path = bgp.as_paths.prepend(
            attributes.as_path, static_cast<uint32_t>(bgp.configs[static_cast<size_t>(r)].as));
        if (self || !end.shared.contains(attributes.next_hop)) attributes.next_hop = end.own_address;
        // To another AS a router sends a MED only with the routes it
        // originates; every other route goes without (0 at the receiver).
        if (!local) attributes.med = 0;
        attributes.originator = 0;
        attributes.cluster_list = 0;
        attributes.local_preference = kDefaultLocalPreference;
    } else {
        if (self) attributes.next_hop = end.own_address;
        if (reflected) {
            if (attributes.originator == 0) {
                const SessionEnd& sender = bgp.sessions.ends(r)[static_cast<size_t>(from)];
                attributes.originator = bgp.router_id(sender.peer);
            }
            attributes.cluster_list = bgp.cluster_lists.prepend(attributes.cluster_list, bgp.router_id(r));
        }
    }
    attributes.sessions = held.sessions + 1;
    return attributes;
}

// What router sends over end for prefix of the path held from where, if
// its policy lets it go (route_policy.hpp).
std::optional<PathAttributes> exported(BgpSpeakers& bgp, int r, const SessionEnd& end, uint32_t prefix,
                                       int from, const PathAttributes& held, bool reflected) {
    if (!may_export(bgp, r, end, prefix, held)) return std::nullopt;
    PathAttributes attributes = sent(bgp, r, end, from, held, reflected);
    if (!apply_export_map(bgp, r, end, prefix, held, attributes)) return std::nullopt;
    return attributes;
}

// What router sends over end for prefix, if anything: an external AS
// node's route-file route for that peer, else its best path where the
// propagation rules let it go.
std::optional<PathAttributes> outgoing(BgpSpeakers& bgp, int r, int e, uint32_t prefix) {
    const Speaker& speaker = bgp.speaker(r);
    const SessionEnd& end = bgp.sessions.ends(r)[static_cast<size_t>(e)];
    if (auto at = end.announced.find(prefix); at != end.announced.end())
        return exported(bgp, r, end, prefix, kFromNetworks, at->second, false);
    if (speaker.ribs.size() <= prefix || !speaker.ribs[prefix].best) return std::nullopt;
    const BgpPath& best = *speaker.ribs[prefix].best;
    if (best.from == e) return std::nullopt; // never back to the sender
    bool reflected = false;
    if (!best.local()) {
        const SessionEnd& from = bgp.sessions.ends(r)[static_cast<size_t>(best.from)];
        if (!from.external && !end.external) {
            // Internal to internal: only a route reflector passes it on,
            // from a client to everyone, from a non-client to its clients.
            if (!from.client && !end.client) return std::nullopt;
            reflected = true;
        }
    }
    return exported(bgp, r, end, prefix, best.from, bgp.attributes[best.attributes], reflected);
}

// A path as router takes it in over end: dropped when its AS path holds the
// router's AS or, over an internal session, when the router originated it
// or reflected it already; the local preference set per neighbour (over
// external sessions, else the router's default).
std::optional<PathAttributes> received(const BgpSpeakers& bgp, int r, const SessionEnd& end,
                                       PathAttributes attributes) {
    if (bgp.as_paths.contains(attributes.as_path,
                              static_cast<uint32_t>(bgp.configs[static_cast<size_t>(r)].as)))
        return std::nullopt;
    if (end.external) {
        attributes.local_preference = end.local_preference.value_or(
            bgp.configs[static_cast<size_t>(r)].policy.default_local_preference);
        return attributes;
    }
    if ((attributes.originator != 0 && attributes.originator == bgp.router_id(r)) ||
        bgp.cluster_lists.contains(attributes.cluster_list, bgp.router_id(r)))
        return std::nullopt;
    if (end.local_preference) attributes.local_preference = *end.local_preference;
    return attributes;
}

// Delivers what is sent over end for prefix (none: a withdrawal) to the
// peer, which takes it in or drops it. Sending reads best paths alone
// and delivering changes held paths alone, so each update is delivered as
// it is made: an exchange where every session opens carries every table
// over every session, too much to hold at once.
void deliver(BgpSpeakers& bgp, const SessionEnd& end, uint32_t prefix,
             std::optional<PathAttributes> attributes) {
    const SessionEnd& receiving = bgp.sessions.ends(end.peer)[static_cast<size_t>(end.peer_end)];
    if (attributes) attributes = received(bgp, end.peer, receiving, *attributes);
    if (attributes) attributes = imported(bgp, end.peer, receiving, prefix, *attributes);
    Speaker& receiver = bgp.speaker(end.peer);
    if (attributes)
        receiver.set_path(prefix, {end.peer_end, bgp.attributes.intern(*attributes)}, bgp.prefixes.size());
    else
        receiver.remove_path(prefix, end.peer_end);
}

// Freezes what changed from changes[since] on: those best paths change for
// good under these tables, and stay as they are.
void freeze(BgpSpeakers& bgp, const std::vector<uint64_t>& changes, size_t since) {
    for (size_t i = since; i < changes.size(); ++i) {
        Speaker& speaker = bgp.speaker(static_cast<int>(changes[i] >> 32));
        const uint32_t prefix = static_cast<uint32_t>(changes[i]);
        speaker.frozen.insert(prefix);
        std::erase(speaker.dirty, prefix);
    }
}

} // namespace

void exchange(BgpSpeakers& bgp, const RoundContext& context, const std::vector<EndIndex>& opened) {
    // A path crosses each router once at most: exchanges beyond that are
    // paths changing for good (or a network too large to settle here).
    const size_t limit = std::min<size_t>(2 * bgp.network.routers.size() + 16, 1024);
    Decision decision;
    // The best paths after each exchange, with those before it, and when:
    // met again, the exchanges have come back to where they were, and what
    // changed since then changes for good.
    std::map<std::pair<uint64_t, uint64_t>, size_t> seen;
    std::vector<uint64_t> changes;          // router << 32 | prefix, as they came
    std::vector<size_t> exchange_starts{0}; // in changes
    for (size_t n = 0; n < limit; ++n) {
        const uint64_t before = bgp.best_paths_print;
        std::vector<std::pair<int, uint32_t>> changed;
        for (size_t r = 0; r < bgp.speakers.size(); ++r) {
            Speaker& speaker = bgp.speakers[r];
            std::sort(speaker.dirty.begin(), speaker.dirty.end());
            speaker.dirty.erase(std::unique(speaker.dirty.begin(), speaker.dirty.end()), speaker.dirty.end());
            for (uint32_t prefix : speaker.dirty) {
                if (speaker.ribs.size() <= prefix) speaker.ribs.resize(bgp.prefixes.size());
                std::optional<BgpPath> best = decision.best_path(bgp, context, static_cast<int>(r), prefix);
                if (best == speaker.ribs[prefix].best) continue;
                bgp.set_best(static_cast<int>(r), prefix, std::move(best));
                changed.emplace_back(static_cast<int>(r), prefix);
                changes.push_back(uint64_t{r} << 32 | prefix);
            }
            speaker.dirty.clear();
        }
        exchange_starts.push_back(changes.size());
        // Whether a default route goes out rests on the paths held before
        // this exchange delivers anything; it is delivered last.
        std::vector<std::pair<const SessionEnd*, std::optional<PathAttributes>>> defaults;
        for (const DefaultRouteChange& change : default_route_changes(bgp)) {
            const SessionEnd& end = bgp.sessions.ends(change.router)[static_cast<size_t>(change.end)];
            std::optional<PathAttributes> attributes;
            if (change.attributes)
                attributes = sent(bgp, change.router, end, kFromNetworks, *change.attributes, false);
            defaults.emplace_back(&end, attributes);
        }
        // A router's changes go out session by session, so that one peer
        // takes them in one after another: its paths and the prefixes it is
        // to select again stay in the cache.
        for (auto run = changed.begin(); run != changed.end();) {
            const int r = run->first;
            const auto run_end = std::find_if(
                run, changed.end(), [&](const std::pair<int, uint32_t>& c) { return c.first != r; });
            const std::vector<SessionEnd>& ends = bgp.sessions.ends(r);
            for (size_t e = 0; e < ends.size(); ++e) {
                if (!ends[e].up) continue;
                for (auto at = run; at != run_end; ++at)
                    if (sends_best_path(bgp, ends[e], at->second))
                        deliver(bgp, ends[e], at->second, outgoing(bgp, r, static_cast<int>(e), at->second));
            }
            run = run_end;
        }
        if (n == 0)
            for (const auto& [r, e] : opened) {
                const SessionEnd& end = bgp.sessions.ends(r)[static_cast<size_t>(e)];
                for (uint32_t prefix = 0; prefix < bgp.prefixes.size(); ++prefix)
                    if (std::optional<PathAttributes> attributes = outgoing(bgp, r, e, prefix))
                        deliver(bgp, end, prefix, attributes);
            }
        for (const auto& [end, attributes] : defaults)
            deliver(bgp, *end, bgp.prefixes.id(kDefaultPrefix), attributes);
        const auto [first, new_state] = seen.try_emplace({before, bgp.best_paths_print}, n);
        if (!new_state) {
            freeze(bgp, changes, exchange_starts[first->second + 1]);
            seen.clear();
        }
        if (std::all_of(bgp.speakers.begin(), bgp.speakers.end(),
                        [](const Speaker& speaker) { return speaker.dirty.empty(); }))
            return;
    }
    // The bound came first: what changed in the last exchange is taken to
    // change for good.
    freeze(bgp, changes, exchange_starts[exchange_starts.size() - 2]);
}

} // namespace routesim
