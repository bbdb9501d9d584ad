// What xeqhost check finds, and the part of it that reads a routing
// export file against the model (check_routes.cpp).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "findings.hpp"
#include "xeqed.h"

namespace xeqhost {

// A routing export file (".atv.xml") read against the model's routers as
// the analysis would read it (routeexport::check_export_file): each fault
// with the file and its line.
std::vector<Finding> check_routes_file(const std::string& path, XeqT_Model_Handle model);

// A warning when the routing export file at routes was written before the
// model file at model was last saved: its tables may be another model's.
// Files written within kSameTimeSeconds of each other (a checkout, a copy)
// are not told apart. Nothing when either time cannot be read.
inline constexpr int kSameTimeSeconds = 2;
std::optional<Finding> routes_older_than_model(const std::string& routes, const std::string& model);

// The same on standard error, for the commands that answer from the file
// all the same: its tables may still be the model's.
void say_if_older_than_model(const std::string& routes, const std::string& model);

// The loops and black holes of a routing export file's tables
// (forwarding_findings). Nothing for a file that cannot be read
// (check_routes_file says why).
std::vector<Finding> check_forwarding(const std::string& path, XeqT_Model_Handle model);

} // namespace xeqhost
