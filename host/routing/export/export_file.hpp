// The routing export file (".atv.xml"): every router's routing table, as the
// reachability analysis reads it. The host writes it (from a simulation or
// from tables captured on real routers), reads it back (to compare two) and
// checks it against a model; format.hpp names what it holds.
//
// Failures come back as values: a reader or writer gives what it made or
// the FileError that stopped it; what is no failure (a reader's notes, the
// check's faults) is part of what it gives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "format.hpp"
#include "routesim.hpp"
#include "xeqed.h"

namespace routeexport {

using Routes = routesim::RouteMap;

// One router's table: its hierarchical name and its routes, one per prefix.
struct RouterTable {
    std::string name;
    Routes routes;

    bool operator==(const RouterTable&) const = default;
};

// The tables of a file, in the order it holds them.
using Tables = std::vector<RouterTable>;

// Why a file could not be read or written: where (a line of it, 0 for the
// file as a whole), and why in the words the user is told.
struct FileError {
    size_t line = 0;
    std::string reason;
};

// Writes tables as the routing export file at path, byte for byte what the
// analysis side's writer writes for the same tables: routers in the order
// given, each with a block even when it has no route; routes in prefix order
// (address, then length); each next hop with its route's metric. The file
// is replaced whole (replace_file.hpp), so a failure leaves an earlier one
// as it was. Nothing when written, else why not.
std::optional<FileError> write_export_file(const Tables& tables, const std::string& path);

// A simulation's tables, taken out of its result (routers left empty), in
// model order, external AS nodes included.
Tables tables_of(std::vector<routesim::RouterResult>&& routers);

// Something of a file read that a comparison cannot take as it is written,
// and what was done with it.
struct ExportNote {
    size_t line = 0;
    std::string text;
};

struct ExportedTables {
    // In file order, each name once. The file gives no administrative
    // distance: it is 0. A route's metric is its first next hop's.
    Tables routers;
    std::vector<ExportNote> notes;
};

// Reads the file back as each router's table, the way the analysis reads
// it; a file damaged or cut short is refused at its first fault.
std::variant<ExportedTables, FileError> read_export_file(const std::string& path);

enum class Severity { Error, Warning };

// What the check finds: where (a line of the file, 0 for the file as a
// whole) and what.
struct Fault {
    Severity severity;
    size_t line = 0;
    std::string text;
};

// The file as the analysis would read it, against the routers that should
// have a table (model_routers): errors for a file that cannot be read, is
// not well-formed or is cut short, elements and protocol names the
// analysis does not know, malformed addresses and masks; warnings for
// routers the list lacks and for routers of the list the file has no table
// for. Every fault with its line, in file order.
std::vector<Fault> check_export_file(const std::string& path, const std::vector<std::string>& routers);

// The routers of a model, in model order: the nodes that get a table in
// the file (host/MODEL_FORMAT.md, "Which nodes are routers").
std::vector<std::string> model_routers(XeqT_Model_Handle model);

} // namespace routeexport
