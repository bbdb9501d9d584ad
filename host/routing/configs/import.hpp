// Router configurations (folders or files) imported as a model: every
// router read in its dialect, the links between them found, what the
// model cannot hold resolved or reported, and the model written.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "links.hpp"
#include "router_config.hpp"

namespace routeconfigs {

// A path that cannot be read or holds no configuration: nothing is
// imported.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ImportOptions {
    std::string name;     // the network's name; "" takes the first path's
    std::string topology; // a topology file; "" for none
};

struct Import {
    std::string name; // the network's, in the nodes' names "top.<name>.<router>"
    std::vector<RouterConfig> routers;
    std::vector<std::string> names; // each router's node name, its last level
    std::vector<Segment> segments;
    std::vector<UnreadableLine> topology_unreadable;
    std::vector<std::string> notes; // files left out, names changed
};

// Reads every router of paths. Each path is a configuration file (one
// router), a folder holding FRR's per-daemon files (one router), or a
// folder of routers: each subfolder with ".conf" files one router, each
// file a configuration of one router (files of no dialect are left out
// with a note). Each router's skipped lines are in file and line order.
Import import_configs(const std::vector<std::string>& paths, const ImportOptions& options);

// The model of an import, as the host reads it (host/MODEL_FORMAT.md),
// written to out as it is made; the same import gives the same text byte
// for byte. Whether it was written is out's state.
void write_model(const Import& import, std::ostream& out);

} // namespace routeconfigs
