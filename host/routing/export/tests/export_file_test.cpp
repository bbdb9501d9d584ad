// The routing export file through the host's writer, reader and check: what
// one writes the others take, the faults each finds with their lines, and
// how a file is replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "export_file.hpp"
#include "model_fixture.hpp"
#include "temp_dir.hpp"

namespace routeexport {
namespace {

namespace fs = std::filesystem;
using routesim::Protocol;
using routesim::Route;

Route route(const std::string& prefix, Protocol protocol, int process, int metric, routesim::NextHops hops) {
    Route r;
    r.prefix = routesim::Prefix::of(*routesim::parse_address(prefix.substr(0, prefix.find('/'))),
                                    std::stoi(prefix.substr(prefix.find('/') + 1)));
    r.protocol = protocol;
    r.process = process;
    r.metric = metric;
    r.next_hops = std::move(hops);
    return r;
}

RouterTable table(const std::string& name, std::vector<Route> routes) {
    return {name, routesim::RoutingTable(std::move(routes)).take_routes()};
}

} // namespace

// A table in a failure's message: a line per route.
void PrintTo(const RouterTable& table, std::ostream* out) {
    *out << "\n" << table.name << ":";
    for (const routesim::Route& r : table.routes) {
        *out << "\n  " << routesim::to_string(r.prefix) << " " << protocol_name(r.protocol) << " "
             << r.process << " " << r.distance << "/" << r.metric;
        for (const routesim::NextHop& hop : r.next_hops)
            *out << " " << routesim::dotted(hop.address) << "@" << hop.time;
    }
}

namespace {

ExportedTables read_back(const std::string& path) {
    auto result = read_export_file(path);
    if (const auto* error = std::get_if<FileError>(&result)) {
        ADD_FAILURE() << path << ":" << error->line << ": " << error->reason;
        return {};
    }
    return std::get<ExportedTables>(std::move(result));
}

std::string faults_text(const std::vector<Fault>& faults) {
    std::string text;
    for (const Fault& f : faults)
        text += std::string(f.severity == Severity::Error ? "error" : "warning") + " " +
                std::to_string(f.line) + ": " + f.text + "\n";
    return text;
}

// A file of routes, one per protocol name the file knows, with the names
// and times the format must carry exactly.
Tables every_kind_of_table() {
    std::vector<Route> routes;
    routesim::Address network = 0x0A000000;
    for (const ProtocolName& known : kProtocolNames) {
        network += 0x10000;
        routes.push_back(route(routesim::dotted(network) + "/16", known.protocol, 7, 30,
                               {{network + 1, 12.25}, {network + 2, -1.0}}));
    }
    // No next hop: the file gives a metric only with a next hop.
    routes.push_back(route("192.0.2.0/24", Protocol::Ospf, 1, 0, {}));
    return {table("top.<a&b>.\"quoted\" 'r'", routes), table("top.empty", {})};
}

// What the writer writes, the reader reads back whole, and the check finds
// nothing wrong with: the three share the file's names and protocols.
TEST(ExportFile, WhatIsWrittenIsReadBackAndPassesTheCheck) {
    const TempDir dir;
    const std::string path = dir.file("m.atv.xml");
    const Tables tables = every_kind_of_table();
    ASSERT_FALSE(write_export_file(tables, path));
    const ExportedTables read = read_back(path);
    EXPECT_EQ(read.routers, tables);
    EXPECT_TRUE(read.notes.empty());
    EXPECT_EQ(faults_text(check_export_file(path, {"top.<a&b>.\"quoted\" 'r'", "top.empty"})), "");
}

TEST(ExportFile, ProtocolNamesAreTheTablesOwn) {
    for (const ProtocolName& known : kProtocolNames) {
        EXPECT_STREQ(protocol_name(known.protocol), known.name);
        EXPECT_EQ(protocol_named(known.name), known.protocol);
    }
    EXPECT_FALSE(protocol_named("OSPF"));
    EXPECT_FALSE(protocol_named("ERROR"));
}

// A file the analysis would not read as written is refused at its first
// fault, with the line.
TEST(ExportFile, TheReaderRefusesADamagedFileAtItsLine) {
    const std::string head = "<?xml version=\"1.0\"?>\n<NetData>\n<IpNetwork>\n";
    const std::string node =
        "<IpNode hname=\"top.r1\">\n<IpConfig gateway=\"false\" cloud=\"false\"/>\n<IpRteTable>\n";
    const std::string route_line =
        "<IpRteEntry addr=\"10.0.0.0\" mask=\"255.0.0.0\" prot=\"ospf\" process=\"1\">\n";
    const struct {
        std::string text;
        size_t line;
        std::string reason;
    } cases[] = {
        {head + node + route_line, 7, "damaged or cut short: "},
        {head + route_line, 4, "a route outside a router"},
        {head + node + route_line + route_line, 8, "a route inside a route"},
        {head + node + "<IpNextHop addr=\"10.0.0.1\" metric=\"1\" time=\"0\"/>\n", 7,
         "a next hop outside a route"},
        {head + node + "<IpRteEntry addr=\"10.0.0.0\" mask=\"255.0.255.0\" prot=\"ospf\" process=\"1\"/>\n",
         7, "mask \"255.0.255.0\" is not a subnet mask"},
        {head + node + route_line + "<IpNextHop addr=\"10.0.0.300\" metric=\"1\" time=\"0\"/>\n", 8,
         "addr \"10.0.0.300\" is not an IPv4 address"},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("damaged.atv.xml", c.text);
        auto result = read_export_file(path);
        const FileError* error = std::get_if<FileError>(&result);
        ASSERT_NE(error, nullptr) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_EQ(error->reason.rfind(c.reason, 0), 0u) << error->reason;
    }
    EXPECT_EQ(std::get<FileError>(read_export_file(dir.file("none.atv.xml"))).reason, "cannot be read");
}

// What a comparison cannot take as written is read one way and noted.
TEST(ExportFile, TheReaderNotesWhatItCannotTakeAsWritten) {
    const TempDir dir;
    const std::string path = dir.write("odd.atv.xml", R"(<?xml version="1.0"?>
<NetData>
<IpNetwork>
<IpNode hname="top.r1">
<IpRteTable>
<IpRteEntry addr="10.0.0.0" mask="255.0.0.0" prot="OSPF" process="1">
<IpNextHop addr="10.0.0.1" metric="5" time="0"/>
<IpNextHop addr="10.0.0.2" metric="6" time="0"/>
</IpRteEntry>
<IpRteEntry addr="10.0.0.0" mask="255.0.0.0" prot="bgp" process="1">
</IpRteEntry>
</IpRteTable>
</IpNode>
<IpNode hname="top.r1">
</IpNode>
</IpNetwork>
</NetData>
)");
    const ExportedTables read = read_back(path);
    ASSERT_EQ(read.routers.size(), 1u);
    const Route& only = *read.routers[0].routes.begin();
    EXPECT_EQ(only.protocol, Protocol::None);
    EXPECT_EQ(only.metric, 5);
    EXPECT_EQ(only.next_hops.size(), 2u);
    std::string notes;
    for (const ExportNote& note : read.notes) notes += std::to_string(note.line) + ": " + note.text + "\n";
    EXPECT_EQ(notes, "6: protocol \"OSPF\" reads as \"none\"\n"
                     "8: next hops of one route with different metrics; the first one's is compared\n"
                     "10: a second route for 10.0.0.0/8 in router \"top.r1\"; the first is compared\n"
                     "14: router \"top.r1\" comes again; its routes join the earlier ones\n");
}

// The check goes on past a fault: every one, each with its line, and the
// routers the file and the list disagree on.
TEST(ExportFile, TheCheckFindsEveryFaultWithItsLine) {
    const TempDir dir;
    const std::string text = R"(<?xml version="1.0"?>
<NetData>
<IpNetwork>
<IpNode hname="top.r1">
<IpRteTable>
<IpRteEntry addr="10.0.0.0" mask="255.0.255.0" prot="OSPF" process="1">
<IpNextHop addr="10.0.0.300" metric="1" time="0"/>
<IpNextHopp addr="10.0.0.1"/>
</IpRteEntry>
</IpRteTable>
</IpNode>
<IpNode hname="top.r9">
</IpNode>
</IpNetwork>
</NetData>
)";
    const std::string path = dir.write("faults.atv.xml", text);
    EXPECT_EQ(faults_text(check_export_file(path, {"top.r1", "top.r2"})),
              "error 6: mask \"255.0.255.0\" is not a subnet mask\n"
              "error 6: protocol \"OSPF\" is not one the analysis knows; it reads as \"none\" (did you mean "
              "\"ospf\"?)\n"
              "error 7: addr \"10.0.0.300\" is not an IPv4 address\n"
              "error 8: unknown element <IpNextHopp>; the analysis skips it\n"
              "warning 12: router \"top.r9\" is not a router of the model\n"
              "warning 0: router top.r2 of the model has no table\n");

