/*
 * Reads the routing export XML through a stack of per-element states. start_document interns the
 * names and pushes the start state, and each state's start_element pushes the state of an expected
 * child and ignores any other element. The IpNode constructor makes the current node from hname.
 * The IpRteEntry constructor adds an entry to that node, tells the sink and makes the entry
 * current, and the IpNextHop constructor attaches a hop to that entry. All states share the
 * parser's cur_node, cur_rte_entry and out-of-memory flag, and ra_xml_read_routers hands out the
 * node list only when that flag stayed clear.
 */
#include "routing/ra_xml_parser.hpp"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>

#include "routing/ra_net_data.hpp"
#include "xeq_owners.hpp"

NBX_POOL_DEFINE(RaXmlParser, 1)

namespace {

// A dotted quad and its terminator.
constexpr size_t kAddressFieldSize = 16;

// libxml2 gives names and values as unsigned xmlChar; this views the same bytes as char for
// strlen, memcpy and printf.
const char* text(const xmlChar* value) { return reinterpret_cast<const char*>(value); }

// Each string sits at the index of its RaXmlParser::Name enumerator, so the two must be reordered
// together or find_name reports the wrong name.
constexpr const char* kNames[RaXmlParser::kNameCount] = {
    "NetData", "IpNetwork", "IpNode", "IpConfig", "IpRteTable", "IpRteEntry", "IpNextHop",
    "hname",   "addr",      "mask",   "prot",     "process",    "metric",     "time",
};

// Every state here is made with a RaXmlParser as its parser, because start_document passes this
// and push passes the current state's parser, so the downcast holds.
RaXmlParser* ra_parser(NbxXmlState* state) { return static_cast<RaXmlParser*>(state->get_parser()); }

bool named(NbxXmlState* state, const xmlChar* name_ptr, RaXmlParser::Name name) {
    // With one candidate, find_name returns either that name or -1.
    return ra_parser(state)->find_name(name_ptr, {name}) == name;
}

// Visits every (position of the name, name, value) of a SAX1 attribute array.
template <typename Visit>
void for_each_attribute(const xmlChar** attributes_ptr, Visit visit) {
    // SAX1 passes a null array for an element without attributes.
    if (attributes_ptr == nullptr) return;
    // The array alternates name and value and ends at a null name, so i is the name's index: the
    // second attribute has position 2.
    for (int i = 0; attributes_ptr[i] != nullptr; i += 2) {
        const xmlChar* value = attributes_ptr[i + 1];
        if (value == nullptr) { // a name without its value ends the array
            // The name is still visited, with an empty value, so the states report or reject it as
            // usual.
            visit(i, attributes_ptr[i], "");
            return;
        }
        visit(i, attributes_ptr[i], text(value));
    }
}

// Copies value into a dotted-quad field; false when it does not fit (a
// longer text is refused rather than cut into another address).
bool copy_field(char (&field)[kAddressFieldSize], const char* value) {
    const size_t length = std::strlen(value);
    if (length >= kAddressFieldSize) return false;
    // length + 1 also copies the terminator, and it fits because length is at most 15.
    std::memcpy(field, value, length + 1);
    return true;
}

// The writer's usual times: an optional minus sign, then digits with an
// optional point, 15 digits at most. Such a text is an integer below 2^53
// divided by a power of ten up to 10^15, both exact in a double, so the one
// division is the correctly rounded value that from_chars would give.
bool short_decimal(const char* value, double& result) {
    // Indexed by the count of fraction digits, which the check below keeps at 15 or fewer.
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr long kMostDigits = 15;
    const char* at = value;
    const bool negative = *at == '-';
    if (negative) ++at;
    uint64_t mantissa = 0; // wraps harmlessly past 15 digits, which are refused
    // Appends each digit to mantissa and returns how many it read; it runs on across the point, so
    // "12.5" gives mantissa 125 with 1 fraction digit.
    const auto read_digits = [&] {
        const char* first = at;
        // Subtracting '0' as unsigned turns any non-digit, including the terminator, into a value
        // above 9, which ends the loop.
        for (unsigned digit; (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) <= 9; ++at)
            mantissa = mantissa * 10 + digit;
        return at - first;
    };
    long digits = read_digits();
    long fraction_digits = 0;
    if (*at == '.') {
        ++at;
        fraction_digits = read_digits();
        digits += fraction_digits;
    }
    // Refuses trailing text, an empty text, a lone "." or "-", and more than 15 digits; the caller
    // then tries from_chars. "5." and ".5" pass.
    if (*at != '\0' || digits == 0 || digits > kMostDigits) return false;
    // For "-12.50": 4 digits, 2 of them fraction, mantissa 1250, 1250 / 100 = 12.5, and the result
    // is -12.5.
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[fraction_digits];
    result = negative ? -magnitude : magnitude;
    return true;
}

// As atof reads it in the C locale, whatever locale the process has (the
// file's decimal point is always a point). The writer's short decimals are
// read directly, its other plain and exponent forms through the exact and
// much faster from_chars; anything else (blanks, a sign from_chars refuses,
// hexadecimal, trailing text) goes through strtod in the C locale.
double text_to_double(const char* value) {
    double result = 0.0;
    if (short_decimal(value, result)) return result;
    const char* end = value + std::strlen(value);
    // from_chars refuses a leading '+' or blank and reports out-of-range values as an error; both
    // cases fall through to strtod.
    const auto [stop, error] = std::from_chars(value, end, result);
    // Success needs the whole text consumed, so "1.5x" goes on to strtod.
    if (error == std::errc() && stop == end) return result;
    // Made on the first fallback and kept for the whole process; only the numeric category is
    // needed.
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // When the C locale cannot be made, atof reads with whatever locale the process has.
    return c_locale == nullptr ? std::atof(value) : strtod_l(value, nullptr, c_locale);
}

// Makes the child state with current as its previous state and makes it the parser's state; the
// child is popped again at an end tag.
template <typename Next>
void push(NbxXmlState* current, const xmlChar** attributes_ptr) {
    NbxXmlParser* parser = current->get_parser();
    // When no state is made, the current state stays on top and the reading is marked incomplete.
    if (Next* next = new Next(parser, current, attributes_ptr))
        parser->set_state(next);
    else
        static_cast<RaXmlParser*>(parser)->set_out_of_memory();
}

// Prints to standard output and lets the reading go on; position is the attribute's index in the
// SAX1 array (0, 2, 4 and so on).
void unknown_attribute(const char* element, int position, const xmlChar* name) {
    std::printf("%s: Unknown attribute %d, '%s'\n", element, position, text(name));
}

} // namespace

