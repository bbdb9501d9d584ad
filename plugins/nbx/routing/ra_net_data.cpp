/*
 * Builds the routing snapshot and writes its export file. Each object comes from its class's pool,
 * and each destructor deletes every object its host list owns. Every print method nests its
 * children's output inside its own element, so export_network_data produces one XML document from
 * the networks down to the next hops. Numbers pass through Number and addresses through Dotted, so
 * the text never depends on locale. ra_text_to_int and ra_host_address_parse are the readers'
 * helpers for process numbers and next-hop addresses.
 */
#include "routing/ra_net_data.hpp"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>

#include "xeq_owners.hpp"
#include "xml/nbx_xml.hpp"

NBX_POOL_DEFINE(RaIpNetwork, 1)
NBX_POOL_DEFINE(RaAtmNetwork, 1)
NBX_POOL_DEFINE(RaIpNode, 16)
NBX_POOL_DEFINE(RaIpRouteTable, 16)
NBX_POOL_DEFINE(RaIpRouteEntry, 32)
NBX_POOL_DEFINE(RaIpRouteNextHop, 32)

namespace {

// Pairs a protocol code with the name the file uses; the same table serves both directions of the
// conversion.
struct Protocol {
    int code;
    const char* name;
};

// In the order names are matched when read.
constexpr Protocol kProtocols[] = {
    {RAC_PROTOCOL_OSPF, "ospf"},     {RAC_PROTOCOL_RIP, "rip"},       {RAC_PROTOCOL_IGRP, "igrp"},
    {RAC_PROTOCOL_BGP, "bgp"},       {RAC_PROTOCOL_EIGRP, "eigrp"},   {RAC_PROTOCOL_ISIS, "isis"},
    {RAC_PROTOCOL_STATIC, "static"}, {RAC_PROTOCOL_DIRECT, "direct"}, {RAC_PROTOCOL_NONE, "none"},
};

const char* bool_text(bool value) { return value ? "true" : "false"; }

// The text lives only as long as the temporary, so it must be used within the one stream
// expression that makes it.
struct Dotted {
    char text[KPLC_IP_ADDRESS_TEXT_SIZE];
    explicit Dotted(uint32_t value) { kpl_ip_address_value_to_string(value, text); }
};

// Numbers of the file in its one spelling, whatever locale the process or
// the stream has: a decimal comma or digit grouping would be read back as
// another number. Times as printf's %g (6 significant digits) writes them
// in the C locale.
struct Number {
    // Both conversions are given at most 31 characters, which always leaves room for the
    // terminator that finish writes.
    char text[32];
    explicit Number(int value) { finish(std::to_chars(text, text + sizeof text - 1, value)); }
    explicit Number(double value) {
        // Precision 6 in general format matches %g: 12.5 gives "12.5" and 1234567.0 gives
        // "1.23457e+06".
        finish(std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 6));
    }

private:
    // On failure to_chars returns the end it was given (text + 31), so the terminator still falls
    // inside the buffer.
    void finish(std::to_chars_result result) { *result.ptr = '\0'; }
};

// Every element of list is taken as a T; the list must hold only T pointers.
template <typename T>
void print_all(const QovT_Ll_Desc* list, std::ostream* os) {
    for (int i = 0; i < kpl_list_size(list); ++i) static_cast<const T*>(kpl_list_access(list, i))->print(os);
}

} // namespace