    const std::string cut = dir.write("cut.atv.xml", text.substr(0, text.find("<IpNode hname=\"top.r9\">")));
    const std::vector<Fault> faults = check_export_file(cut, {"top.r1"});
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults.back().severity, Severity::Error);
    EXPECT_EQ(faults.back().text.rfind("not well-formed or cut short (", 0), 0u) << faults.back().text;
    EXPECT_GT(faults.back().line, 0u);

    EXPECT_EQ(faults_text(check_export_file(dir.file("none.atv.xml"), {})), "error 0: cannot be read\n");
}

// A failed write leaves an earlier file as it was and nothing beside it; a
// written one takes its place with its mode, and a link stays a link.
TEST(ExportFile, TheFileIsReplacedWhole) {
    const TempDir dir;
    const Tables tables = every_kind_of_table();
    const std::string path = dir.write("model.atv.xml", "earlier");
    fs::create_directory(dir.file("taken.atv.xml"));
    EXPECT_EQ(write_export_file(tables, dir.file("missing/x.atv.xml"))->reason, "No such file or directory");
    EXPECT_EQ(write_export_file(tables, dir.file("taken.atv.xml"))->reason, "Is a directory");
    EXPECT_TRUE(fs::is_directory(dir.file("taken.atv.xml")));
    EXPECT_EQ(read_file(path), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);

    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("model.atv.xml", dir.file("link.atv.xml"));
    ASSERT_FALSE(write_export_file(tables, dir.file("link.atv.xml")));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.atv.xml")));
    EXPECT_EQ(read_back(path).routers, tables);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3);
}

