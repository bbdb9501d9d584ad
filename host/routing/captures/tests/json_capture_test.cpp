// The JSON forms of captured tables, read through read_capture: what each
// keeps of a route, which entries and next hops it passes over and why,
// and the captures it refuses with their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "capture.hpp"
#include "format.hpp"

namespace routeimport {
namespace {

// "PREFIX PROTOCOL PROCESS DISTANCE/METRIC [HOP@AGE ...]".
std::string describe(const routesim::Route& route) {
    // Renders a route in the form the expected strings use, so one string compares prefix,
    // protocol name, process, distance/metric and every next hop with its age at once; the
    // expectations show a process of -1 where the capture gives no instance.
    std::string text = routesim::to_string(route.prefix) + " " + routeexport::protocol_name(route.protocol) +
                       " " + std::to_string(route.process) + " " + std::to_string(route.distance) + "/" +
                       std::to_string(route.metric);
    for (const routesim::NextHop& hop : route.next_hops) {
        char age[32];
        // %g prints whole seconds without a fraction, so an uptime of 01:02:03 reads 3723 and one
        // of 2d03h04m reads 183840 (2*86400 + 3*3600 + 4*60); a hop whose age is not known shows
        // -1.
        std::snprintf(age, sizeof age, "%g", hop.time);
        text += " " + routesim::dotted(hop.address) + "@" + age;
    }
    return text;
}

// One capture, read with default options apart from the table asked for, and the three lists it
// must yield, each compared whole and in order.
struct ReadCase {
    const char* name;
    const char* text;
    const char* table; // asked for; empty: the default one
    // Name of the JSON form the reader recognised: prefix entries keyed by prefix, routes under
    // "vrfs", or a YANG RIB.
    const char* format;
    // Every table the capture holds, read or not, in the order first met; a table holding no
    // prefix, such as BLUE in the by-name case, is not among them.
    std::vector<std::string> tables;
    // describe() strings of the routes kept, in prefix order.
    std::vector<std::string> routes;
    std::vector<std::string> skipped; // "LINE reason"
};

const ReadCase kReadCases[] = {
    {"selected_entry_with_used_next_hops",
     R"({
  "10.1.0.0\/24": [
    {"prefix": "10.1.0.0/24", "protocol": "ospf", "instance": 3, "distance": 110, "metric": 20,
     "uptime": "01:02:03",
     "nexthops": [{"fib": true, "ip": "10.0.0.2", "interfaceName": "eth0", "active": true},
                  {"ip": "10.0.0.9", "interfaceName": "eth1", "active": true},
                  {"fib": true, "ip": "10.0.0.1", "interfaceName": "eth2", "active": true}],
     "selected": true},
    {"protocol": "static", "distance": 1, "metric": 0,
     "nexthops": [{"fib": true, "ip": "10.0.0.7"}]}
  ],
  "10.2.0.0/16": [{"protocol": "bgp", "selected": true, "distance": 20, "metric": 0, "uptime": "2d03h04m",
                   "nexthops": [{"fib": true, "ip": "10.0.0.3"}]}]
})",
     "",
     "JSON prefix entries",
     {"default"},
     {"10.1.0.0/24 ospf 3 110/20 10.0.0.1@3723 10.0.0.2@3723", "10.2.0.0/16 bgp -1 20/0 10.0.0.3@183840"},
     {"3 next hop not used", "9 route not selected"}},
    {"addressless_next_hops_and_entries_without_any",
     R"({
"0.0.0.0/0": [{"protocol": "kernel", "selected": true, "nexthops": [{"fib": true, "blackhole": true}]}],
"192.0.2.0/24": [{"protocol": "connected", "selected": true,
                  "nexthops": [{"fib": true, "directlyConnected": true, "interfaceName": "eth0"}]}],
"192.0.2.1/32": [{"protocol": "local", "installed": true},
                 {"protocol": "connected", "selected": true}],
"198.51.100.0/24": [{"protocol": "eigrp", "selected": true, "distance": 90, "metric": 3072,
                     "nexthops": [{"fib": true, "ip": "fe80::1", "afi": "ipv6"}, {"fib": true, "ip": "192.0.2.9"}]}]
})",
     "",
     "JSON prefix entries",
     {"default"},
     {"0.0.0.0/0 none -1 0/0 0.0.0.0@-1", "192.0.2.0/24 direct -1 0/0 0.0.0.0@-1",
      "192.0.2.1/32 direct -1 0/0", "198.51.100.0/24 eigrp -1 90/3072 192.0.2.9@-1"},
     {"5 route not selected", "7 IPv6 next hop"}},
    // Members the reader does not read are passed over as the stream goes
    // by, whatever they hold (names it reads, containers, lists): an entry
    // of many of them was once read in time growing with their square.
    {"members_not_read_are_passed_over",
     R"({"10.1.0.0/24": [
  {"labels": [16001, {"selected": false}], "protocol": "ospf",
   "extra": {"protocol": "bgp", "nexthops": [{"fib": true, "ip": "10.9.9.9"}], "deep": [[[{"metric": 7}]]]},
   "selected": true, "distance": 110, "metric": 20,
   "nexthops": [{"weight": {"fib": false}, "fib": true, "ip": "10.0.0.2", "labels": [1, 2]}],
   "after": [], "more": {}}
]})",
     "",
     "JSON prefix entries",
     {"default"},
     {"10.1.0.0/24 ospf -1 110/20 10.0.0.2@-1"},
     {}},
    {"installed_entries_where_none_says_whether_selected",
     R"({"10.9.0.0/24": [{"protocol": "static", "vrfName": "RED", "installed": true, "table": 1,
                   "nexthops": [{"fib": true, "ip": "192.0.2.254", "vrf": "default"}]}],
  "10.8.0.0/24": [{"protocol": "isis", "vrfName": "RED", "nexthops": [{"ip": "192.0.2.1"}]}]})",
     "RED",
     "JSON prefix entries",
     {"RED"},
     {"10.9.0.0/24 static -1 0/0 192.0.2.254@-1"},
     {"3 route not selected"}},
    {"selected_entry_whose_next_hops_are_all_unused",
     R"({"10.7.0.0/24": [{"protocol": "ospf", "selected": true,
                   "nexthops": [{"fib": false, "ip": "192.0.2.1"}, {"fib": false, "ip": "192.0.2.2"}]}]})",
     "",
     "JSON prefix entries",
     {"default"},
     {},
     {"1 next hop not used", "1 next hop not used", "1 selected route without installed next hop"}},
    {"other_tables_and_families_are_reported_not_read",
     R"({"10.1.0.0/24": [{"protocol": "static", "selected": true, "vrfName": "BLUE"}],
"2001:db8::\/32": [{"protocol": "static", "selected": true}],
"10.2.0.0/24": [{"protocol": "static", "selected": true}]})",
     "",
     "JSON prefix entries",
     {"BLUE", "default ipv6-unicast", "default"},
     {"10.2.0.0/24 static -1 0/0"},
     {"1 in another table", "2 in another table"}},
    {"prompt_and_command_before_and_a_prompt_after",
     "\nedge# show ip route json\n{\"10.4.0.0/24\": [{\"protocol\": \"static\", \"selected\": true},\n"
     "  {\"protocol\": \"ospf\"}]}\nedge#\n",
     "",
     "JSON prefix entries",
     {"default"},
     {"10.4.0.0/24 static -1 0/0"},
     {"2 prompt or command", "5 prompt or command", "4 route not selected"}},
    {"tables_by_name_each_with_its_prefixes",
     R"({"default": {"10.1.0.0/24": [{"protocol": "connected", "selected": true}]},
 "RED": {
  "10.2.0.0/24": [{"protocol": "static", "selected": true, "nexthops": [{"fib": true, "ip": "192.0.2.5"}]}],
  "10.3.0.0/24": [{"protocol": "bgp", "nexthops": [{"ip": "192.0.2.6"}]}]},
 "BLUE": {}})",
     "RED",
     "JSON prefix entries",
     {"default", "RED"},
     {"10.2.0.0/24 static -1 0/0 192.0.2.5@-1"},
     {"1 in another table", "4 route not selected"}},
    {"empty_table", "{ }\n", "", "JSON prefix entries", {"default"}, {}, {}},
    // Names and texts with escapes are read unescaped, also when the
    // entries of several prefixes are held at once and then let go.
    {"escaped_names_and_texts",
     R"({"10.1.0.0\/24": [{"prot\u006fcol": "os\u0070f", "selected": true, "note": "a \"quoted\" \u00e9",
                    "nexthops": [{"fib": true, "ip": "10.0.0.\u0032"}], "uptime": "01:0\u0030:00"},
                   {"protocol": "st\u0061tic", "installed": true}],
 "10.2.0.0/24": [{"protocol": "b\u0067p", "selected": true, "vrfName": "d\u0065fault",
                  "nexthops": [{"fib": true, "ip": "\u0031\u0030.0.0.3"}]}]})",
     "",
     "JSON prefix entries",
     {"default"},
     {"10.1.0.0/24 ospf -1 0/0 10.0.0.2@3600", "10.2.0.0/24 bgp -1 0/0 10.0.0.3@-1"},
     {"3 route not selected"}},
    {"vrf_routes_of_the_table_asked_for",
     R"({"vrfs": {
  "default": {"routes": {"10.5.0.0/24": {"routeType": "eBGP", "preference": 20, "metric": 0,
                                         "vias": [{"nexthopAddr": "192.0.2.1", "interface": "Et1"}]}}},
  "BLUE": {
    "routes": {
      "10.6.0.0/24": {"routeType": "OSPF inter area", "preference": 110, "metric": 30,
                      "vias": [{"nexthopAddr": "192.0.2.6", "interface": "Et2"},
                               {"nexthopAddr": "192.0.2.5", "interface": "Et3"}]},
      "10.6.1.0/24": {"routeType": "connected", "preference": 0, "metric": 1, "vias": [{"interface": "Et2"}]},
      "10.6.2.0/24": {"routeType": "static", "preference": 1, "metric": 0, "routeAction": "drop", "vias": []},
      "10.6.3.0/24": {"routeType": "ISIS level 2", "preference": 115, "metric": 10,
                      "vias": [{"nexthopAddr": "192.0.2.7"}]}
    },
    "defaultRouteState": "notSet"
  }
}})",
     "BLUE",
     "JSON VRF routes",
     {"default", "BLUE"},
     {"10.6.0.0/24 ospf -1 110/30 192.0.2.5@-1 192.0.2.6@-1", "10.6.1.0/24 direct -1 0/1 0.0.0.0@-1",
      "10.6.2.0/24 static -1 1/0 0.0.0.0@-1", "10.6.3.0/24 isis -1 115/10 192.0.2.7@-1"},
     {"2 in another table"}},
    {"yang_rib_with_presence_leaves",
     R"({
  "mod-vrf:lib": {
    "vrf": [
      {
        "name": "default",
        "mod-rib:tables": {
          "ribs": {
            "rib": [
              {
                "afi-safi-name": "mod-routing:ipv4-unicast",
                "table-id": 254,
                "route": [
                  {"prefix": "0.0.0.0/0"},
                  {
                    "prefix": "10.3.0.0/24",
                    "route-entry": [
                      {"protocol": "rip", "distance": 120, "metric": 2, "uptime": "rubout",
                       "nexthop-group": {"id": "rubout", "nexthop": [{"gateway": "192.0.2.3", "fib": [null]}]}},
                      {"protocol": "static", "distance": 1, "metric": "0", "selected": [null], "uptime": "rubout",
                       "nexthop-group": {"id": "rubout",
                                         "nexthop": [{"nh-type": "blackhole", "gateway": "", "fib": [null]}]}}
                    ]
                  }
                ]
              },
              {
                "afi-safi-name": "mod-routing:ipv6-unicast",
                "table-id": 254,
                "route": [{"prefix": "2001:db8::/32", "route-entry": [{"protocol": "static", "selected": [null]}]}]
              }
            ]
          }
        }
      }
    ]
  }
})",
     "",
     "JSON YANG RIB",
     {"default", "default ipv6-unicast"},
     {"10.3.0.0/24 static -1 1/0 0.0.0.0@-1"},
     {"13 prefix without an entry", "14 route not selected", "29 in another table"}},
};

