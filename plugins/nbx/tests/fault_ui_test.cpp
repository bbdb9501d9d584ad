// Memory running out at every allocation in turn of what a user does in the
// analysis window (Display Reachability with paths, Show IGP Route, Find
// Node with its report), through the xeqhost ui loop on the built plug-in:
// nothing crashes, no object of the plug-in stays alive once the session
// ends, the frame stack is as it was, and the window still gives the whole
// answer when memory is back.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "alloc_faults.hpp"
#include "lab_model.hpp"
#include "live_objects.hpp"
#include "ui_session.hpp"

namespace {

// r1 is linked to r2; r3 sits on r1's second subnet without a link.
std::string fault_model() {
    return LabModel("lab")
        .router("r1", {{"r1-ge0", "10.0.12.1", "255.255.255.0"}, {"r1-ge1", "10.0.13.1", "255.255.255.0"}})
        .router("r2", {{"r2-ge0", "10.0.12.2", "255.255.255.0"}})
        .router("r3", {{"r3-ge0", "10.0.13.3", "255.255.255.0"}, {"r3-ge1", "172.16.0.3", "255.255.0.0"}})
        .link("r1", "r1-ge0", "r2", "r2-ge0")
        .json();
}

std::string fault_routes() {
    return RoutingFile()
        .router("top.lab.r1")
        .route("10.50.0.0/16", "ospf", 1, {{"10.0.12.2", 20, "-1"}, {"10.0.13.3", 30, "12.5"}})
        .route("10.60.0.0/16", "bgp", 65000, {{"10.0.13.3", 0, "1"}})
        .route("10.0.13.0/24", "direct", -1, {{"10.0.13.1", 0, "-1"}})
        .router("top.lab.r2")
        .route("10.50.0.0/16", "direct", -1, {{"10.0.12.2", 0, "-1"}})
        .router("top.lab.r3")
        .route("0.0.0.0/0", "static", 0, {{"10.0.13.1", 1, "-1"}})
        .xml();
}

// What the user sees of the model and the open dialogs.
constexpr char kPicture[] = "model\nshow all\n";

// The command lines of script.
size_t commands(const std::string& script) {
    std::istringstream in(script);
    size_t count = 0;
    for (std::string line; std::getline(in, line);) count += line.empty() ? 0 : 1;
    return count;
}

// The picture after the first n commands.
std::string picture_after(const Transcript& t, size_t n) { return t.raw(n) + t.raw(n + 1); }

// The picture act leaves on a window set up by set_up, with memory.
std::string whole_answer(const std::string& set_up, const std::string& act) {
    const ModelDir dir("lab", fault_model(), fault_routes());
    xeqhost::Session session(dir.options());
    const std::string script = std::string(kOpenAnalysis) + set_up + act;
    return picture_after(Transcript(run_in(session, script + kPicture)), commands(script));
}

// act at every failure point of a window set up by set_up (with memory);
// with memory back, the picture is the whole answer or the act is told to
// have failed, and again (when not empty) gives the whole answer.
// shows is a part of the whole answer.
void at_every_failure_point_of(const std::string& set_up, const std::string& act, const std::string& again,
                               const std::string& shows) {
    const std::string whole = whole_answer(set_up, act);
    ASSERT_NE(whole.find(shows), std::string::npos) << whole;
    at_every_failure_point_of_run(
        [&](FailurePoint& point) {
            const ModelDir dir("lab", fault_model(), fault_routes());
            xeqhost::Session session(dir.options());
            ScriptInParts script({std::string(kOpenAnalysis) + set_up, act, kPicture + again + kPicture},
                                 [&](size_t part) { part == 1 ? point.start() : point.stop(); });
            std::istream in(&script);
            std::ostringstream out;
            session.run(in, out);
            const Transcript t(out.str());
            if (!again.empty()) {
                EXPECT_EQ(picture_after(t, t.size() - 2), whole);
            }
            return picture_after(t, commands(std::string(kOpenAnalysis) + set_up + act)) == whole;
        },
        nbx_test::live_objects);
}

constexpr char kDisplaySetUp[] = "type ra/find_network edt_ip_network 10.50.0.0/16\n"
                                 "toggle ra/find_network chk_aggregate on\n"
                                 "toggle ra/find_network chk_next_hop on\n";
constexpr char kDisplay[] = "press ra/find_network btk_display\n";

// Regression: a read of the export file that ran out of memory left the
// window without a tree, and every later display empty, until the file
// changed.
TEST(OutOfMemoryInTheWindow, DisplayReachabilityWithPaths) {
    Xeq_Host_Echo_Set(0);
    at_every_failure_point_of(kDisplaySetUp, kDisplay, kDisplay,
                              "path: top.ospf: r1 (r1-ge1) -> r3 (r3-ge0) (ra_next_hop_path)");
}

TEST(OutOfMemoryInTheWindow, ShowIgpRoute) {
    Xeq_Host_Echo_Set(0);
    at_every_failure_point_of("type ra/find_network edt_ip_network 10.60.0.0/16\n"
                              "toggle ra/find_network chk_next_hop on\n" +
                                  std::string(kDisplay) + "click \"top.bgp: r1 (r1-ge1) -> r3 (r3-ge0)\"\n",
                              "popup \"Show IGP Route\"\n", "",
                              "path: top.direct: r1 (r1-ge1) -> r3 (r3-ge0) (ra_next_hop_path)");
}

TEST(OutOfMemoryInTheWindow, FindNodeWithItsReport) {
    Xeq_Host_Echo_Set(0);
    const std::string find = "close ra/ip_report\npress ra/find_node btn_find\n";
    at_every_failure_point_of(std::string(kDisplaySetUp) + kDisplay +
                                  "pick ra/find_network pop_dialog_selector \"Find Node\"\n"
                                  "toggle ra/find_node chk_report on\n"
                                  "type ra/find_node edt_ip_address 10.0.0.0/8\n",
                              "press ra/find_node btn_find\n", find, "Interfaces found: 4 row(s)");
}

} // namespace
