// The run: rounds until no table changes.
//
// Each round every protocol offers candidate routes computed from the
// configuration and from the tables the previous round left (static next
// hops, BGP next hops and networks, redistribution all look at them); each
// router's new table holds, per prefix, the candidate of the lowest
// administrative distance. The first round starts from empty tables, so
// the tables grow from the connected routes outwards, and the run ends at
// the first round that changes no table: the least set of routes that
// supports itself. A configuration that keeps changing (BGP can oscillate)
// ends after Options::max_rounds with the prefixes still changing reported.
#include "rounds.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "fingerprint.hpp"
#include "name_list.hpp"

namespace routesim {

namespace {

// The prefixes whose route differs between two tables of a router.
std::vector<Prefix> differing_prefixes(const RouteMap& before, const RouteMap& after) {
    std::vector<Prefix> differ;
    auto was = before.begin(), is = after.begin();
    while (was != before.end() || is != after.end()) {
        if (is == after.end() || (was != before.end() && was->prefix < is->prefix)) {
            differ.push_back((was++)->prefix);
        } else if (was == before.end() || is->prefix < was->prefix) {
            differ.push_back((is++)->prefix);
        } else {
            if (!(*was == *is)) differ.push_back(was->prefix);
            ++was, ++is;
        }
    }
    return differ;
}

// The prefixes whose route changed at a router in a round. A table that
// held no route before (every router's in the first round) changed in all
// its prefixes: they are read from the table, not copied (at 10,000
// routers the copies were 160 MB of the run's peak).
struct ChangedPrefixes {
    bool whole_table = false;
    std::vector<Prefix> listed;