// Parameterised over kReadCases.
class JsonCaptureRead : public testing::TestWithParam<ReadCase> {};

// A read must succeed; on a refusal the assertion stops the case and prints the line and reason
// given, so a failure points straight into the capture text.
TEST_P(JsonCaptureRead, KeepsSelectedRoutesAndReportsTheRest) {
    const ReadCase& c = GetParam();
    const CaptureResult result = read_capture(c.text, ReadOptions{c.table});
    const Capture* capture = std::get_if<Capture>(&result);
    ASSERT_NE(capture, nullptr) << std::get<CaptureError>(result).line << ": "
                                << std::get<CaptureError>(result).reason;
    EXPECT_EQ(capture->format, c.format);
    EXPECT_EQ(capture->tables, c.tables);
    std::vector<std::string> routes, skipped;
    for (const routesim::Route& route : capture->routes) routes.push_back(describe(route));
    for (const SkippedLine& line : capture->skipped)
        skipped.push_back(std::to_string(line.line) + " " + line.reason);
    EXPECT_EQ(routes, c.routes);
    EXPECT_EQ(skipped, c.skipped);
}

// Each instantiated test is named after its case, so a failure reads as
// Forms/JsonCaptureRead.KeepsSelectedRoutesAndReportsTheRest followed by the case name.
INSTANTIATE_TEST_SUITE_P(Forms, JsonCaptureRead, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text is a std::string so a case can hold a NUL byte or be built at run time, as the nesting
// cases are.
struct RefusalCase {
    const char* name;
    std::string text;
    const char* table;
    // Expected line of the refusal; 0 where it concerns the capture as a whole, such as a table
    // that is not there.
    size_t line;
    const char* reason; // the start of it
};

const RefusalCase kRefusalCases[] = {
    // Cut after a line end: refused on the last line, not on one after it.
    {"cut_short", "{\n\"10.0.0.0/8\": [\n{\"protocol\": \"static\",\n", "", 3, "not valid JSON"},
    {"missing_separator", "{\"10.0.0.0/8\": [\n{\"protocol\": \"static\" \"selected\": true}]}", "", 2,
     "not valid JSON: syntax error"},
    {"fault_after_a_prompt", "r1# show ip route json\n{\n\"10.0.0.0/8\": [\n{\"x\": }]}\n", "", 4,
     "not valid JSON"},
    {"cut_short_after_a_prompt", "r1# show ip route json\n{\"10.0.0.0/8\": [", "", 2, "not valid JSON"},
    {"key_that_is_no_prefix", "{\"10.0.0.0/8\": [],\n\"10.0.0.300/8\": [\n{\"selected\": true}]}", "", 3,
     "\"10.0.0.300/8\" is not a prefix"},
    {"metric_that_is_no_number", "{\"10.0.0.0/8\": [{\"selected\": true,\n\"metric\": \"x\"}]}", "", 1,
     "\"metric\" is not a whole number"},
    {"entries_that_are_no_list", "{\"10.0.0.0/8\": [],\n\"10.1.0.0/16\": {\"protocol\": \"static\"}}", "", 2,
     "the entries of \"10.1.0.0/16\" are not a list"},
    {"a_table_entries_that_are_no_list", "{\"RED\": {\"10.1.0.0/16\":\n 7}}", "", 2,
     "the entries of \"10.1.0.0/16\" are not a list"},
    {"entry_that_is_no_object", "{\"10.0.0.0/8\": [\n42]}", "", 2,
     "an entry of \"10.0.0.0/8\" is not an object"},
    // A next hop's address that is neither IPv4 nor IPv6 was taken for an
    // IPv6 one and the route written without it.
    {"next_hop_that_is_no_address",
     "{\"10.0.0.0/8\": [{\"selected\": true,\n\"nexthops\": [{\"fib\": true, \"ip\": \"10.0.0.256\"}]}]}", "",
     1, "\"ip\" is neither an IPv4 nor an IPv6 address: \"10.0.0.256\""},
    {"vrf_route_via_that_is_no_address",
     "{\"vrfs\": {\"default\": {\"routes\": {\"10.0.0.0/8\":\n{\"vias\": [{\"nexthopAddr\": \"fe80::g\"}]}}}}}",
     "", 2, "\"nexthopAddr\" is neither an IPv4 nor an IPv6 address: \"fe80::g\""},
    {"next_hops_that_are_no_list", "{\"10.0.0.0/8\": [{\"selected\": true, \"nexthops\": {}}]}", "", 1,
     "\"nexthops\" is not a list"},
    {"table_not_in_the_capture", "{\"10.0.0.0/8\": [{\"selected\": true}]}", "RED", 0, "no table \"RED\""},
    {"no_default_table",
     "{\"vrfs\": {\"RED\": {\"routes\": {}}, \"BLUE\": {\"routes\": {\"10.0.0.0/8\": {}}}}}", "", 0,
     "no default table"},
    {"vrf_named_after_its_routes",
     "{\"x:lib\": {\"vrf\": [{\"x:tables\": {\"ribs\": {\"rib\": [{\"afi-safi-name\": \"ipv4-unicast\",\n"
     "\"route\": [{\"prefix\": \"10.0.0.0/8\"}]}]}}, \"name\": \"default\"}]}}",
     "", 2, "\"name\" is not given before the routes it holds"},
    // Nesting a hundred thousand deep inside an entry: refused, without
    // exhausting the stack on the way in or out.
    {"deep_nesting_cut_short", "{\"10.0.0.0/8\": [{\"x\": " + std::string(100000, '['), "", 1,
     "not valid JSON"},
    {"deep_nesting_closed",
     "{\"10.0.0.0/8\": [{\"x\":\n" + std::string(1000, '[') + std::string(1000, ']') + "}]}", "", 2,
     "not valid JSON: nested deeper than 512 levels"},
    // What is not UTF-8 is no JSON text, in a member read or passed over.
    {"byte_that_is_no_utf8", "{\"10.0.0.0/8\": [{\"note\":\n\"caf\xE9\"}]}", "", 2,
     "not valid JSON: syntax error: invalid encoding in string"},
    {"overlong_utf8_in_a_name", "{\"10.0.0.0/8\": [{\"\xC0\xAF\": 1}]}", "", 1,
     "not valid JSON: syntax error: invalid encoding in string"},
    {"lone_low_surrogate_escaped", "{\"10.0.0.0/8\": [{\"protocol\":\n\"x\\udc00\"}]}", "", 2,
     "not valid JSON: syntax error: invalid encoding in string"},
    {"lone_high_surrogate_escaped", "{\"10.0.0.0/8\": [{\"protocol\": \"x\\ud800\"}]}", "", 1,
     "not valid JSON: syntax error"},
    // A NUL byte ends a C string, not a JSON text: what follows it was
    // once left unread without a word.
    {"nul_after_the_text", std::string("{\"10.0.0.0/8\": []}\n\0{\"10.1.0.0/16\": []}", 38), "", 2,
     "not valid JSON: syntax error"},
    {"text_after_the_text", "{\"10.0.0.0/8\": []}\n{}", "", 2, "not valid JSON: syntax error"},
};

class JsonCaptureRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(JsonCaptureRefusal, NamesTheLineAndReadsNothing) {
    const RefusalCase& c = GetParam();
    // The same call as the read cases, but the result must hold the CaptureError alternative.
    const CaptureResult result = read_capture(c.text, ReadOptions{c.table});
    const CaptureError* error = std::get_if<CaptureError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->line, c.line);
    // rfind from position 0 matches only at the start, so the expected reason need only be a
    // prefix of the one given; the full reason is printed on failure.
    EXPECT_EQ(error->reason.rfind(c.reason, 0), 0u) << error->reason;
}

