// The tree read from a routing export file: the reader's routers, every
// route entry filed under its destination, the file's path; and the file
// of the current model found in the model directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "describe.hpp"
#include "mod_dirs.hpp"
#include "model_fixture.hpp"
#include "reach/ra_bt_tree.hpp"
#include "reach/ra_tree_read.hpp"
#include "routers.hpp"
#include "temp_dir.hpp"

namespace {

// Wraps the IpNode elements in the XML declaration and the NetData and IpNetwork elements around
// them.
std::string document(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<NetData>\n<IpNetwork>\n" + body + "</IpNetwork>\n</NetData>\n";
}

// Every route entry of every router is found by an exact look-up of its
// destination, with its router, in the order the file gives them.
void expect_every_entry_filed(RaBtTree& tree) {
    const QovT_Ll_Desc* routers = tree.get_node_list();
    for (int r = 0; r < kpl_list_size(routers); ++r) {
        const auto* router = static_cast<const RaIpNode*>(kpl_list_access(routers, r));
        const QovT_Ll_Desc* table = router->get_route_table()->get_entries();
        for (int e = 0; e < kpl_list_size(table); ++e) {
            const auto* entry = static_cast<const RaIpRouteEntry*>(kpl_list_access(table, e));
            // Each entry needs its own filed state. The pair is compared by pointer, so the very
            // entry object in the router's table must be the one filed, with its own router.
            const RaBtState* exact = tree.get_state_by_prefix(entry->get_destination(), false);
            ASSERT_NE(exact, nullptr) << describe(*entry);
            const auto found = pairs(exact->get_data());
            EXPECT_NE(std::find(found.begin(), found.end(), std::make_pair(router, entry)), found.end())
                << router->get_name() << ": " << describe(*entry);
        }
    }
}

TEST(RaParseXmlFile, FilesEveryEntryOfTheGoldenSnapshot) {
    // The caller owns the tree that is returned.
    const std::unique_ptr<RaBtTree> tree(ra_parse_xml_file(ROUTING_GOLDEN_DIR "/snapshot.atv.xml"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(describe(tree->get_node_list()),
              "top.campus.r<1> & \"core\": 10.1.0.0/16 ospf 1 [10.0.0.2 20 -1, 10.0.0.3 20 12.25]; "
              "0.0.0.0/0 none -1 []; "
              "192.168.1.7/32 static 0 [10.0.0.9 1 1.23457e+06, 10.0.0.10 -5 0.0001, 10.0.0.11 0 1e-05]\n"
              "top.campus.r2:\n");
    // The path is kept as it was passed in.
    EXPECT_STREQ(tree->get_file_path(), ROUTING_GOLDEN_DIR "/snapshot.atv.xml");
    expect_every_entry_filed(*tree);
}

// Two routers sharing destinations, one prefix twice for one router, and
// entries the reader skips: a skipped entry is filed nowhere.
TEST(RaParseXmlFile, FilesWhatTheReaderKeepsAndNothingElse) {
    TempDir dir;
    const std::string path =
        dir.write("r.atv.xml", document("<IpNode hname=\"a\"><IpRteTable>"
                                        "<IpRteEntry addr=\"10.1.0.0\" mask=\"255.255.0.0\" prot=\"ospf\"/>"
                                        "<IpRteEntry addr=\"0.0.0.0\" mask=\"0.0.0.0\" prot=\"static\"/>"
                                        "<IpRteEntry addr=\"10.1.0.0\" mask=\"255.255.0.0\" prot=\"bgp\"/>"
                                        "<IpRteEntry addr=\"10.2.0.0\"/>"
                                        "</IpRteTable></IpNode>"
                                        "<IpNode hname=\"b\"><IpRteTable>"
                                        "<IpRteEntry addr=\"10.1.0.0\" mask=\"255.255.0.0\" prot=\"rip\"/>"
                                        "</IpRteTable></IpNode>"));
    const std::unique_ptr<RaBtTree> tree(ra_parse_xml_file(path.c_str()));
    ASSERT_NE(tree, nullptr);
    expect_every_entry_filed(*tree);
    const RaBtState* shared = tree->get_state_by_prefix(prefix("10.1.0.0/16"), false);
    ASSERT_NE(shared, nullptr);
    // There are three records: a's two and b's one.
    EXPECT_EQ(kpl_list_size(shared->get_data()), 3);
    // The skipped entry is not filed under its address as a host network either.
    EXPECT_EQ(tree->get_state_by_prefix(prefix("10.2.0.0/32"), false), nullptr);
    const std::unique_ptr<RaBtState> aggregate(tree->get_state_by_prefix(prefix("10.1.2.0/24"), true));
    ASSERT_NE(aggregate, nullptr);
    std::string routes;
    for (const auto& [router, route] : pairs(aggregate->get_data()))
        routes += std::string(router->get_name()) + " " + route->get_protocol_as_string() + "; ";
    EXPECT_EQ(routes, "a bgp; b rip; ");
}

// More entries than two filing batches hold, three routers sharing every
// destination in different orders, one of them holding a destination twice:
// every destination's records come in file order, none lost or filed twice
// where a batch ends.
TEST(RaParseXmlFile, FilesInFileOrderAcrossFilingBatches) {
    // Three routers hold every destination, so there are at least 3 × (2B/3 + 7) records for batch
    // size B. Even after integer division that exceeds 2B, as the last assertion checks.
    constexpr int kDestinations = static_cast<int>(RAC_TREE_FILING_BATCH * 2 / 3) + 7;
    // d = 300 gives 10.1.44.0. Each d below 65536 gets its own /24.
    const auto destination = [](int d) {
        return "10." + std::to_string(d >> 8) + "." + std::to_string(d & 0xFF) + ".0";
    };
    const auto entry = [&](int d, const char* prot) {
        return "<IpRteEntry addr=\"" + destination(d) + "\" mask=\"255.255.255.0\" prot=\"" + prot + "\"/>\n";
    };
    std::string body;
    body += "<IpNode hname=\"up\"><IpRteTable>\n";
    for (int d = 0; d < kDestinations; ++d) body += entry(d, "ospf");
    body += "</IpRteTable></IpNode>\n<IpNode hname=\"down\"><IpRteTable>\n";
    // "down" lists the destinations in reverse. After the bgp entry of each multiple of 1000, it
    // adds a static one, so d = 0 is always held twice.
    for (int d = kDestinations; d-- > 0;) body += entry(d, "bgp") + (d % 1000 == 0 ? entry(d, "static") : "");
    body += "</IpRteTable></IpNode>\n<IpNode hname=\"odd-even\"><IpRteTable>\n";
    for (int d = 1; d < kDestinations; d += 2) body += entry(d, "rip");
    // "odd-even" lists the odd destinations and then the even ones, a third order.
    for (int d = 0; d < kDestinations; d += 2) body += entry(d, "rip");
    body += "</IpRteTable></IpNode>\n";
    TempDir dir;
    const std::string path = dir.write("r.atv.xml", document(body));
    const std::unique_ptr<RaBtTree> tree(ra_parse_xml_file(path.c_str()));
    ASSERT_NE(tree, nullptr);
    int records = 0;
    for (int d = 0; d < kDestinations; ++d) {
        const RaBtState* state = tree->get_state_by_prefix(prefix((destination(d) + "/24").c_str()), false);
        ASSERT_NE(state, nullptr) << destination(d);
        std::string seen;
        for (const auto& [router, route] : pairs(state->get_data()))
            seen += std::string(router->get_name()) + " " + route->get_protocol_as_string() + "; ";
        // Whatever order a router lists its destinations in, a destination's records follow the
        // file: up, then down's entries in their own order, then odd-even.
        ASSERT_EQ(seen, d % 1000 == 0 ? "up ospf; down bgp; down static; odd-even rip; "
                                      : "up ospf; down bgp; odd-even rip; ")
            << destination(d);
        records += kpl_list_size(state->get_data());
    }
    // (kDestinations + 999) / 1000 counts the multiples of 1000 below kDestinations. For 2007 that
    // is 3: 0, 1000 and 2000.
    EXPECT_EQ(records, 3 * kDestinations + (kDestinations + 999) / 1000);
    EXPECT_GT(records, 2 * static_cast<int>(RAC_TREE_FILING_BATCH));
}

TEST(RaParseXml, FindsTheCurrentModelsExportFileInTheModelDirectories) {
    // Makes "campus" the current model.
    ModelFixture model(R"({"format": "xeq-model", "version": 1, "name": "campus", "objects": []})");
    TempDir empty;
    TempDir dir;
    // The search covers both directories, the first of them empty.
    ModelDirectories directories({empty.path(), dir.path()});
    EXPECT_EQ(ra_parse_xml(), nullptr); // no export file yet
    // A file named after another model is not taken; only campus.atv.xml is.
    dir.write("other.atv.xml", document("<IpNode hname=\"x\"/>"));
    EXPECT_EQ(ra_parse_xml(), nullptr);

    const std::string path = dir.write("campus.atv.xml", document("<IpNode hname=\"top.campus.r1\"/>"));
    const std::unique_ptr<RaBtTree> tree(ra_parse_xml());
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->get_file_path(), path.c_str());
    EXPECT_EQ(describe(tree->get_node_list()), "top.campus.r1:\n");
}

TEST(RaParseXml, NoCurrentModelOrNoDirectoriesFindNothing) {
    TempDir dir;
    dir.write("campus.atv.xml", document("<IpNode hname=\"a\"/>"));
    {
        // The directories are gone once this scope ends, before the model is made.
        ModelDirectories directories({dir.path()});
        EXPECT_EQ(ra_parse_xml(), nullptr); // no model
    }
    ModelFixture model(R"({"format": "xeq-model", "version": 1, "name": "campus", "objects": []})");
    EXPECT_EQ(ra_parse_xml(), nullptr); // no directories
}

} // namespace
