// The reader of the routing export file (".atv.xml"): one state per element
// kind on the XML reading framework's stack; the states build the routing
// data model, router by router, and tell a sink of every route entry as it
// is read (reach/ra_tree_read.hpp files each in the reachability tree).
//
// What the file's writer never produces is handled without guessing: a
// route entry lacking addr or mask, with either longer than a dotted quad
// or not parsing, or coming before any named node is skipped together with
// its next hops; a next hop without a valid addr is skipped. Nothing
// malformed ends up as a wrong prefix (a default route, say).
#pragma once

#include "ipspace/pool.hpp"
#include "kpllib.h"
#include "xeqed.h"
#include "xml/nbx_xml.hpp"

class RaIpNode;
class RaIpRouteEntry;

// Whoever wants the route entries as the reader makes them.
class RaRouteSink {
public:
    // entry was just added to node's table with its destination, protocol
    // and process (its next hops follow). False when memory runs out: the
    // reading then counts as incomplete.
    virtual bool route_read(RaIpNode* node, RaIpRouteEntry* entry) = 0;

protected:
    ~RaRouteSink() = default;
};

// Reads one routing export file: its routers (RaIpNode*, in file order) in
// a new list from kpl_list_create, which the caller owns with the routers;
// each route entry is told to sink (when not null) as it is read. A file
// that cannot be opened gives an empty list, a damaged one the routers read
// before the damage. Null when memory runs out at any point: the routers
// read are deleted then, so nothing the sink kept of them may be used.
QovT_Ll_Desc* ra_xml_read_routers(const char* path, RaRouteSink* sink);

class RaXmlParser : public NbxXmlParser {
public:
    // The element and attribute names of the file, in the order of kNames.
    enum Name {
        kNetData,
        kIpNetwork,
        kIpNode,
        kIpConfig,
        kIpRteTable,
        kIpRteEntry,
        kIpNextHop,
        kHname,
        kAddr,
        kMask,
        kProt,
        kProcess,
        kMetric,
        kTime,
        kNameCount
    };

    // sink (which may be null) is told of every route entry read.
    explicit RaXmlParser(RaRouteSink* route_sink = nullptr);
    // Leaves the node list alone: it goes to the caller.
    ~RaXmlParser() override;

    // Also interns the file's names in the parse's dictionary.
    void start_document() override;
    // Which of candidates (in the order the writer writes them) name_ptr
    // is; -1 for any other name.
    int find_name(const xmlChar* name_ptr, std::initializer_list<int> candidates) const {
        return names.find(name_ptr, candidates);
    }

    // A new node, made current and appended to the node list; null (the
    // current node then none) when memory runs out.
    RaIpNode* new_cur_node();
    RaIpNode* get_cur_node() const { return cur_node; }
    RaIpRouteEntry* get_cur_rte_entry() const { return cur_rte_entry; }
    void set_cur_rte_entry(RaIpRouteEntry* entry) { cur_rte_entry = entry; }
    // Tells the sink of an entry just read; false when memory ran out.
    bool route_read(RaIpNode* node, RaIpRouteEntry* entry) const {
        return sink == nullptr || sink->route_read(node, entry);
    }
    QovT_Ll_Desc* get_node_list() const { return node_list; }
    XeqT_Model_Handle get_model() const { return model; }
    // Marks the reading as incomplete for want of memory: routers that lack
    // some of the file's routes are not handed out as if they were the file.
    void set_out_of_memory() { out_of_memory = true; }
    bool get_out_of_memory() const { return out_of_memory; }

    NBX_POOLED

private:
    RaIpNode* cur_node;
    RaIpRouteEntry* cur_rte_entry;
    RaRouteSink* sink;
    QovT_Ll_Desc* node_list;
    XeqT_Model_Handle model;
    bool out_of_memory;
    NbxXmlNames<kNameCount> names;
};

// The states, one per element kind. Each pushes the state of a child
// element it expects and ignores any other; each is popped by the end tag
// of its element (or by whatever end tag comes first).
#define RA_XML_STATE_CLASS(Name)                                                                             \
    class Name : public NbxXmlState {                                                                        \
    public:                                                                                                  \
        Name(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr, const xmlChar** attributes_ptr);     \
        ~Name() override;                                                                                    \
        void start_element(const xmlChar* name_ptr, const xmlChar** attributes_ptr) override;                \
        void end_element(const xmlChar* name_ptr) override;                                                  \
        NBX_POOLED                                                                                           \
    };

class RaXmlStateStart : public NbxXmlState {
public:
    RaXmlStateStart(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr);
    ~RaXmlStateStart() override;
    void start_element(const xmlChar* name_ptr, const xmlChar** attributes_ptr) override;
    void end_element(const xmlChar* name_ptr) override;
    NBX_POOLED
};
RA_XML_STATE_CLASS(RaXmlStateNetData)
RA_XML_STATE_CLASS(RaXmlStateIpNetwork)
RA_XML_STATE_CLASS(RaXmlStateIpNode)
RA_XML_STATE_CLASS(RaXmlStateIpConfig)
RA_XML_STATE_CLASS(RaXmlStateIpRouteTable)
RA_XML_STATE_CLASS(RaXmlStateIpRouteEntry)
RA_XML_STATE_CLASS(RaXmlStateIpNextHop)

#undef RA_XML_STATE_CLASS
