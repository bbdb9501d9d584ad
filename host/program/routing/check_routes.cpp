// A routing export file checked against a model, as check --routes and the
// plug-ins' commands that read one report it.
#include "check.hpp"
#include "export_file.hpp"
#include "utf8.hpp"

namespace xeqhost {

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

} // namespace xeqhost