// Fast path example: for "-42" the loop builds 4, then 42, reaches '\0' with two digits and
// returns -42. For "" or " 7" the loop stops with no digits, and strtoll gives 0 or 7.
int ra_text_to_int(const char* text) {
    if (text == nullptr) return 0;
    // The writer's plain decimal (a minus sign, then up to nine digits) is
    // read here at once; anything else (blanks, a plus sign, trailing text,
    // a value that may lie beyond int) as atoi reads it.
    const bool negative = *text == '-';
    int plain = 0;
    int digits = 0;
    for (const char* at = text + (negative ? 1 : 0);; ++at) {
        // The unsigned subtraction wraps for characters below '0', so the one test digit > 9
        // rejects anything that is not a digit, '\0' included.
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0';
        if (digit > 9) {
            if (*at == '\0' && digits > 0) return negative ? -plain : plain;
            break;
        }
        // A tenth digit leaves the fast path: nine digits (at most 999999999) always fit an int,
        // so plain never overflows.
        if (++digits > 9) break;
        plain = plain * 10 + static_cast<int>(digit);
    }
    // strtoll saturates at LLONG_MAX or LLONG_MIN, and the two tests below then clamp that result
    // to the range of int.
    const long long value = std::strtoll(text, nullptr, 10); // saturates on overflow
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// ---- process id -------------------------------------------------------------

RaIpRoutingProcessId::RaIpRoutingProcessId() : process(-1) {
    QOV_FRAME("RaIpRoutingProcessId::RaIpRoutingProcessId()");
}

void RaIpRoutingProcessId::set(const char* proc_num) {
    QOV_FRAME("RaIpRoutingProcessId::set(char *proc_num)");
    process = ra_text_to_int(proc_num);
}

void RaIpRoutingProcessId::print(std::ostream* os) const {
    QOV_FRAME("RaIpRoutingProcessId::print(std::ostream *os)");
    *os << Number(process).text;
}

// ---- next hop ----------------------------------------------------------------

RaIpRouteNextHop::RaIpRouteNextHop() : next_hop_addr{0, 0}, metric(0), insert_time(-1.0) {
    QOV_FRAME("RaIpRouteNextHop::RaIpRouteNextHop()");
}

RaIpRouteNextHop::~RaIpRouteNextHop() { QOV_FRAME("RaIpRouteNextHop::~RaIpRouteNextHop()"); }

// Without a mask text the host's parser gives a dotted quad the host mask
// itself, sparing a parse of "255.255.255.255" per next hop of a file; the
// "/len" form that it would then take is refused first.
bool ra_host_address_parse(const char* text, KplT_IP_Address* address) {
    // The '/' test must come first: with a null mask the parser would otherwise accept
    // "a.b.c.d/len" and take its mask.
    return text != nullptr && std::strchr(text, '/') == nullptr &&
           kpl_ip_address_parse(text, nullptr, address) == 1;
}

bool RaIpRouteNextHop::set_next_hop_addr(const char* addr) {
    return ra_host_address_parse(addr, &next_hop_addr);
}

void RaIpRouteNextHop::print(std::ostream* os) const {
    // Only the address value is written, not its mask; the reader gives a next hop the host mask
    // back when it parses the dotted quad.
    QOV_FRAME("RaIpRouteNextHop::print(*os)");
    *os << "<IpNextHop addr=\"" << Dotted(kpl_ip_address_value_get(next_hop_addr)).text << "\" metric=\""
        << Number(metric).text << "\" time=\"" << Number(insert_time).text << "\"/>\n";
}

// ---- route entry ---------------------------------------------------------------

RaIpRouteEntry::RaIpRouteEntry() : destination{0, 0}, protocol(RAC_PROTOCOL_NONE) {
    QOV_FRAME("RaIpRouteEntry::RaIpRouteEntry()");
    // The list must be initialised before add_next_hop or the destructor touches it.
    kpl_list_init(&next_hops);
}

RaIpRouteEntry::~RaIpRouteEntry() {
    QOV_FRAME("RaIpRouteEntry::~RaIpRouteEntry()");
    xeq::delete_objects<RaIpRouteNextHop>(&next_hops);
}

bool RaIpRouteEntry::set_destination(const char* addr, const char* mask) {
    // A null or empty mask would make the parser read "a.b.c.d/len" or a
    // host address: neither is what the two texts mean.
    if (mask == nullptr || *mask == '\0') return false;
    // Only a result of 1 counts as success; any other result returns false.
    return kpl_ip_address_parse(addr, mask, &destination) == 1;
}

void RaIpRouteEntry::set_destination(unsigned int value, unsigned int mask) {
    destination = kpl_ip_address_mask_set(kpl_ip_address_value_set(destination, value), mask);
}

// A linear scan of the table: RAC_PROTOCOL_NONE gives "none", and any code not in the table gives
// "ERROR".
const char* RaIpRouteEntry::get_protocol_as_string() const {
    QOV_FRAME("RaIpRouteEntry::get_protocol_as_string()");
    for (const Protocol& p : kProtocols)
        if (p.code == protocol) return p.name;
    return "ERROR";
}

void RaIpRouteEntry::insert_protocol_as_string(const char* proto_str) {
    QOV_FRAME("RaIpRouteEntry::insert_protocol_as_string(const char *proto_str)");
    // An empty text has '\0' as its first letter, which matches no name, so the code stays as it
    // was.
    if (proto_str == nullptr) return;
    // The names differ in their first letters but for "igrp" and "isis":
    // that letter spares most comparisons of a file's million entries.
    for (const Protocol& p : kProtocols)
        if (p.name[0] == proto_str[0] && std::strcmp(p.name, proto_str) == 0) {
            protocol = p.code;
            return;
        }
}

RaIpRouteNextHop* RaIpRouteEntry::add_next_hop() {
    QOV_FRAME("RaIpRouteEntry::add_next_hop()");
    return xeq::append_new<RaIpRouteNextHop>(&next_hops);
}

void RaIpRouteEntry::print(std::ostream* os) const {
    QOV_FRAME("RaIpRouteEntry::print(std::ostream *os)");
    *os << "<IpRteEntry addr=\"" << Dotted(kpl_ip_address_value_get(destination)).text << "\" mask=\""
        << Dotted(kpl_ip_address_mask_get(destination)).text << "\" prot=\"" << get_protocol_as_string()
        << "\" process=\"";
    // A process that was never set prints as -1.
    process.print(os);
    *os << "\">\n";
    // Each next hop is written as an empty element inside the entry's element, in insertion order.
    print_all<RaIpRouteNextHop>(&next_hops, os);
    *os << "</IpRteEntry>\n";
}

// ---- route table ------------------------------------------------------------------

RaIpRouteTable::RaIpRouteTable() : time(0.0) {
    QOV_FRAME("RaIpRouteTable::RaIpRouteTable()");
    kpl_list_init(&entries);
}

RaIpRouteTable::~RaIpRouteTable() {
    QOV_FRAME("RaIpRouteTable::~RaIpRouteTable()");
    xeq::delete_objects<RaIpRouteEntry>(&entries);
}

RaIpRouteEntry* RaIpRouteTable::add_route_entry() {
    QOV_FRAME("RaIpRouteTable::add_route_entry()");
    return xeq::append_new<RaIpRouteEntry>(&entries);
}

void RaIpRouteTable::print(std::ostream* os) const {
    QOV_FRAME("RaIpRouteTable::print(os)");
    *os << "<IpRteTable>\n";
    print_all<RaIpRouteEntry>(&entries, os);
    *os << "</IpRteTable>\n";
}

// ---- node ---------------------------------------------------------------------------

RaIpNode::RaIpNode()
    : name(nullptr), gateway(false), ip_cloud(false), route_table(new RaIpRouteTable), cell(nullptr) {
    QOV_FRAME("RaIpNode::RaIpNode()");
}

RaIpNode::RaIpNode(const char* name_text)
    : name(nullptr), gateway(false), ip_cloud(false), route_table(new RaIpRouteTable), cell(nullptr) {
    QOV_FRAME("RaIpNode::RaIpNode(name)");
    // If the copy fails, name stays null, and print then writes an empty hname.
    set_name(name_text);
}

RaIpNode::~RaIpNode() {
    QOV_FRAME("RaIpNode::~RaIpNode()");
    kpl_mem_free(name);
    // route_table is null only when its allocation failed in the constructor.
    delete route_table;
}

bool RaIpNode::set_name(const char* name_text) {
    QOV_FRAME("RaIpNode::set_name(name)");
    if (name_text == nullptr) return false;
    // The new copy is made before the old name is freed, so a failed copy keeps the old name.
    xeq::HostText copy = xeq::copy_text(name_text);
    if (copy == nullptr) return false;
    kpl_mem_free(name);
    name = copy.release();
    return true;
}

RaIpRouteEntry* RaIpNode::add_ip_route() {
    return route_table == nullptr ? nullptr : route_table->add_route_entry();
}

void RaIpNode::print(std::ostream* os) const {
    QOV_FRAME("RaIpNode::print(os)");
    // The escaped copy is owned here and freed right after it is written; a null result from the
    // conversion prints as an empty name.
    char* escaped = NbxXmlUtil::convert_xml_entities(name == nullptr ? "" : name);
    *os << "<IpNode hname=\"" << (escaped == nullptr ? "" : escaped) << "\">\n";
    kpl_mem_free(escaped);
    *os << "<IpConfig gateway=\"" << bool_text(gateway) << "\" cloud=\"" << bool_text(ip_cloud) << "\"/>\n";
    if (route_table != nullptr) route_table->print(os);
    *os << "</IpNode>\n";
}

// ---- networks ------------------------------------------------------------------------

RaIpNetwork::RaIpNetwork() : time(0.0) {
    QOV_FRAME("RaIpNetwork::RaIpNetwork()");
    kpl_list_init(&nodes);
}

RaIpNetwork::~RaIpNetwork() {
    QOV_FRAME("RaIpNetwork::~RaIpNetwork()");
    xeq::delete_objects<RaIpNode>(&nodes);
}

RaIpNode* RaIpNetwork::add_ip_node() {
    QOV_FRAME("RaIpNetwork::add_ip_node()");
    return xeq::append_new<RaIpNode>(&nodes);
}

void RaIpNetwork::print(std::ostream* os) const {
    QOV_FRAME("RaIpNetwork::print(os)");
    *os << "<IpNetwork>\n";
    // Unlike print_all, this loop puts a blank line after each node.
    for (int i = 0; i < kpl_list_size(&nodes); ++i) {
        static_cast<const RaIpNode*>(kpl_list_access(&nodes, i))->print(os);
        *os << '\n';
    }
    *os << "</IpNetwork>\n";
}

// Holds only a time: there is no list to initialise and nothing to delete.
RaAtmNetwork::RaAtmNetwork() : time(0.0) {}

RaNetData::RaNetData() {
    QOV_FRAME("RaNetData::RaNetData()");
    kpl_list_init(&ip_networks);
    kpl_list_init(&atm_networks);
}

RaNetData::~RaNetData() {
    QOV_FRAME("RaNetData::~RaNetData()");
    // Deleting each network deletes, in turn, its nodes, their tables, the entries and their next
    // hops.
    xeq::delete_objects<RaIpNetwork>(&ip_networks);
    xeq::delete_objects<RaAtmNetwork>(&atm_networks);
}

RaIpNetwork* RaNetData::add_ip_network() {
    QOV_FRAME("RaNetData::add_ip_network()");
    return xeq::append_new<RaIpNetwork>(&ip_networks);
}

RaAtmNetwork* RaNetData::add_atm_network() {
    QOV_FRAME("RaNetData::add_atm_network()");
    return xeq::append_new<RaAtmNetwork>(&atm_networks);
}

KplT_Compcode RaNetData::export_network_data(const std::string& filename) const {
    QOV_FRAME("RaNetData::export_data(filename)");
    // trunc discards any earlier contents, so a failed write never leaves old data mixed with new.
    std::ofstream file(filename, std::ios::out | std::ios::trunc);
    if (!file.is_open()) return RAC_EXPORT_OPEN_FAILED;
    file << "<?xml version=\"1.0\"?>\n<NetData>\n";
    print_all<RaIpNetwork>(&ip_networks, &file);
    file << "</NetData>\n";
    // close flushes the buffered output, so the fail test after it also catches errors from that
    // last write.
    file.close();
    return file.fail() ? RAC_EXPORT_WRITE_FAILED : RAC_EXPORT_DONE;
}
