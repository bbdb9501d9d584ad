#include "reach/ra_tree_read.hpp"

#include <cstdio>
#include <cstring>
#include <memory>

#include "reach/ra_bt_tree.hpp"
#include "routing/ra_net_data.hpp"
#include "routing/ra_xml_parser.hpp"
#include "xml/nbx_xml.hpp"

namespace {

// Path of the model's own file and of the export file beside it.
constexpr size_t kPathSize = 1024;

// Files every route entry under its destination as the reader makes it, so
// that the entry is filed while it is still in the cache.
class TreeFiler final : public RaRouteSink {
public:
    explicit TreeFiler(RaBtTree& tree) : tree_(tree) {}

    bool route_read(RaIpNode* node, RaIpRouteEntry* entry) override {
        auto* record = new RaBtStateData;
        if (record == nullptr) return false;
        record->insert_node(node);
        record->insert_route(entry);
        if (tree_.insert_ip_address(entry->get_destination(), record)) return true;
        delete record;
        return false;
    }

private:
    RaBtTree& tree_;
};

} // namespace

RaBtTree* ra_parse_xml_file(const char* path) {
    QOV_FRAME("ra_parse_xml_file(path)");
    std::unique_ptr<RaBtTree> tree(new RaBtTree);
    if (tree == nullptr) return nullptr;
    TreeFiler filer(*tree);
    QovT_Ll_Desc* routers = ra_xml_read_routers(path, &filer);
    // Without its routers the tree's records point at routers deleted
    // already: it goes too, before anyone can look a route up.
    if (routers == nullptr) return nullptr;
    tree->set_node_list(routers);
    return tree->set_file_path(path) ? tree.release() : nullptr;
}

// The export file is named after the model being edited and sits in the
// directory of the routing export file that the model-directory search
// finds for the model whose file location is wanted (the same model in
// this host). A search that finds nothing means there is no export file.
RaBtTree* ra_parse_xml() {
    QOV_FRAME("ra_parse_xml()");
    char located_name[XEQC_MODEL_NAME_SIZE] = "";
    char current_name[XEQC_MODEL_NAME_SIZE] = "";
    Xeq_Model_Name_Get(Xeq_Model_Current_Get(1), located_name);
    Xeq_Model_Name_Get(Xeq_Model_Current_Get(0), current_name);
    char path[kPathSize];
    if (!kpl_tfile_path_get(located_name, KPLC_TFILE_ROUTING_EXPORT, path, sizeof path)) return nullptr;
    char* separator = std::strrchr(path, '/');
    if (separator == nullptr) return nullptr; // a found file always has a directory
    const size_t directory_length = static_cast<size_t>(separator - path) + 1;
    const int written =
        std::snprintf(separator + 1, sizeof path - directory_length, "%s.atv.xml", current_name);
    if (written < 0 || static_cast<size_t>(written) >= sizeof path - directory_length) return nullptr;
    if (!NbxFileUtil::exists(path)) return nullptr;
    return ra_parse_xml_file(path);
}
