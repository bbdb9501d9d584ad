// What xeqhost check finds, and the part of it that reads a routing
// export file against the model (check_routes.cpp).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "xeqed.h"

namespace xeqhost {

enum class Severity { Error, Warning };

struct Finding {
    Severity severity;
    std::string object; // the object, or the file and its line
    std::string text;
};

// A routing export file (".atv.xml") read against the model's routers as
// the analysis would read it (routeexport::check_export_file): each fault
// with the file and its line.
std::vector<Finding> check_routes_file(const std::string& path, XeqT_Model_Handle model);

// The tables of a routing export file as forwarding follows them: for
// each prefix, the routers whose next hops form a loop (errors: a loop is
// never meant) and each router where packets sent to it end without a route
// (warnings: a router may lack a route by design). Nothing for a file that
// cannot be read (check_routes_file says why).
std::vector<Finding> check_forwarding(const std::string& path, XeqT_Model_Handle model);

// A finding as check prints it: "error: OBJECT: TEXT", control
// characters escaped.
std::string finding_line(const Finding& finding);

} // namespace xeqhost
