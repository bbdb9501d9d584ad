/*
 * Runs the Trace Route menu item. It takes the one selected node and finds its start in the
 * routing export snapshot. It then asks for a destination address, draws each branch of the trace
 * over the model as a path coloured by its fate, and reports the trace in host messages. Every
 * drawn path carries kTracePathModel as its model attribute, which is how the next run finds and
 * removes the previous trace's paths. The item keeps the last address typed and offers it in the
 * next prompt, and any HostError along the way ends the run as a single warning.
 */
#include "trace_route_item.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

#include "auto_layout.hpp"
#include "plugin_loader.hpp"
#include "routing_snapshot.hpp"
#include "trace_report.hpp"
#include "utf8.hpp"
#include "vyqlib.h"
#include "wiring.hpp"
#include "xeq_owners.hpp"
#include "xeq_ui.hpp"

namespace xeqhost {
namespace {

using forwarding::Branch;
using forwarding::Fate;

// Per fate, in the order of forwarding::Fate: what arrives is drawn solid,
// what is lost dashed.
const PathStyle kFateStyles[] = {
    {kTracePathModel, "#1971C2", false, true, "trace: delivered"},
    {kTracePathModel, "#0C8599", false, true, "trace: exits network"},
    {kTracePathModel, "#E8590C", true, true, "trace: no route"},
    {kTracePathModel, "#862E9C", true, true, "trace: null routed"},
    {kTracePathModel, "#D6336C", true, true, "trace: loop"},
    {kTracePathModel, "#495057", true, true, "trace: hop limit"},
};

// style_of indexes this table by the Fate value, so its rows must follow the enum's order and
// count. The assert catches a fate added without a row.
static_assert(std::size(kFateStyles) == static_cast<size_t>(Fate::HopLimit) + 1, "a style for every fate");

const PathStyle& style_of(Fate fate) { return kFateStyles[static_cast<size_t>(fate)]; }

// The branches said one by one in the messages; more are counted.
constexpr size_t kBranchesSaid = 32;
// A path's tooltip keeps within what an attribute's text holds.
constexpr size_t kTooltipRoom = XEQC_ATTR_TEXT_SIZE - 64;
constexpr int kThickness = 4;

XeqT_Color color_of(const std::string& hex) { return Xeq_Gui_Color_From_String(hex.c_str()); }

// The one node selected, or why the trace cannot start.
XeqT_Obj_Handle selected_node(XeqT_Model_Handle model) {
    const xeq::ObjList selected(Xeq_Obj_List_Create());
    Xeq_Model_Selected_List_Get(model, selected.get());
    std::vector<XeqT_Obj_Handle> nodes;
    // Only node objects count, so selected links or other objects do not stop the trace; with two
    // nodes selected, the message ends "(2 nodes are selected)".
    for (int i = 0; i < Xeq_Obj_List_Size(selected.get()); ++i)
        if (const XeqT_Obj_Handle obj = Xeq_Obj_List_Object_Get(selected.get(), i);
            Xeq_Obj_Type_Get(obj) == XEQC_OBJ_NODE)
            nodes.push_back(obj);
    if (nodes.size() != 1)
        throw HostError(
            std::string(kTraceRouteItem) + " traces from the selected node: select one router or host (" +
            std::to_string(nodes.size()) + " node" + (nodes.size() == 1 ? " is" : "s are") + " selected)");
    return nodes.front();
}

void remove_trace_paths(XeqT_Model_Handle model) {
    std::vector<XeqT_Obj_Handle> drawn;
    // Paths are gathered before any is destroyed, so the count and indexes this loop walks stay
    // those of an unchanged model.
    for (int i = 0; i < Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_PATH); ++i) {
        const XeqT_Obj_Handle path = Xeq_Topo_Object_Get(model, XEQC_OBJ_PATH, i);
        char object_model[XEQC_ATTR_TEXT_SIZE] = "";
        // A path whose model attribute cannot be read is left alone.
        if (Xeq_Obj_Attr_Get_As_String(path, "model", object_model) &&
            object_model == std::string(kTracePathModel))
            drawn.push_back(path);
    }
    for (const XeqT_Obj_Handle path : drawn) Xeq_Obj_Destroy(path);
}

// "branch 2: delivered to top.x": the branch by its number, from 1.
std::string branch_line(const TraceReport& report, const forwarding::Trace& trace, size_t index) {
    return "branch " + std::to_string(index + 1) + ": " + report.fate_text(trace.branches[index]);
}

// The trace, the branch's fate, then its hops, a line each, as many as its
// tooltip holds.
std::string tooltip_of(const TraceReport& report, const forwarding::Trace& trace, size_t index,
                       const std::string& heading) {
    const Branch& branch = trace.branches[index];
    std::string text = heading + "\n" + branch_line(report, trace, index);
    for (size_t h = 0; h < branch.hops.size(); ++h) {
        const std::string line = "\n" + std::to_string(h + 1) + "  " + report.hop_text(branch.hops[h]);
        // A hop line that would pass kTooltipRoom is replaced by a count of the hops left, and the
        // 64 bytes held back leave room for that note. For example, with 40 hops and room for 30,
        // the tooltip ends "(10 more hops: ...)".
        if (text.size() + line.size() > kTooltipRoom) {
            text += "\n(" + std::to_string(branch.hops.size() - h) + " more hops: xeqhost trace lists them)";
            break;
        }
        text += line;
    }
    return text;
}

void draw_branch(const std::vector<XeqT_Obj_Handle>& route, const std::string& name,
                 const std::string& tooltip, Fate fate) {
    const auto nodes = std::count_if(route.begin(), route.end(), [](XeqT_Obj_Handle obj) {
        return Xeq_Obj_Type_Get(obj) == XEQC_OBJ_NODE;
    });
    if (nodes < 2) return; // a branch that never leaves its router
    const XeqT_Obj_Handle path = Xeq_Obj_Create(XEQC_OBJ_PATH);
    Xeq_Obj_Attr_Set(path, "model", kTracePathModel);
    Xeq_Obj_Attr_Set(path, "color", color_of(style_of(fate).color));
    Xeq_Obj_Attr_Set(path, "thickness", kThickness);
    Xeq_Obj_Attr_Set(path, "name", name.c_str());
    Xeq_Obj_Attr_Set(path, "tooltip", tooltip.c_str());
    const xeq::ObjList objects(Xeq_Obj_List_Create());
    // Objects are appended at the tail in the route's order, so the path follows the branch from
    // its start to its end.
    for (const XeqT_Obj_Handle obj : route) Xeq_Obj_List_Insert(objects.get(), obj, KPLC_LISTPOS_TAIL);
    Xeq_Obj_Path_Install_Connect(path, objects.get());
}

// What the trace found, as host messages: where it went, each branch's
// fate (a warning where the packet is lost), the count of each fate.
void say(const TraceReport& report, const forwarding::Trace& trace, const std::string& heading) {
    Xeq_Msg_Info(0, printable(heading).c_str());
    // Lost branches become warnings and reaching ones info messages. Only the first kBranchesSaid
    // are listed; the rest are counted in the next message.
    for (size_t b = 0; b < trace.branches.size() && b < kBranchesSaid; ++b)
        (reaches(trace.branches[b]) ? Xeq_Msg_Info : Xeq_Msg_Warning)(
            0, printable(branch_line(report, trace, b)).c_str(), nullptr, nullptr);
    if (trace.branches.size() > kBranchesSaid)
        Xeq_Msg_Info(0, ("and " + std::to_string(trace.branches.size() - kBranchesSaid) +
                         " more branches, each drawn with its fate in its tooltip")
                            .c_str());
    if (trace.truncated)
        Xeq_Msg_Warning(0, ("the trace stops at " + std::to_string(forwarding::kBranchLimit) +
                            " branches: further equal-cost branches were not followed")
                               .c_str());
    Xeq_Msg_Info(0, TraceReport::summary(trace).c_str());
}

} // namespace

