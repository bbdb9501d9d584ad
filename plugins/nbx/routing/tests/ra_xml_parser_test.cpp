/*
 * Tests ra_xml_read_routers, which reads the export format into one list of RaIpNode routers, and
 * the RaXmlParser event handler behind it. Most tests write XML to a temporary file, read it back
 * through ReadRouters and compare describe's text, which has one line per router. document wraps a
 * body in the NetData and IpNetwork elements. Cases cover document shapes, skipped and partial
 * elements, unknown-attribute messages on stdout, and a round trip through RaNetData's writer.
 * They also cover an RaRouteSink that is told of each entry and can stop the reading, and numbers
 * and times that must match the C locale and strtod bit for bit.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "comma_locale.hpp"
#include "describe.hpp"
#include "routing/ra_xml_parser.hpp"
#include "temp_dir.hpp"
#include "xeq_owners.hpp"

namespace {

// The routers read from a file, deleted at the end of the test.
struct ReadRouters {
    // Holds what ra_xml_read_routers returns: an empty list for a file that cannot be opened, and
    // null when a sink refuses an entry.
    xeq::ObjectList<RaIpNode> routers;
    explicit ReadRouters(const std::string& path, RaRouteSink* sink = nullptr)
        : routers(ra_xml_read_routers(path.c_str(), sink)) {}
    std::string text() const { return describe(routers.get()); }
};

// Gives "(null)" for a missing list, so the comparison fails with readable text besides the
// EXPECT_NE.
std::string read_text(const std::string& xml) {
    TempDir dir;
    ReadRouters read(dir.write("r.atv.xml", xml));
    EXPECT_NE(read.routers, nullptr);
    return read.routers == nullptr ? "(null)" : read.text();
}

std::string document(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<NetData>\n<IpNetwork>\n" + body + "</IpNetwork>\n</NetData>\n";
}

const char* const kEntry = "<IpRteEntry addr=\"10.1.0.0\" mask=\"255.255.0.0\" prot=\"ospf\" process=\"1\">"
                           "<IpNextHop addr=\"10.0.0.2\" metric=\"20\" time=\"3\"/></IpRteEntry>";

TEST(RaXmlParser, ReadsTheGoldenSnapshot) {
    ReadRouters read(ROUTING_GOLDEN_DIR "/snapshot.atv.xml");
    ASSERT_NE(read.routers, nullptr);
    // The escaped name comes back unescaped, and the hop written without a time reads as -1. The
    // code-9 entry, written as ERROR, reads back as none with process -1, and the node without
    // routes ends its line after the colon.
    EXPECT_EQ(read.text(),
              "top.campus.r<1> & \"core\": 10.1.0.0/16 ospf 1 [10.0.0.2 20 -1, 10.0.0.3 20 12.25]; "
              "0.0.0.0/0 none -1 []; "
              "192.168.1.7/32 static 0 [10.0.0.9 1 1.23457e+06, 10.0.0.10 -5 0.0001, 10.0.0.11 0 1e-05]\n"
              "top.campus.r2:\n");
}

TEST(RaXmlParser, AFileThatCannotBeOpenedGivesNoRouters) {
    // A file that cannot be opened gives an empty list, not null.
    ReadRouters read("/no/such/dir/r.atv.xml");
    ASSERT_NE(read.routers, nullptr);
    EXPECT_EQ(read.text(), "");
}

TEST(RaXmlParser, DocumentShapes) {
    // Only a NetData root is read, and two nodes with one name stay two nodes. An unknown, ERROR
    // or differently cased protocol leaves none; a missing metric reads as 0 and a missing time as
    // -1. An unexpected element inside IpNode ends the reading there, so node b is lost as well.
    // An IpNode without hname adds its routes to the node before it, or drops them if there is
    // none. A truncated file keeps the entries whose start tags were read, but not the cut-off
    // hop.
    const struct {
        const char* what;
        std::string xml;
        // An entry is kept only if both addr and mask are valid: zero-padded octets, a five-part
        // mask, a non-contiguous mask or a /8 suffix drop it with its hops. A hop needs a dotted
        // host address with no suffix. A metric clamps to 2147483647, and times follow atof: "abc"
        // gives 0, " 3x" gives 3 and "0x10" gives 16.
        const char* expected;
    } cases[] = {
        {"root other than NetData", "<Other><IpNetwork><IpNode hname=\"a\"/></IpNetwork></Other>", ""},
        {"empty NetData", "<NetData/>", ""},
        {"two nodes with one name",
         document(std::string("<IpNode hname=\"a\"><IpRteTable>") + kEntry +
                  "</IpRteTable></IpNode>"
                  "<IpNode hname=\"a\"/>"),
         "a: 10.1.0.0/16 ospf 1 [10.0.0.2 20 3]\na:\n"},
        {"attribute order does not matter",
         document("<IpNode hname=\"a\"><IpRteTable><IpRteEntry process=\"3\" prot=\"bgp\" mask=\"255.0.0.0\" "
                  "addr=\"10.0.0.0\"><IpNextHop time=\"2.5\" metric=\"7\" addr=\"1.2.3.4\"/></IpRteEntry>"
                  "</IpRteTable></IpNode>"),
         "a: 10.0.0.0/8 bgp 3 [1.2.3.4 7 2.5]\n"},
        {"unknown or ERROR protocol leaves none; missing time is unknown",
         document("<IpNode hname=\"a\"><IpRteTable><IpRteEntry addr=\"10.0.0.0\" mask=\"255.0.0.0\" "
                  "prot=\"ERROR\"><IpNextHop addr=\"1.2.3.4\"/></IpRteEntry><IpRteEntry addr=\"10.0.0.0\" "
                  "mask=\"255.0.0.0\" prot=\"Ospf\"/></IpRteTable></IpNode>"),
         "a: 10.0.0.0/8 none -1 [1.2.3.4 0 -1]; 10.0.0.0/8 none -1 []\n"},
        {"an unexpected element inside IpNode ends it early",
         document(std::string("<IpNode hname=\"a\"><Unexpected/><IpRteTable>") + kEntry +
                  "</IpRteTable></IpNode><IpNode hname=\"b\"/>"),
         "a:\n"},
        {"IpNode without hname attaches to the node before",
         document(std::string("<IpNode hname=\"a\"/><IpNode><IpRteTable>") + kEntry +
                  "</IpRteTable></IpNode>"),
         "a: 10.1.0.0/16 ospf 1 [10.0.0.2 20 3]\n"},
        {"entries before any named node are skipped",
         document(std::string("<IpNode><IpRteTable>") + kEntry +
                  "</IpRteTable></IpNode><IpNode hname=\"a\"/>"),
         "a:\n"},
        {"entries without a usable destination are skipped with their next hops",
         document(std::string("<IpNode hname=\"a\"><IpRteTable>") + kEntry +
                  "<IpRteEntry addr=\"10.2.0.0\" prot=\"rip\"><IpNextHop addr=\"9.9.9.9\"/></IpRteEntry>"
                  "<IpRteEntry mask=\"255.0.0.0\"><IpNextHop addr=\"9.9.9.8\"/></IpRteEntry>"
                  "<IpRteEntry addr=\"10.2.0.0\" mask=\"\"><IpNextHop addr=\"9.9.9.7\"/></IpRteEntry>"
                  "<IpRteEntry addr=\"010.002.000.0000\" mask=\"255.0.0.0\"/>"
                  "<IpRteEntry addr=\"10.0.0.0\" mask=\"255.255.255.255.0\"/>"
                  "<IpRteEntry addr=\"10.0.0.0\" mask=\"255.0.255.0\"/>"
                  "<IpRteEntry addr=\"10.0.0.0/8\" mask=\"255.0.0.0\"/>"
                  "<IpRteEntry addr=\"10.3.0.0\" mask=\"255.255.0.0\" prot=\"isis\"/>"
                  "</IpRteTable></IpNode>"),
         "a: 10.1.0.0/16 ospf 1 [10.0.0.2 20 3]; 10.3.0.0/16 isis -1 []\n"},
        {"next hops of an entry without attributes, or without a valid addr, are skipped",
         document(std::string("<IpNode hname=\"a\"><IpRteTable>") + kEntry +
                  "<IpRteEntry><IpNextHop addr=\"9.9.9.9\"/></IpRteEntry></IpRteTable></IpNode>"
                  "<IpNode hname=\"b\"><IpRteTable><IpRteEntry addr=\"10.0.0.0\" mask=\"255.0.0.0\">"
                  "<IpNextHop metric=\"1\"/><IpNextHop addr=\"1.2.3\"/><IpNextHop/>"
                  "<IpNextHop addr=\"1.2.3.4\" metric=\"99999999999\" time=\"abc\"/>"
                  "</IpRteEntry></IpRteTable></IpNode>"),
         "a: 10.1.0.0/16 ospf 1 [10.0.0.2 20 3]\nb: 10.0.0.0/8 none -1 [1.2.3.4 2147483647 0]\n"},
        {"next hop addresses are host addresses; times are read as atof reads them",
         document("<IpNode hname=\"a\"><IpRteTable><IpRteEntry addr=\"10.0.0.0\" mask=\"255.0.0.0\">"
                  "<IpNextHop addr=\"1.2.3.4/24\"/><IpNextHop addr=\"1.2.3.5\" time=\"+2.5\"/>"
                  "<IpNextHop addr=\"1.2.3.6\" time=\" 3x\"/><IpNextHop addr=\"1.2.3.7\" time=\"0x10\"/>"
                  "<IpNextHop addr=\"1.2.3.8\" time=\"1.5e+06\"/></IpRteEntry></IpRteTable></IpNode>"),
         "a: 10.0.0.0/8 none -1 [1.2.3.5 0 2.5, 1.2.3.6 0 3, 1.2.3.7 0 16, 1.2.3.8 0 1.5e+06]\n"},
        {"a truncated file keeps what was read",
         "<NetData><IpNetwork><IpNode hname=\"a\"><IpRteTable>" + std::string(kEntry) +
             "<IpRteEntry addr=\"10.9.0.0\" mask=\"255.255.0.0\"><IpNextHop addr=\"1.1.1.1\" metr",
         "a: 10.1.0.0/16 ospf 1 [10.0.0.2 20 3]; 10.9.0.0/16 none -1 []\n"},
    };
    // The what text names the case that failed.
    for (const auto& c : cases) EXPECT_EQ(read_text(c.xml), c.expected) << c.what;
}

// Unknown attributes are printed with their index in the name-value array, which counts names and
// values alike: colour is at 0, weight at 2 after addr, and via at 6 after addr, metric and time.
// The output shows nothing for IpConfig's odd attribute.
TEST(RaXmlParser, ReportsUnknownAttributesByPosition) {
    testing::internal::CaptureStdout();
    const std::string text = read_text(document(
        "<IpNode colour=\"red\" hname=\"a\"><IpConfig gateway=\"true\" odd=\"1\"/><IpRteTable>"
        "<IpRteEntry addr=\"10.0.0.0\" weight=\"2\" mask=\"255.0.0.0\">"
        "<IpNextHop addr=\"1.2.3.4\" metric=\"1\" time=\"1\" via=\"x\"/></IpRteEntry></IpRteTable></IpNode>"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "IpNode: Unknown attribute 0, 'colour'\n"
                                                      "IpRouteEntry: Unknown attribute 2, 'weight'\n"
                                                      "IpNextHop: Unknown attribute 6, 'via'\n");
    // The unknown attributes are only reported; the known ones are still used.
    EXPECT_EQ(text, "a: 10.0.0.0/8 none -1 [1.2.3.4 1 1]\n");
}

// Every entry the sink is told of, as "router: addr/len prot process",
// checking that it is the last of its router's table and has no next hop
// yet when told.
class RecordingSink final : public RaRouteSink {
public:
    // Called as each entry is read, before its next hops. It checks that the entry is already the
    // last one in its node's table. Returning false stops the reading: with accepted = 1, the
    // first call leaves 0 and returns true, and the second leaves -1 and returns false.
    bool route_read(RaIpNode* node, RaIpRouteEntry* entry) override {
        const QovT_Ll_Desc* table = node->get_route_table()->get_entries();
        EXPECT_EQ(kpl_list_access(table, kpl_list_size(table) - 1), entry);
        EXPECT_EQ(kpl_list_size(entry->get_next_hops()), 0);
        told += std::string(node->get_name()) + ": " + describe_route(*entry) + "\n";
        return --accepted >= 0;
    }
    std::string told;
    // Large enough that the round trip never runs out.
    int accepted = 1 << 30; // entries taken before the sink runs out of memory
};

TEST(RaXmlParser, RoundTripsWhatTheWriterWrites) {
    // A fixed seed makes the generated data the same on each run.
    std::mt19937 random(20261211);
    RaNetData data;
    int entries = 0;
    const char* const names[] = {"top.core.r", "top.edge<&>.r", "top.\"lab\".r'"};
    for (int n = 0; n < 2; ++n) {
        RaIpNetwork* network = data.add_ip_network();
        for (int r = 0; r < 12; ++r) {
            RaIpNode* node = network->add_ip_node();
            // The names carry XML special characters, and n * 100 + r keeps them distinct across
            // the two networks.
            node->set_name((names[r % 3] + std::to_string(n * 100 + r)).c_str());
            node->set_gateway(r % 2 == 0);
            const int count = static_cast<int>(random() % 40);
            for (int e = 0; e < count; ++e, ++entries) {
                RaIpRouteEntry* entry = node->add_ip_route();
                const int length = static_cast<int>(random() % 33);
                // Length 0 gives mask 0 without shifting by 32; length 24 gives ~0u << 8 =
                // 0xFFFFFF00, and the address is masked to match.
                const uint32_t mask = length == 0 ? 0 : ~0u << (32 - length);
                entry->set_destination(static_cast<uint32_t>(random()) & mask, mask);
                // Protocols run from -1 to 7, which are all named codes, and processes from -1 to
                // 3, so every value survives as text.
                entry->set_protocol(static_cast<int>(random() % 9) - 1);
                entry->set_process(static_cast<int>(random() % 5) - 1);
                const int hops = static_cast<int>(random() % 5);
                for (int h = 0; h < hops; ++h) {
                    RaIpRouteNextHop* hop = entry->add_next_hop();
                    hop->set_next_hop_addr(dotted(static_cast<uint32_t>(random())).c_str());
                    hop->set_metric(static_cast<int>(random() % 100000) - 10);
                    // Three hops in four get a time that is a multiple of 0.25 below 10000, which
                    // prints and reads back exactly; the rest keep the default time.
                    if (random() % 4) hop->set_insert_time(static_cast<double>(random() % 40000) / 4);
                }
            }
        }
    }
    TempDir dir;
    ASSERT_EQ(data.export_network_data(dir.file("rt.atv.xml")), RAC_EXPORT_DONE);
    RecordingSink sink;
    ReadRouters read(dir.file("rt.atv.xml"), &sink);
    ASSERT_NE(read.routers, nullptr);
    // The nodes of both networks come back in one list, in file order.
    EXPECT_EQ(read.text(), describe(data));
    // The sink is told of every entry once, in file order.
    std::string in_file_order;
    for (int i = 0; i < kpl_list_size(read.routers.get()); ++i) {
        const auto* node = static_cast<const RaIpNode*>(kpl_list_access(read.routers.get(), i));
        const QovT_Ll_Desc* table = node->get_route_table()->get_entries();
        for (int e = 0; e < kpl_list_size(table); ++e)
            in_file_order += std::string(node->get_name()) + ": " +
                             describe_route(*static_cast<const RaIpRouteEntry*>(kpl_list_access(table, e))) +
                             "\n";
    }
    // The number of lines equals the number of entries made, so no entry is reported twice or
    // missed.
    EXPECT_EQ(std::count(sink.told.begin(), sink.told.end(), '\n'), entries);
    EXPECT_EQ(sink.told, in_file_order);
}

// A sink out of memory makes the whole reading fail: routers lacking some
// of their routes are never handed out.
TEST(RaXmlParser, ASinkOutOfMemoryFailsTheReading) {
    TempDir dir;
    const std::string path = dir.write("r.atv.xml", document(std::string("<IpNode hname=\"a\"><IpRteTable>") +
                                                             kEntry + kEntry + "</IpRteTable></IpNode>"));
    // With accepted 0 the first entry is refused, and with 1 the second is; either way the result
    // is null, while 2 lets both through.
    for (int accepted = 0; accepted < 2; ++accepted) {
        RecordingSink sink;
        sink.accepted = accepted;
        EXPECT_EQ(ReadRouters(path, &sink).routers, nullptr) << accepted;
    }
    RecordingSink sink;
    sink.accepted = 2;
    EXPECT_NE(ReadRouters(path, &sink).routers, nullptr);
}

// Numbers read as in the C locale whatever the process's locale: the plain
// forms and those that take the slower path (a blank, a sign).
TEST(RaXmlParser, ReadsNumbersWhateverTheLocale) {
    // The second and third hops carry a leading blank or a plus sign.
    const std::string xml =
        document("<IpNode hname=\"r\"><IpRteTable>"
                 "<IpRteEntry addr=\"10.1.0.0\" mask=\"255.255.0.0\" prot=\"ospf\" process=\"123456\">"
                 "<IpNextHop addr=\"10.0.0.2\" metric=\"100000\" time=\"12.25\"/>"
                 "<IpNextHop addr=\"10.0.0.3\" metric=\" 7\" time=\" 12.25\"/>"
                 "<IpNextHop addr=\"10.0.0.4\" metric=\"+7\" time=\"+1.5e3\"/>"
                 "</IpRteEntry></IpRteTable></IpNode>");
    // The reference text is read under the default locale, before comma is put in place.
    const std::string expected = read_text(xml);
    EXPECT_EQ(expected, "r: 10.1.0.0/16 ospf 123456 [10.0.0.2 100000 12.25, 10.0.0.3 7 12.25, "
                        "10.0.0.4 7 1500]\n");
    TempDir dir;
    const std::string path = dir.write("r.atv.xml", xml);
    xeq::ObjectList<RaIpNode> routers;
    {
        const CommaLocale comma;
        if (!comma.c_locale_set()) std::puts("no comma locale to be had: the C library's part is not tried");
        routers.reset(ra_xml_read_routers(path.c_str(), nullptr));
    }
    ASSERT_NE(routers, nullptr);
    EXPECT_EQ(describe(routers.get()), expected);
}

// Times as strtod reads them in the C locale, bit for bit: the writer's
// short decimals, which take a shortcut, and the forms around its limits.
TEST(RaXmlParser, ReadsTimesExactlyAsStrtod) {
    // Hand-picked forms: signed zero, a bare point or sign, a second point, 15 to 17 significant
    // digits, tiny fractions, exponents and leading zeros.
    std::vector<std::string> times = {"0",
                                      "-0",
                                      "2.5",
                                      "155.75",
                                      "0.1",
                                      "-0.1",
                                      "5.",
                                      ".5",
                                      "-.5",
                                      ".",
                                      "-",
                                      "1.2.3",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "0.0000000000000001",
                                      "999999999999999.9",
                                      "3.14159265358979",
                                      "12345678901234567.5",
                                      "1e3",
                                      "7E-2",
                                      "00000000000000000001.5"};
    std::mt19937 random(20261213);
    // Each random time joins up to 9 and up to 6 digits and puts a point anywhere, including at
    // either end; one in four is negative.
    for (int i = 0; i < 2000; ++i) {
        std::string digits = std::to_string(random() % 1000000000) + std::to_string(random() % 1000000);
        const size_t point = random() % (digits.size() + 1);
        digits.insert(point, ".");
        times.push_back((random() % 4 == 0 ? "-" : "") + digits);
    }
    std::string body = "<IpNode hname=\"r\"><IpRteTable><IpRteEntry addr=\"10.0.0.0\" mask=\"255.0.0.0\">";
    for (const std::string& time : times) body += "<IpNextHop addr=\"1.2.3.4\" time=\"" + time + "\"/>";
    body += "</IpRteEntry></IpRteTable></IpNode>";
    TempDir dir;
    ReadRouters read(dir.write("t.atv.xml", document(body)));
    ASSERT_NE(read.routers, nullptr);
    const auto* node = static_cast<const RaIpNode*>(kpl_list_access(read.routers.get(), 0));
    const auto* entry =
        static_cast<const RaIpRouteEntry*>(kpl_list_access(node->get_route_table()->get_entries(), 0));
    ASSERT_EQ(kpl_list_size(entry->get_next_hops()), static_cast<int>(times.size()));
    // strtod_l in the C locale is the reference. memcmp compares the bits, so -0 and 0 are told
    // apart and both values must be identical.
    const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    for (size_t i = 0; i < times.size(); ++i) {
        const auto* hop = static_cast<const RaIpRouteNextHop*>(
            kpl_list_access(entry->get_next_hops(), static_cast<int>(i)));
        const double expected = strtod_l(times[i].c_str(), nullptr, c_locale);
        const double read_time = hop->get_insert_time();
        EXPECT_EQ(std::memcmp(&expected, &read_time, sizeof expected), 0)
            << times[i] << ": " << hop->get_insert_time() << " against " << expected;
    }
    freelocale(c_locale);
}

// The names of events a caller delivers itself, not out of libxml2's
// dictionary, are told apart by their text.
TEST(RaXmlParser, NamesFromOutsideTheDictionaryAreReadByTheirText) {
    // The test drives the parser's events directly. Its names are ordinary strings rather than
    // libxml2 dictionary entries, so the parser must compare them by text, not by address.
    auto* parser = new RaXmlParser;
    parser->start_document();      // no parse under way: nothing is interned
    std::deque<std::string> texts; // names stay where they are as more are added
    auto name = [&](const char* text) {
        texts.emplace_back(text);
        return reinterpret_cast<const xmlChar*>(texts.back().c_str());
    };
    const xmlChar* node_attributes[] = {name("hname"), name("r1"), nullptr};
    const xmlChar* entry_attributes[] = {name("mask"), name("255.255.0.0"), name("addr"), name("10.1.0.0"),
                                         name("prot"), name("bgp"),         nullptr};
    const xmlChar* hop_attributes[] = {name("time"), name("4.5"), name("addr"), name("10.0.0.9"), nullptr};
    // Elements without attributes are passed a null array.
    for (const char* element : {"NetData", "IpNetwork"}) parser->start_element(name(element), nullptr);
    parser->start_element(name("IpNode"), node_attributes);
    parser->start_element(name("IpRteTable"), nullptr);
    parser->start_element(name("IpRteEntry"), entry_attributes);
    parser->start_element(name("IpNextHop"), hop_attributes);
    while (parser->get_state() != nullptr) delete parser->get_state();
    // The loop above deletes each state left by the open elements. The node list is then held in
    // routers and is still read after the parser is deleted.
    const xeq::ObjectList<RaIpNode> routers(parser->get_node_list());
    delete parser;
    // The entry gave no process, so it reads -1, and the hop gave no metric, so it reads 0.
    EXPECT_EQ(describe(routers.get()), "r1: 10.1.0.0/16 bgp -1 [10.0.0.9 0 4.5]\n");
}

} // namespace
