// Route files of external AS nodes: "<name>.gdf", as the route-file import
// writes them. One record a line,
//   network[/length];next hop;[MED];[local preference];AS,path;origin;
// after a header line starting with "#". A network without a length takes
// its class's mask; the next hop and local preference are not used.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "../core/prefix.hpp"
#include "../core/warnings.hpp"
#include "xeqed.h"

namespace routesim {

enum class Origin { Igp = 0, Egp = 1, Incomplete = 2 };

// A route an external AS node announces from a route file.
struct AnnouncedRoute {
    Prefix prefix;
    std::vector<int> as_path; // as announced: the node's own AS, then the record's path
    Origin origin = Origin::Igp;
    uint32_t med = 0;
};

// Where route files are looked for, in order.
struct RouteFileSearch {
    std::vector<std::string> directories;
};

// The directories a model's route files are looked for in: the model
// directories ("mod_dirs"), then the model's own directory.
RouteFileSearch default_route_file_search(XeqT_Model_Handle model);

// The routes of the file called name (without ".gdf") in the first search
// directory that has it, as node announces them: its own AS (own_as) in
// front of each record's path unless the record starts with it, the first
// record of each network only. A file that cannot be found or read, and
// each line that is no record, is reported (with its line number) and
// left out.
std::vector<AnnouncedRoute> read_route_file(const std::string& name, const RouteFileSearch& search,
                                            int own_as, const std::string& node, Warnings& warnings);

// The same from a stream; source names the file in warnings.
std::vector<AnnouncedRoute> read_route_records(std::istream& in, const std::string& source, int own_as,
                                               const std::string& node, Warnings& warnings);

} // namespace routesim
