// A routing export file checked against a model, as check --routes and the
// plug-ins' commands that read one report it, and its tables as forwarding
// follows them.
#include <memory>

#include "check.hpp"
#include "export_file.hpp"
#include "plugin_loader.hpp"
#include "routing_snapshot.hpp"

namespace xeqhost {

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
    return forwarding_findings(snapshot->forwarding());
}

} // namespace xeqhost
