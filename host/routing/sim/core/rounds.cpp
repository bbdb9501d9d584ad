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
#include <set>

namespace routesim {

namespace {

std::vector<RoutingTable> select_routes(RoundOutput& output) {
    std::vector<RoutingTable> tables(output.candidates.size());
    for (size_t r = 0; r < tables.size(); ++r)
        for (Route& route : output.candidates[r]) tables[r].offer(std::move(route));
    return tables;
}

// Prefixes whose route differs between two rounds, with the routers where.
std::vector<UnsettledPrefix> changes(const Network& network, const std::vector<RoutingTable>& before,
                                     const std::vector<RoutingTable>& after) {
    std::map<Prefix, std::vector<std::string>> changed;
    for (size_t r = 0; r < after.size(); ++r) {
        std::set<Prefix> prefixes;
        for (const auto& [prefix, route] : before[r].routes()) prefixes.insert(prefix);
        for (const auto& [prefix, route] : after[r].routes()) prefixes.insert(prefix);
        for (const Prefix& prefix : prefixes) {
            const Route* old_route = before[r].find(prefix);
            const Route* new_route = after[r].find(prefix);
            if (!old_route || !new_route || !(*old_route == *new_route))
                changed[prefix].push_back(network.routers[r].name);
        }
    }
    std::vector<UnsettledPrefix> unsettled;
    for (auto& [prefix, routers] : changed) unsettled.push_back({prefix, std::move(routers)});
    return unsettled;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

Result run_rounds(const Network& network, std::span<RoutingProtocol* const> protocols, const Options& options,
                  const Progress& progress, Warnings configuration_warnings) {
    const size_t routers = network.routers.size();
    const int max_rounds = std::max(1, options.max_rounds);
    Result result;
    result.warnings = std::move(configuration_warnings);

    std::vector<RoutingTable> tables(routers);
    RoundOutput last(routers);
    for (int round = 1;; ++round) {
        RoundOutput output(routers);
        const RoundContext context{network, tables, round};
        for (RoutingProtocol* protocol : protocols) protocol->run_round(context, output);
        std::vector<RoutingTable> next = select_routes(output);
        output.candidates = {};
        last = std::move(output);
        result.rounds = round;
        if (progress) progress("Computing routing tables", round, max_rounds);
        if (next == tables) break;
        if (round == max_rounds) {
            result.settled = false;
            result.unsettled = changes(network, tables, next);
            tables = std::move(next);
            break;
        }
        tables = std::move(next);
    }
    if (progress) progress("Routing tables computed", result.rounds, result.rounds);

    result.warnings.insert(result.warnings.end(), last.warnings.begin(), last.warnings.end());
    for (const UnsettledPrefix& prefix : result.unsettled)
        result.warnings.push_back(
            {prefix.routers.front(), "the route to " + to_string(prefix.prefix) + " did not settle in " +
                                         std::to_string(max_rounds) + " rounds; it still changed at " +
                                         joined(prefix.routers)});
    result.summary = std::move(last.summary);
    for (Protocol protocol : {Protocol::Direct, Protocol::Static, Protocol::Ospf, Protocol::Bgp})
        result.summary[protocol].routes_installed = 0;
    for (size_t r = 0; r < routers; ++r) {
        for (const auto& [prefix, route] : tables[r].routes())
            ++result.summary[route.protocol].routes_installed;
        result.routers.push_back({network.routers[r].node, network.routers[r].name, std::move(tables[r])});
    }
    return result;
}

} // namespace routesim
