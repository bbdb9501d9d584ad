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

// Files the route entries in the tree a batch at a time: the reader tells
// of each entry as it reads it, and every RAC_TREE_FILING_BATCH entries,
// and at the end, those told are filed one after another in file order. Filed amid the
// parse, one by one, each entry found its prefix's state and the end of its
// list gone from the cache and the TLB (the parse streams through far more
// memory between two entries of one prefix); filed back to back, the
// states of the prefixes that the routers share stay at hand.
class TreeFiler final : public RaRouteSink {
public:
    explicit TreeFiler(RaBtTree& tree) : tree_(tree) {}
    ~TreeFiler() { kpl_mem_free(batch_); }
    TreeFiler(const TreeFiler&) = delete;
    TreeFiler& operator=(const TreeFiler&) = delete;

    bool route_read(RaIpNode* node, RaIpRouteEntry* entry) override {
        if (told_ == kBatch && !file_told()) return false;
        if (batch_ == nullptr &&
            (batch_ = static_cast<Told*>(kpl_mem_alloc(kBatch * sizeof(Told)))) == nullptr)
            return false;
        batch_[told_++] = {node, entry};
        return true;
    }

    // Files the entries told and not yet filed; false when memory runs out
    // (the reading then counts as incomplete).
    bool file_told() {
        for (; filed_ < told_; ++filed_) {
            look_ahead(filed_);
            auto* record = new RaBtStateData;
            if (record == nullptr) return false;
            record->insert_node(batch_[filed_].node);
            record->insert_route(batch_[filed_].entry);
            if (!tree_.insert_ip_address(batch_[filed_].entry->get_destination(), record)) {
                delete record;
                return false;
            }
        }
        told_ = filed_ = 0;
        return true;
    }

private:
    struct Told {
        RaIpNode* node;
        RaIpRouteEntry* entry;
    };
    static constexpr size_t kBatch = RAC_TREE_FILING_BATCH;
    // How far ahead of the entry being filed its successors are fetched:
    // the entry itself (its destination), then the tree's cache slot for
    // that destination, then the state the slot names.
    static constexpr size_t kEntryAhead = 12;
    static constexpr size_t kSlotAhead = 8;
    static constexpr size_t kStateAhead = 4;

    void look_ahead(size_t filing) const {
        if (filing + kEntryAhead < told_) __builtin_prefetch(batch_[filing + kEntryAhead].entry);
        if (filing + kSlotAhead < told_)
            tree_.prefetch_slot(batch_[filing + kSlotAhead].entry->get_destination());
        if (filing + kStateAhead < told_)
            tree_.prefetch_state(batch_[filing + kStateAhead].entry->get_destination());
    }

    RaBtTree& tree_;
    Told* batch_ = nullptr;
    size_t told_ = 0;
    size_t filed_ = 0;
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
    if (!filer.file_told()) {
        xeq::ObjectList<RaIpNode> unfiled(routers);
        return nullptr;
    }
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
