// nirt: the choices of an attribute that names a SIP proxy server, the
// addresses of the model's nodes that serve as SIP proxies.
#include <cstring>

#include "hespr.h"
#include "kpllib.h"
#include "qovlib.h"
#include "text_order.hpp"
#include "xeq_attr_procs.h"
#include "xeq_owners.hpp"
#include "xeq_plugin.h"

XEQ_IMPORT_RELEASE_MARKER(This_File_Was_Compiled_With_XEQ_Release_90A);
XEQ_IMPORT_RELEASE_MARKER(This_File_Was_Compiled_With_VALDRIC_Release_90A);

namespace {

// A node counts as a proxy when it has the SIP proxy table and the Proxy Service field of its
// first row reads 1; a failed read counts as no.
bool is_proxy(XeqT_Obj_Handle node) {
    int service = 0;
    return Xeq_Obj_Attr_Exists(node, "SIP Proxy Server Parameters") == 1 &&
           Xeq_Obj_Attr_Get(node, "SIP Proxy Server Parameters [0].Proxy Service", &service) && service == 1;
}

// The proxy's own address; false when it has none or it is assigned later.
bool proxy_address(XeqT_Obj_Handle node, char (&address)[XEQC_ATTR_TEXT_SIZE]) {
    return Xeq_Obj_Attr_Exists(node, "Server Address") == 1 &&
           Xeq_Obj_Attr_Get(node, "Server Address", address) && std::strcmp(address, "Auto Assigned") != 0;
}

} // namespace

XEQ_EXPORT int sip_proxy_servers_list_create(XeqT_Obj_Handle, const char*, XeqT_Model_Handle, void*, void*,
                                             void*, void*, void*, void*, QovT_Textlist* choices) {
    const XeqT_Model_Handle model = Xeq_Model_Current_Get(0);
    const int nodes = Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_NODE);
    // The progress bar appears only for more than 20 nodes: 21 nodes show it, 20 do not.
    const bool bar = nodes > 20;
    if (bar) Xeq_Progress_Bar_Start("Locating SIP Proxy Servers...", nodes);
    xeq::OwnedListValue addresses;
    // Nodes are visited from last to first; the sorted insert decides the final order.
    for (int i = nodes - 1; i >= 0; --i) {
        const XeqT_Obj_Handle node = Xeq_Topo_Object_Get(model, XEQC_OBJ_NODE, i);
        char address[XEQC_ATTR_TEXT_SIZE];
        // The copy is released from its owner only once the list has taken it; a failed copy or
        // insert leaves it with the HostText.
        if (is_proxy(node) && proxy_address(node, address))
            if (xeq::HostText copy = xeq::copy_text(address);
                copy && kpl_list_insert_sorted(addresses.get(), copy.get(), tools::text_order))
                copy.release();
        if (bar) Xeq_Progress_Bar_Advance(1);
    }
    if (bar) Xeq_Progress_Bar_End();
    // Choices are appended in the list's order, as text_order arranged it.
    for (int i = 0; i < kpl_list_size(addresses.get()); ++i)
        Qov_Textlist_Append(choices, static_cast<const char*>(kpl_list_access(addresses.get(), i)), -1);
    return 2;
}
