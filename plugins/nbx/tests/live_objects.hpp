// What of the plug-in lives: the count of live objects in every pool of its
// classes, as the classes define them. The pools are the host's, so the
// count is the same seen from the plug-in or from a test beside it.
#pragma once

#include <string>
#include <vector>

#include "ipspace/gip.hpp"
#include "reach/ra_bt_tree.hpp"
#include "reach/ra_gui.hpp"
#include "routing/ra_net_data.hpp"
#include "routing/ra_xml_parser.hpp"

namespace nbx_test {

struct Pool {
    const char* name;
    size_t object_size;
    int block_count;
};

// Every pool of the plug-in's classes, as the classes define them.
inline const Pool kPools[] = {
    {"NbxBtNode", sizeof(NbxBtNode), 32},
    {"NbxIpState", sizeof(NbxIpState), 16},
    {"NbxGipTree", sizeof(NbxGipTree), 1},
    {"RaBtState", sizeof(RaBtState), 8},
    {"RaBtStateData", sizeof(RaBtStateData), 1},
    {"RaIpNode", sizeof(RaIpNode), 16},
    {"RaIpRouteTable", sizeof(RaIpRouteTable), 16},
    {"RaIpRouteEntry", sizeof(RaIpRouteEntry), 32},
    {"RaIpRouteNextHop", sizeof(RaIpRouteNextHop), 32},
    {"RaXmlParser", sizeof(RaXmlParser), 1},
    {"RaXmlStateStart", sizeof(RaXmlStateStart), 1},
    {"RaXmlStateNetData", sizeof(RaXmlStateNetData), 1},
    {"RaXmlStateIpNetwork", sizeof(RaXmlStateIpNetwork), 1},
    {"RaXmlStateIpNode", sizeof(RaXmlStateIpNode), 1},
    {"RaXmlStateIpConfig", sizeof(RaXmlStateIpConfig), 1},
    {"RaXmlStateIpRouteTable", sizeof(RaXmlStateIpRouteTable), 1},
    {"RaXmlStateIpRouteEntry", sizeof(RaXmlStateIpRouteEntry), 1},
    {"RaXmlStateIpNextHop", sizeof(RaXmlStateIpNextHop), 1},
    {"RaGui", sizeof(RaGui), 1},
};

inline std::vector<std::string> live_objects() {
    std::vector<std::string> live;
    for (const Pool& p : kPools)
        live.push_back(
            std::string(p.name) + " " +
            std::to_string(kpl_pmo_live_count(kpl_pmo_define(p.name, p.object_size, p.block_count))));
    return live;
}

} // namespace nbx_test
