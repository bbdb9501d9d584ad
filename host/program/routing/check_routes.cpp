// A routing export file checked against a model, as check --routes and the
// plug-ins' commands that read one report it, and its tables as forwarding
// follows them.
#include <memory>

#include "check.hpp"
#include "export_file.hpp"
#include "loops.hpp"
#include "plugin_loader.hpp"
#include "routing_snapshot.hpp"
#include "utf8.hpp"

namespace xeqhost {
namespace {

// Routers named in a finding: a black hole in a large network may be fed
// by hundreds.
constexpr size_t kRoutersNamed = 10;

std::string router_list(const RoutingSnapshot& snapshot, const std::vector<int>& routers) {
    std::string text;
    for (size_t i = 0; i < routers.size() && i < kRoutersNamed; ++i)
        text += (i == 0 ? "" : ", ") + snapshot.network().routers[static_cast<size_t>(routers[i])].name;
    if (routers.size() > kRoutersNamed)
        text += " and " + std::to_string(routers.size() - kRoutersNamed) + " more";
    return text;
}

Finding finding_of(const RoutingSnapshot& snapshot, const forwarding::ForwardingFault& fault) {
    const std::string prefix = routesim::to_string(fault.prefix);
    if (fault.kind == forwarding::ForwardingFault::Kind::Loop)
        return {Severity::Error, prefix, "forwarding loop through " + router_list(snapshot, fault.routers)};
    std::string text = "black hole at " + router_list(snapshot, fault.routers) + ", which has no route" +
                       (fault.unresolved ? " to its next hop " + routesim::dotted(*fault.unresolved) : "");
    if (!fault.from.empty()) text += " (sent there by " + router_list(snapshot, fault.from) + ")";
    return {Severity::Warning, prefix, text};
}

} // namespace

std::string finding_line(const Finding& finding) {
    return std::string(finding.severity == Severity::Error ? "error" : "warning") + ": " +
           printable(finding.object) + ": " + printable(finding.text);
}

std::vector<Finding> check_routes_file(const std::string& path, XeqT_Model_Handle model) {
    std::vector<Finding> findings;
    for (const routeexport::Fault& fault :
         routeexport::check_export_file(path, routeexport::model_routers(model)))
        findings.push_back(
            {fault.severity == routeexport::Severity::Error ? Severity::Error : Severity::Warning,
             fault.line > 0 ? path + " line " + std::to_string(fault.line) : path, fault.text});
    return findings;
}

std::vector<Finding> check_forwarding(const std::string& path, XeqT_Model_Handle model) {
    std::unique_ptr<RoutingSnapshot> snapshot;
    try {
        snapshot = std::make_unique<RoutingSnapshot>(model, path);
    } catch (const HostError&) {
        return {}; // the check of the file has said why it cannot be read
    }
    std::vector<Finding> findings;
    for (const forwarding::ForwardingFault& fault :
         forwarding::find_forwarding_faults(snapshot->forwarding()))
        findings.push_back(finding_of(*snapshot, fault));
    return findings;
}

} // namespace xeqhost
