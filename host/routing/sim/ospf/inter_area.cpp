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
// whole table but what they hold of that area itself.
std::vector<Summary> summaries_into(const OspfDomain& domain, size_t into) {
    std::vector<Summary> summaries;
    const Area& area = domain.areas[into];
    for (int router : area.routers) {
        if (!domain.border[static_cast<size_t>(router)]) continue;
        for (const auto& [destination, path] : domain.table[static_cast<size_t>(router)]) {
            if (path.area == area.id) continue;
            if (area.id == 0 && path.type != OspfPathType::IntraArea) continue;
            summaries.push_back({destination, router, path.cost, path.routers_crossed});
        }
    }
    return summaries;
}

// Inter-area paths of router from the summaries border routers announce
// into one of its areas: the path to the border router plus its cost.
void read_summaries(OspfDomain& domain, int router, size_t area_index,
                    const std::vector<Summary>& summaries) {
    OspfTable& table = domain.table[static_cast<size_t>(router)];
    const auto& borders = domain.border_paths[static_cast<size_t>(router)];
    std::map<OspfDestination, std::optional<OspfPath>> found;
    for (const Summary& summary : summaries) {
        if (summary.border_router == router) continue;
        const auto to_border = borders.find({area_index, summary.border_router});
        if (to_border == borders.end()) continue;
        const bool boundary_router = summary.destination.boundary_router;
        if (!boundary_router && table.contains(summary.destination)) continue; // intra-area first
        OspfPath path = to_border->second;
        path.type = OspfPathType::InterArea;
        path.cost += summary.cost;
        path.direct = false;
        path.routers_crossed += summary.routers_crossed;
        keep_better(found[summary.destination], path, boundary_router);
    }
    for (auto& [destination, path] : found) {
        std::optional<OspfPath> best;
        if (auto at = table.find(destination); at != table.end()) best = at->second;
        keep_better(best, *path, destination.boundary_router);
        table[destination] = *best;
    }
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
