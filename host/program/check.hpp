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

// A routing export file (".atv.xml") as the analysis would read it:
// errors for a file that is not well-formed or cut short, elements and
// protocol names the analysis does not know, malformed addresses and
// masks; warnings for routers the model lacks and for the model's routers
// (routers, in model order) the file has no table for.
std::vector<Finding> check_routes_file(const std::string& path, const std::vector<std::string>& routers);

// The routers of a model, in model order: the nodes that get a table in a
// routing export file (host/MODEL_FORMAT.md, "Which nodes are routers").
std::vector<std::string> model_routers(XeqT_Model_Handle model);

// A finding as check prints it: "error: OBJECT: TEXT".
std::string finding_line(const Finding& finding);

} // namespace xeqhost
