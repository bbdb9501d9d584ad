// The routing export file read back as each router's table, the way the
// analysis reads it, so that two files can be compared.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/routing_table.hpp"

namespace routeimport {

struct ExportedRouter {
    std::string name;
    // The file gives no administrative distance: it is 0. A route's metric
    // is its first next hop's (the writer gives each next hop the route's).
    std::map<routesim::Prefix, routesim::Route> routes;
};

// Something of the file that a comparison cannot take as it is written,
// and what was done with it.
struct ExportNote {
    size_t line = 0;
    std::string text;
};

struct ExportedTables {
    std::vector<ExportedRouter> routers; // in file order, each name once
    std::vector<ExportNote> notes;
};

// A file that cannot be read, or is damaged: where, and why.
struct ExportError {
    size_t line = 0; // 0: the file as a whole
    std::string reason;
};

std::variant<ExportedTables, ExportError> read_export_file(const std::string& path);

} // namespace routeimport