TEST(ExportFile, TheTablesOfASimulationAreTakenWhole) {
    routesim::RouterResult r1{
        0, "top.r1",
        routesim::RoutingTable({route("10.0.0.0/8", Protocol::Static, -1, 0, {{0x0A000001, 0.0}})})};
    std::vector<routesim::RouterResult> routers;
    routers.push_back(std::move(r1));
    routers.push_back({0, "top.r2", {}});
    const Tables tables = tables_of(std::move(routers));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0],
              table("top.r1", {route("10.0.0.0/8", Protocol::Static, -1, 0, {{0x0A000001, 0.0}})}));
    EXPECT_EQ(tables[1], table("top.r2", {}));
}

// The routers of a model: every node with IP routing parameters, external
// AS nodes included, in model order; hosts and switches have no table.
TEST(ExportFile, TheRoutersOfAModel) {
    const ModelFixture model(R"({"format": "xeq-model", "version": 1, "name": "m", "objects": [
      {"name": "top.b", "type": "node", "attributes": {"IP Routing Parameters": [{}]}},
      {"name": "top.pc", "type": "node", "attributes": {"IP Host Parameters": [{}]}},
      {"name": "top.sw", "type": "node"},
      {"name": "top.a", "type": "node", "attributes": {"IP Routing Parameters": [{}], "External AS Node": 1}}]})");
    EXPECT_EQ(model_routers(model.model()), (std::vector<std::string>{"top.b", "top.a"}));
}

} // namespace
} // namespace routeexport
