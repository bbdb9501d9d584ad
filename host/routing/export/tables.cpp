/*
 * Moves a simulation's router names and routes into export tables, and lists, in model order, the
 * model's nodes that carry IP routing parameters.
 */
#include "export_file.hpp"

namespace routeexport {

Tables tables_of(std::vector<routesim::RouterResult>&& routers) {
    Tables tables;
    tables.reserve(routers.size());
    for (routesim::RouterResult& router : routers)
        tables.push_back({std::move(router.name), std::move(router.table).take_routes()});
    return tables;
}

std::vector<std::string> model_routers(XeqT_Model_Handle model) {
    std::vector<std::string> routers;
    for (int i = 0, n = Xeq_Topo_Object_Count_Get(model, XEQC_OBJC_NODES); i < n; ++i) {
        const XeqT_Obj_Handle node = Xeq_Topo_Object_Get(model, XEQC_OBJC_NODES, i);
        // Only a result of exactly 1 admits the node.
        if (Xeq_Obj_Attr_Exists(node, "IP Routing Parameters") == 1)
            routers.emplace_back(Xeq_Obj_Hname_Get(node, 0));
    }
    return routers;
}

} // namespace routeexport