// ---- parser ---------------------------------------------------------------------

RaXmlParser::RaXmlParser(RaRouteSink* route_sink)
    : cur_node(nullptr), cur_rte_entry(nullptr), sink(route_sink), node_list(kpl_list_create()),
      model(Xeq_Model_Current_Get(0)), out_of_memory(false), names(kNames) {
    // node_list is created here, and the destructor leaves it alone; ra_xml_read_routers takes it
    // over.
    QOV_FRAME("RaXmlParser::RaXmlParser()");
}

RaXmlParser::~RaXmlParser() { QOV_FRAME("RaXmlParser::~RaXmlParser()"); }

void RaXmlParser::start_document() {
    QOV_FRAME("RaXmlParser::start_document()");
    // Done here, not in the constructor, because it needs the context of the parse under way.
    names.intern(get_context());
    // The start state has no previous state and is the bottom of the stack.
    if (auto* start = new RaXmlStateStart(this, nullptr))
        set_state(start);
    else
        set_out_of_memory();
}

RaIpNode* RaXmlParser::new_cur_node() {
    QOV_FRAME("RaXmlParser::new_cur_node()");
    // cur_node is replaced even when the append fails, so a failed node leaves no current node and
    // later route entries are skipped.
    cur_node = xeq::append_new<RaIpNode>(node_list);
    if (cur_node == nullptr) set_out_of_memory();
    return cur_node;
}

