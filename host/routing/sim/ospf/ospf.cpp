// OSPFv2 as RFC 2328 computes it, on the configuration alone for what the
// configuration alone decides:
// - each area is a graph of routers and transit networks (segments with
//   three or more routers forming adjacencies); a segment of two routers is
//   a point-to-point edge, which yields the same costs and next hops
//   (domain.cpp);
// - a shortest-path tree per router and area, with every equal-cost next
//   hop, and the paths to AS boundary routers (shortest_paths.cpp);
// - summaries of area border routers (inter_area.cpp).
// External routes depend on the tables (what each boundary router
// redistributes) and are computed each round (externals.cpp).
#include "ospf.hpp"

#include "domain.hpp"
#include "externals.hpp"
#include "inter_area.hpp"
#include "shortest_paths.hpp"

namespace routesim {

OspfProtocol::OspfProtocol() = default;

OspfProtocol::~OspfProtocol() = default;

void OspfProtocol::read_router(const NodeReader& node) { configs_.push_back(read_ospf_config(node)); }

void OspfProtocol::prepare(const Network& network, Warnings& warnings) {
    domain_ = std::make_unique<OspfDomain>(network, configs_);
    build_areas(*domain_, warnings);
    domain_->working.assign(network.routers.size(), {});
    domain_->border_paths.assign(network.routers.size(), {});
    intra_area_paths(*domain_);
    inter_area_paths(*domain_);
    settle_tables(*domain_);
}

void OspfProtocol::run_round(const RoundContext& context, RoundOutput& output) {
    output.summary[Protocol::Ospf].adjacencies = domain_->adjacencies;
    externals_ = external_routes(*domain_, context);
}

void OspfProtocol::add_candidates(int router, std::vector<Route>& candidates) const {
    const size_t r = static_cast<size_t>(router);
    const OspfDomain& domain = *domain_;
    if (domain.areas_of[r].empty()) return;
    const int process = configs_[r].process;
    for (const auto& [destination, path] : domain.table[r])
        if (!destination.boundary_router && !path.direct && !path.hops.empty())
            candidates.push_back(ospf_route(process, destination.prefix, path.type, path.cost,
                                            path.routers_crossed, path.hops));
    add_external_routes(domain, router, externals_, candidates);
}

} // namespace routesim