// Named after each case, as the read cases are.
INSTANTIATE_TEST_SUITE_P(Forms, JsonCaptureRefusal, testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sequence cut by the end of the text is read up to the end and no
// further: the text sits in a block of its own size, where the sanitizer
// sees a byte read past it.
TEST(JsonCaptureText, ASequenceCutByTheEndIsNoUtf8) {
    // Each text ends inside a string just after the lead byte 0xF0 of a four-byte sequence that
    // never completes: the first then holds only a quote, the second one continuation byte.
    for (const std::string& text :
         {std::string("{\"10.0.0.0/8\": {\"x\xF0\""), std::string("{\"10.0.0.0/8\": [\"\xF0\x90\"")}) {
        // Exactly text.size() bytes with no NUL after them, so any read beyond the view lands
        // outside the allocation.
        const std::unique_ptr<char[]> block(new char[text.size()]);
        std::copy(text.begin(), text.end(), block.get());
        // Read through a view of the block, so the reader has only the given length to go by.
        const CaptureResult result = read_capture(std::string_view(block.get(), text.size()));
        const CaptureError* error = std::get_if<CaptureError>(&result);
        ASSERT_NE(error, nullptr);
        // Compared whole here, not as a prefix: both texts must give exactly this reason.
        EXPECT_EQ(error->reason, "not valid JSON: syntax error: invalid encoding in string");
    }
}

} // namespace
} // namespace routeimport
