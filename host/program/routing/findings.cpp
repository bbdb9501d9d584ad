/*
 * Turns the faults that forwarding::find_forwarding_faults reports into findings, each under its
 * fault's prefix, and formats findings as the lines check prints. finding_of makes a loop an Error
 * and a black hole a Warning, naming routers by their index into the network. loop_count relies on
 * that split and counts errors as loops. The overload taking a model rebuilds the network from the
 * model and pairs it with the run's tables before taking the same path.
 */
#include "findings.hpp"

#include <algorithm>

#include "loops.hpp"
#include "name_list.hpp"
#include "utf8.hpp"

namespace xeqhost {
namespace {

// Routers named in a finding: a black hole in a large network may be fed
// by hundreds.
constexpr size_t kRoutersNamed = 10;

std::string router_list(const routesim::Network& network, const std::vector<int>& routers) {
    std::vector<std::string> names;
    for (int router : routers) names.push_back(network.routers[static_cast<size_t>(router)].name);
    // name_list is given kRoutersNamed as its limit on how many names it writes out.
    return xeq::text::name_list(names, kRoutersNamed);
}

Finding finding_of(const routesim::Network& network, const forwarding::ForwardingFault& fault) {
    const std::string prefix = routesim::to_string(fault.prefix);
    if (fault.kind == forwarding::ForwardingFault::Kind::Loop)
        return {Severity::Error, prefix, "forwarding loop through " + router_list(network, fault.routers)};
    std::string text = "black hole at " + router_list(network, fault.routers) + ", which has no route" +
                       (fault.unresolved ? " to its next hop " + routesim::dotted(*fault.unresolved) : "");
    if (!fault.from.empty()) text += " (sent there by " + router_list(network, fault.from) + ")";
    return {Severity::Warning, prefix, text};
}

} // namespace

std::string finding_line(const Finding& finding) {
    return std::string(finding.severity == Severity::Error ? "error" : "warning") + ": " +
           printable(finding.object) + ": " + printable(finding.text);
}

std::vector<Finding> forwarding_findings(const forwarding::Forwarding& tables) {
    std::vector<Finding> findings;
    for (const forwarding::ForwardingFault& fault : forwarding::find_forwarding_faults(tables))
        findings.push_back(finding_of(tables.network(), fault));
    return findings;
}

// Counts only the Error findings, which finding_of gives to loops alone.
int loop_count(const std::vector<Finding>& forwarding) {
    return static_cast<int>(std::count_if(forwarding.begin(), forwarding.end(),
                                          [](const Finding& f) { return f.severity == Severity::Error; }));
}

std::vector<Finding> forwarding_findings(XeqT_Model_Handle model, const routesim::Result& run) {
    routesim::Warnings ignored; // the run has reported the model's faults
    const routesim::Network network = routesim::read_network(model, {}, ignored);
    // The run's routers are the model's, in the same order.
    std::vector<const routesim::RoutingTable*> tables(network.routers.size(), nullptr);
    // A table is taken only where the run's router at that index is the same node; any other
    // position, or one beyond the run's routers, stays null.
    for (size_t i = 0; i < tables.size() && i < run.routers.size(); ++i)
        if (run.routers[i].node == network.routers[i].node) tables[i] = &run.routers[i].table;
    return forwarding_findings(forwarding::Forwarding(network, std::move(tables)));
}

} // namespace xeqhost
