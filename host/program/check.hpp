// What xeqhost check finds, and the part of it that reads a routing
// export file against the model (check_routes.cpp).
#pragma once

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

// The loops and black holes of a routing export file's tables
// (forwarding_findings). Nothing for a file that cannot be read
// (check_routes_file says why).
std::vector<Finding> check_forwarding(const std::string& path, XeqT_Model_Handle model);

} // namespace xeqhost
