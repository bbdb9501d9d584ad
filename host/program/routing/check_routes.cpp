// A routing export file checked against a model, as check --routes and the
// plug-ins' commands that read one report it, and its tables as forwarding
// follows them.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include "check.hpp"
#include "export_file.hpp"
#include "plugin_loader.hpp"
#include "routing_snapshot.hpp"

namespace xeqhost {

namespace {

// When the file at path was last written, or nothing.
std::optional<timespec> written(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_mtim;
}

// "2024-05-01 14:03:22", local time.
std::string local_time(const timespec& time) {
    std::tm parts{};
    char text[32] = "";
    if (localtime_r(&time.tv_sec, &parts) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

} // namespace

std::optional<Finding> routes_older_than_model(const std::string& routes, const std::string& model) {
    const std::optional<timespec> routes_time = written(routes);
    const std::optional<timespec> model_time = written(model);
    if (!routes_time || !model_time || model_time->tv_sec - routes_time->tv_sec <= kSameTimeSeconds)
        return std::nullopt;
    return Finding{Severity::Warning, routes,
                   "written " + local_time(*routes_time) + ", before the model was saved (" +
                       local_time(*model_time) +
                       "): its tables may not be the model's; run the simulation again"};
}

void say_if_older_than_model(const std::string& routes, const std::string& model) {
    if (const std::optional<Finding> stale = routes_older_than_model(routes, model))
        std::fprintf(stderr, "%s\n", finding_line(*stale).c_str());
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
    return forwarding_findings(snapshot->forwarding());
}

} // namespace xeqhost