    bool any() const { return whole_table || !listed.empty(); }
};

// Each router's new table from the round's candidates, replacing the one
// the round started from router by router, so that the tables of a network
// are held once, not twice; per router the prefixes whose route changed.
std::vector<ChangedPrefixes> replace_tables(std::span<RoutingProtocol* const> protocols, RoundOutput& output,
                                            std::vector<RoutingTable>& tables) {
    std::vector<ChangedPrefixes> changed(tables.size());
    for (size_t r = 0; r < tables.size(); ++r) {
        std::vector<Route> candidates = std::exchange(output.candidates[r], {});
        for (const RoutingProtocol* protocol : protocols)
            protocol->add_candidates(static_cast<int>(r), candidates);
        RoutingTable next(std::move(candidates));
        if (tables[r].size() == 0)
            changed[r].whole_table = next.size() != 0;
        else
            changed[r].listed = differing_prefixes(tables[r].routes(), next.routes());
        tables[r] = std::move(next);
    }
    return changed;
}

// Prefixes whose route changed in a round, with the routers where.
std::vector<UnsettledPrefix> unsettled_prefixes(const Network& network,
                                                const std::vector<RoutingTable>& tables,
                                                const std::vector<ChangedPrefixes>& changed) {
    std::map<Prefix, std::vector<std::string>> routers;
    for (size_t r = 0; r < changed.size(); ++r) {
        const std::string& name = network.routers[r].name;
        if (changed[r].whole_table)
            for (const Route& route : tables[r].routes()) routers[route.prefix].push_back(name);
        for (const Prefix& prefix : changed[r].listed) routers[prefix].push_back(name);
    }
    std::vector<UnsettledPrefix> unsettled;
    for (auto& [prefix, names] : routers) unsettled.push_back({prefix, std::move(names)});
    return unsettled;
}

// The fingerprint of every router's table.
uint64_t fingerprint(const std::vector<RoutingTable>& tables) {
    uint64_t h = 0;
    for (size_t r = 0; r < tables.size(); ++r) {
        h = mix(h, r);
        for (const Route& route : tables[r].routes()) {
            h = mix(h, uint64_t{route.prefix.address} << 8 | static_cast<uint64_t>(route.prefix.length));
            h = mix(h, static_cast<uint64_t>(route.protocol) << 32 | static_cast<uint32_t>(route.distance));
            h = mix(h, static_cast<uint64_t>(static_cast<uint32_t>(route.metric)) << 32 |
                           static_cast<uint32_t>(route.process));
            for (const NextHop& hop : route.next_hops)
                h = mix(mix(h, hop.address), static_cast<uint64_t>(static_cast<int64_t>(hop.time * 1000)));
        }
    }
    return h;
}

// Routers named in a warning of a route that does not settle.
constexpr size_t kRoutersNamed = 10;

} // namespace

Result run_rounds(const Network& network, std::span<RoutingProtocol* const> protocols, const Options& options,
                  const Progress& progress, Warnings configuration_warnings) {
    const size_t routers = network.routers.size();
    const int max_rounds = std::max(1, options.max_rounds);
    Result result;
    result.warnings = std::move(configuration_warnings);

    std::vector<RoutingTable> tables(routers);
    std::vector<char> changed(routers, 1);
    // The rounds whose tables were seen, by fingerprint: a run that comes
    // back to tables it had does not settle, and is stopped there.
    std::unordered_map<uint64_t, int> seen{{fingerprint(tables), 0}};
    int came_back_to = -1;
    RoundOutput last(routers);
    for (int round = 1;; ++round) {
        RoundOutput output(routers);
        const RoundContext context{network, tables, changed, round};
        for (RoutingProtocol* protocol : protocols) protocol->run_round(context, output);
        const std::vector<ChangedPrefixes> changed_prefixes = replace_tables(protocols, output, tables);
        output.candidates = {};
        last = std::move(output);
        result.rounds = round;
        if (progress) progress("Computing routing tables", round, max_rounds);
        bool any_changed = false;
        for (size_t r = 0; r < routers; ++r) {
            changed[r] = changed_prefixes[r].any();
            any_changed = any_changed || changed[r];
        }
        if (!any_changed) break;
        const auto [earlier, first_time] = seen.try_emplace(fingerprint(tables), round);
        if (!first_time || round == max_rounds) {
            if (!first_time) came_back_to = earlier->second;
            result.settled = false;
            result.unsettled = unsettled_prefixes(network, tables, changed_prefixes);
            break;
        }
    }
    if (progress) progress("Routing tables computed", result.rounds, result.rounds);

    result.warnings.insert(result.warnings.end(), last.warnings.begin(), last.warnings.end());
    std::string why = came_back_to < 0
                          ? " did not settle in " + std::to_string(max_rounds) + " rounds"
                          : " does not settle: round " + std::to_string(result.rounds) +
                                " came back to the tables of round " + std::to_string(came_back_to);
    // The tables settled, but a protocol offers one state of routes that
    // change for good.
    if (result.settled && !last.not_settling.empty()) {
        result.settled = false;
        for (const auto& [prefix, routers] : last.not_settling) {
            UnsettledPrefix& unsettled = result.unsettled.emplace_back(UnsettledPrefix{prefix, {}});
            for (int router : routers)
                unsettled.routers.push_back(network.routers[static_cast<size_t>(router)].name);
        }
        why = " does not settle: its best paths go round a cycle for good, one state of it kept";
    }
    for (const UnsettledPrefix& prefix : result.unsettled)
        result.warnings.push_back(
            {prefix.routers.front(), "the route to " + to_string(prefix.prefix) + why +
                                         "; it still changed at " +
                                         xeq::text::name_list(prefix.routers, kRoutersNamed)});
    result.summary = std::move(last.summary);
    for (Protocol protocol : {Protocol::Direct, Protocol::Static, Protocol::Ospf, Protocol::Bgp})
        result.summary[protocol].routes_installed = 0;
    for (size_t r = 0; r < routers; ++r) {
        for (const Route& route : tables[r].routes()) ++result.summary[route.protocol].routes_installed;
        result.routers.push_back({network.routers[r].node, network.routers[r].name, std::move(tables[r])});
    }
    return result;
}

} // namespace routesim