QovT_Ll_Desc* ra_xml_read_routers(const char* path, RaRouteSink* sink) {
    QOV_FRAME("ra_xml_read_routers(path, sink)");
    const std::unique_ptr<RaXmlParser> parser(new RaXmlParser(sink));
    if (parser == nullptr) return nullptr;
    // routers holds the list and its nodes from here, so a null return leaves nothing behind.
    xeq::ObjectList<RaIpNode> routers(parser->get_node_list());
    if (routers == nullptr) return nullptr;
    // A file that cannot be opened or is damaged does not set the flag, so the nodes read up to
    // that point are returned.
    parser->parse(path);
    return parser->get_out_of_memory() ? nullptr : routers.release();
}

// ---- states -------------------------------------------------------------------------

#define RA_XML_STATE_COMMON(Name)                                                                            \
    NBX_POOL_DEFINE(Name, 1)                                                                                 \
    Name::~Name() { QOV_FRAME(#Name "::~" #Name "()"); }                                                     \
    void Name::end_element(const xmlChar* name_ptr) {                                                        \
        QOV_FRAME(#Name "::end_element (name_ptr)");                                                         \
        NbxXmlState::end_element(name_ptr);                                                                  \
    }

// Each state gets its pool, its destructor and an end_element that only defers to NbxXmlState's.
RA_XML_STATE_COMMON(RaXmlStateStart)
RA_XML_STATE_COMMON(RaXmlStateNetData)
RA_XML_STATE_COMMON(RaXmlStateIpNetwork)
RA_XML_STATE_COMMON(RaXmlStateIpNode)
RA_XML_STATE_COMMON(RaXmlStateIpConfig)
RA_XML_STATE_COMMON(RaXmlStateIpRouteTable)
RA_XML_STATE_COMMON(RaXmlStateIpRouteEntry)
RA_XML_STATE_COMMON(RaXmlStateIpNextHop)

RaXmlStateStart::RaXmlStateStart(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr)
    : NbxXmlState(parser_ptr, previous_state_ptr) {
    QOV_FRAME("RaXmlStateStart::RaXmlStateStart (parser_ptr, previous_state_ptr)");
}

void RaXmlStateStart::start_element(const xmlChar* name_ptr, const xmlChar** attributes_ptr) {
    QOV_FRAME("RaXmlStateStart::start_element (name_ptr, attributes_ptr)");
    // Only a NetData root is followed; any other root gives an empty node list.
    if (named(this, name_ptr, RaXmlParser::kNetData)) push<RaXmlStateNetData>(this, attributes_ptr);
}

RaXmlStateNetData::RaXmlStateNetData(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr,
                                     const xmlChar** /*attributes_ptr*/)
    : NbxXmlState(parser_ptr, previous_state_ptr) {
    QOV_FRAME("RaXmlStateNetData::RaXmlStateNetData (parser_ptr, previous_state_ptr, attributes_ptr)");
}

void RaXmlStateNetData::start_element(const xmlChar* name_ptr, const xmlChar** attributes_ptr) {
    QOV_FRAME("RaXmlStateNetData::start_element (name_ptr, attributes_ptr)");
    if (named(this, name_ptr, RaXmlParser::kIpNetwork)) push<RaXmlStateIpNetwork>(this, attributes_ptr);
}

RaXmlStateIpNetwork::RaXmlStateIpNetwork(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr,
                                         const xmlChar** /*attributes_ptr*/)
    : NbxXmlState(parser_ptr, previous_state_ptr) {
    QOV_FRAME("RaXmlStateIpNetwork::RaXmlStateIpNetwork (parser_ptr, previous_state_ptr, attributes_ptr)");
}

void RaXmlStateIpNetwork::start_element(const xmlChar* name_ptr, const xmlChar** attributes_ptr) {
    QOV_FRAME("RaXmlStateIpNetwork::start_element (name_ptr, attributes_ptr)");
    if (named(this, name_ptr, RaXmlParser::kIpNode)) push<RaXmlStateIpNode>(this, attributes_ptr);
}

RaXmlStateIpNode::RaXmlStateIpNode(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr,
                                   const xmlChar** attributes_ptr)
    : NbxXmlState(parser_ptr, previous_state_ptr) {
    QOV_FRAME("RaXmlStateIpNode::RaXmlStateIpNode (parser_ptr, previous_state_ptr, attributes_ptr)");
    RaXmlParser* parser = ra_parser(this);
    // Each hname attribute makes a new node, while an IpNode without hname makes none and leaves
    // cur_node as it was.
    for_each_attribute(attributes_ptr, [&](int position, const xmlChar* name, const char* value) {
        if (parser->find_name(name, {RaXmlParser::kHname}) != RaXmlParser::kHname)
            return unknown_attribute("IpNode", position, name);
        RaIpNode* node = parser->new_cur_node();
        // A node whose name cannot be stored stays in the list, and the reading is marked
        // incomplete.
        if (node != nullptr && !node->set_name(value)) parser->set_out_of_memory();
    });
}

void RaXmlStateIpNode::start_element(const xmlChar* name_ptr, const xmlChar** attributes_ptr) {
    QOV_FRAME("RaXmlStateIpNode::start_element (name_ptr, attributes_ptr)");
    // Route tables and configs are the only children of a node that are followed.
    if (named(this, name_ptr, RaXmlParser::kIpRteTable))
        push<RaXmlStateIpRouteTable>(this, attributes_ptr);
    else if (named(this, name_ptr, RaXmlParser::kIpConfig))
        push<RaXmlStateIpConfig>(this, attributes_ptr);
}

// The flags are written for other readers; reachability needs neither.
RaXmlStateIpConfig::RaXmlStateIpConfig(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr,
                                       const xmlChar** /*attributes_ptr*/)
    : NbxXmlState(parser_ptr, previous_state_ptr) {
    QOV_FRAME("RaXmlStateIpConfig::RaXmlStateIpConfig (parser_ptr, previous_state_ptr, attributes_ptr)");
}

// Ignores every child, so nothing under IpConfig is read.
void RaXmlStateIpConfig::start_element(const xmlChar* /*name_ptr*/, const xmlChar** /*attributes_ptr*/) {
    QOV_FRAME("RaXmlStateIpConfig::start_element (name_ptr, attributes_ptr)");
}

RaXmlStateIpRouteTable::RaXmlStateIpRouteTable(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr,
                                               const xmlChar** /*attributes_ptr*/)
    : NbxXmlState(parser_ptr, previous_state_ptr) {
    QOV_FRAME(
        "RaXmlStateIpRouteTable::RaXmlStateIpRouteTable (parser_ptr, previous_state_ptr, attributes_ptr)");
}

void RaXmlStateIpRouteTable::start_element(const xmlChar* name_ptr, const xmlChar** attributes_ptr) {
    QOV_FRAME("RaXmlStateIpRouteTable::start_element (name_ptr, attributes_ptr)");
    if (named(this, name_ptr, RaXmlParser::kIpRteEntry)) push<RaXmlStateIpRouteEntry>(this, attributes_ptr);
}

RaXmlStateIpRouteEntry::RaXmlStateIpRouteEntry(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr,
                                               const xmlChar** attributes_ptr)
    : NbxXmlState(parser_ptr, previous_state_ptr) {
    QOV_FRAME(
        "RaXmlStateIpRouteEntry::RaXmlStateIpRouteEntry (parser_ptr, previous_state_ptr, attributes_ptr)");
    RaXmlParser* parser = ra_parser(this);
    // Next hops attach only to the entry this element makes, never to an
    // earlier one.
    parser->set_cur_rte_entry(nullptr);
    // Without attributes no entry is made and cur_rte_entry stays null, so this element's next
    // hops are dropped.
    if (attributes_ptr == nullptr) return;
    char addr[kAddressFieldSize] = "";
    char mask[kAddressFieldSize] = "";
    // A flag turns true only for a value that fits; when an attribute repeats, its last value
    // decides.
    bool addr_ok = false;
    bool mask_ok = false;
    // These point into the attribute array, which libxml2 owns only for this callback; both are
    // used before the constructor returns.
    const char* prot = nullptr;
    const char* process = nullptr;
    for_each_attribute(attributes_ptr, [&](int position, const xmlChar* name, const char* value) {
        switch (parser->find_name(
            name, {RaXmlParser::kAddr, RaXmlParser::kMask, RaXmlParser::kProt, RaXmlParser::kProcess})) {
        case RaXmlParser::kAddr:
            addr_ok = copy_field(addr, value);
            break;
        case RaXmlParser::kMask:
            // An empty mask is refused here, while an empty addr is left to kpl_ip_address_parse
            // to judge.
            mask_ok = copy_field(mask, value) && *value != '\0';
            break;
        case RaXmlParser::kProt:
            prot = value;
            break;
        case RaXmlParser::kProcess:
            process = value;
            break;
        default:
            unknown_attribute("IpRouteEntry", position, name);
        }
    });
    RaIpNode* node = parser->get_cur_node();
    KplT_IP_Address destination;
    // Anything short of a parsed address and mask drops the entry, and with cur_rte_entry still
    // null its next hops are dropped too.
    if (node == nullptr || !addr_ok || !mask_ok || kpl_ip_address_parse(addr, mask, &destination) != 1)
        return;
    RaIpRouteEntry* entry = node->add_ip_route();
    if (entry == nullptr) {
        parser->set_out_of_memory();
        return;
    }
    // The destination, protocol and process are all set before the sink is told, as RaRouteSink
    // expects.
    entry->set_destination(kpl_ip_address_value_get(destination), kpl_ip_address_mask_get(destination));
    if (prot != nullptr) entry->insert_protocol_as_string(prot);
    if (process != nullptr) entry->set_process(process);
    // The sink sees the entry before any of its next hops exist.
    if (!parser->route_read(node, entry)) {
        parser->set_out_of_memory();
        return;
    }
    // Only an entry that was fully made and reported becomes current.
    parser->set_cur_rte_entry(entry);
}

void RaXmlStateIpRouteEntry::start_element(const xmlChar* name_ptr, const xmlChar** attributes_ptr) {
    QOV_FRAME("RaXmlStateIpRouteEntry::start_element (name_ptr, attributes_ptr)");
    if (named(this, name_ptr, RaXmlParser::kIpNextHop)) push<RaXmlStateIpNextHop>(this, attributes_ptr);
}

RaXmlStateIpNextHop::RaXmlStateIpNextHop(NbxXmlParser* parser_ptr, NbxXmlState* previous_state_ptr,
                                         const xmlChar** attributes_ptr)
    : NbxXmlState(parser_ptr, previous_state_ptr) {
    QOV_FRAME("RaXmlStateIpNextHop::RaXmlStateIpNextHop (parser_ptr, previous_state_ptr, attributes_ptr)");
    // Without attributes no hop is made.
    if (attributes_ptr == nullptr) return;
    KplT_IP_Address address;
    bool addr_ok = false;
    // When those attributes are absent, the hop gets metric 0 and time -1.0.
    int metric = 0;
    double time = -1.0;
    RaXmlParser* parser = ra_parser(this);
    for_each_attribute(attributes_ptr, [&](int position, const xmlChar* name, const char* value) {
        switch (parser->find_name(name, {RaXmlParser::kAddr, RaXmlParser::kMetric, RaXmlParser::kTime})) {
        case RaXmlParser::kAddr:
            addr_ok = ra_host_address_parse(value, &address);
            break;
        case RaXmlParser::kMetric:
            metric = ra_text_to_int(value);
            break;
        case RaXmlParser::kTime:
            // Read through text_to_double, so "1.5" is still 1.5 under a process locale with a
            // decimal comma.
            time = text_to_double(value);
            break;
        default:
            unknown_attribute("IpNextHop", position, name);
        }
    });
    RaIpRouteEntry* entry = parser->get_cur_rte_entry();
    // A hop is skipped when its entry was dropped or its addr was missing or did not parse.
    if (entry == nullptr || !addr_ok) return;
    RaIpRouteNextHop* hop = entry->add_next_hop();
    if (hop == nullptr) {
        parser->set_out_of_memory();
        return;
    }
    hop->set_next_hop_addr(address);
    hop->set_metric(metric);
    hop->set_insert_time(time);
}

// No child of a next hop is followed.
void RaXmlStateIpNextHop::start_element(const xmlChar* /*name_ptr*/, const xmlChar** /*attributes_ptr*/) {
    QOV_FRAME("RaXmlStateIpNextHop::start_element (name_ptr, attributes_ptr)");
}