std::vector<PathStyle> trace_path_styles() { return {std::begin(kFateStyles), std::end(kFateStyles)}; }

void TraceRouteItem::run() {
    try {
        // The selected node's hierarchical name is the name trace_start looks up.
        const std::string from = Xeq_Obj_Hname_Get(selected_node(model_), 0);
        const RoutingSnapshot snapshot(model_, find_routing_export(model_, ""));
        const std::vector<forwarding::Host> hosts = forwarding::read_hosts(model_);
        const std::optional<TraceStart> start = trace_start(from, snapshot, hosts);
        if (!start)
            throw HostError(std::string(kTraceRouteItem) + " starts at a router or a host: " + from +
                            " is neither");
        const std::optional<std::string> typed = xeq::ui::ask_text(
            kTraceRouteItem, {"From " + from + " to the address:"}, "Address", last_address_);
        // Cancelling the prompt ends the run quietly, and the previous trace stays drawn.
        if (!typed) return;
        // The text is remembered before it is parsed, so a mistyped address comes back in the next
        // prompt to be corrected.
        last_address_ = *typed;
        const std::optional<routesim::Address> destination = routesim::parse_address(*typed);
        if (!destination) throw HostError("\"" + *typed + "\" is not an IPv4 address (A.B.C.D)");

        // Old paths are removed only once the start and address are valid, so a failed start or a
        // bad address leaves the last trace in place.
        remove_trace_paths(model_);
        const forwarding::Trace trace = trace_from(snapshot, *start, *destination);
        const TraceReport report(snapshot, hosts, *start, *destination);
        const std::string heading =
            "trace from " + report.start_text() + " to " + routesim::dotted(*destination);
        const forwarding::Wiring wiring(model_, snapshot.forwarding());
        // The wiring gets the host's node only for a host start, and the destination host's node
        // only when a host holds the address; it gets 0 otherwise.
        const XeqT_Obj_Handle start_node = start->host ? Xeq_Obj_From_Hname_Get(model_, from.c_str()) : 0;
        const std::optional<std::string> holder = report.host_at_destination();
        const XeqT_Obj_Handle end_node = holder ? Xeq_Obj_From_Hname_Get(model_, holder->c_str()) : 0;
        for (size_t b = 0; b < trace.branches.size(); ++b) {
            const Branch& branch = trace.branches[b];
            // Each path is named by its branch number from 1, its fate and where it ends, and
            // carries the full text in its tooltip.
            draw_branch(wiring.route(branch, start_node, end_node),
                        "trace " + std::to_string(b + 1) + ": " + forwarding::fate_name(branch.fate) +
                            " at " + last_level(report.at(branch)),
                        tooltip_of(report, trace, b, heading), branch.fate);
        }
        // The messages follow the drawing, so they are said only once every branch has been drawn.
        say(report, trace, heading);
    } catch (const HostError& failure) {
        Xeq_Msg_Warning(0, printable(failure.what()).c_str());
    }
}

} // namespace xeqhost
