#include "inter_area.hpp"

namespace routesim {

namespace {

// A summary an area border router originates into an area.
struct Summary {
    OspfDestination destination;
    int border_router; // router index
    int cost;
    int routers_crossed; // from the border router to the advertiser
};

// What border routers announce into area `into`: into the backbone, what
// they hold as intra-area paths of other areas; into other areas, their
// whole table but what they hold of that area itself. Of a boundary
// router, a border router announces the path it uses (the best through any
// of its areas), under the area announced into.
std::vector<Summary> summaries_into(const OspfDomain& domain, size_t into) {
    std::vector<Summary> summaries;
    const Area& area = domain.areas[into];
    auto announced = [&](const OspfPath& path) {
        return path.area != area.id && (area.id != 0 || path.type == OspfPathType::IntraArea);
    };
    for (int router : area.routers) {
        if (!domain.border[static_cast<size_t>(router)]) continue;
        const OspfWorkingTable& table = domain.working[static_cast<size_t>(router)];
        for (const auto& [destination, path] : table) {
            if (destination.boundary_router) {
                // Its paths through each area come one after another; the
                // one used is announced once.
                const OspfPath* used = boundary_router_path(table, destination.router);
                if (used == &path && announced(path))
                    summaries.push_back({OspfDestination::boundary(destination.router, area.id), router,
                                         path.cost, path.routers_crossed});
            } else if (announced(path)) {
                summaries.push_back({destination, router, path.cost, path.routers_crossed});
            }
        }
    }
    return summaries;
}

// Inter-area paths of router from the summaries border routers announce
// into one of its areas: the path to the border router plus its cost. A
// destination the router reaches within the area (a network by any
// intra-area path, a boundary router through this area) takes none.
void read_summaries(OspfDomain& domain, int router, size_t area_index,
                    const std::vector<Summary>& summaries) {
    OspfWorkingTable& table = domain.working[static_cast<size_t>(router)];
    const auto& borders = domain.border_paths[static_cast<size_t>(router)];
    std::map<OspfDestination, std::optional<OspfPath>> found;
    for (const Summary& summary : summaries) {
        if (summary.border_router == router) continue;
        const auto to_border = borders.find({area_index, summary.border_router});
        if (to_border == borders.end()) continue;
        if (table.contains(summary.destination)) continue; // intra-area first
        OspfPath path = to_border->second;
        path.type = OspfPathType::InterArea;
        path.cost += summary.cost;
        path.direct = false;
        path.routers_crossed += summary.routers_crossed;
        keep_better(found[summary.destination], path);
    }
    for (auto& [destination, path] : found) table[destination] = *path;
}

} // namespace

void inter_area_paths(OspfDomain& domain) {
    const auto backbone = domain.area_index.find(0);
    if (backbone == domain.area_index.end()) {
        // Without a backbone no router is a border router; each router reads
        // nothing but its own areas.
        return;
    }
    const std::vector<Summary> into_backbone = summaries_into(domain, backbone->second);
    for (int router : domain.areas[backbone->second].routers)
        read_summaries(domain, router, backbone->second, into_backbone);
    for (size_t a = 0; a < domain.areas.size(); ++a) {
        if (a == backbone->second) continue;
        const std::vector<Summary> summaries = summaries_into(domain, a);
        for (int router : domain.areas[a].routers)
            if (!domain.border[static_cast<size_t>(router)]) read_summaries(domain, router, a, summaries);
    }
}

} // namespace routesim
