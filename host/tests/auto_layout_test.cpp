// The layout of objects without a position, judged by what makes a
// picture unreadable: nodes drawn over nodes, subnet frames over frames
// they do not hold, a node outside its subnet's frame, links drawn through
// nodes they do not join, and placed nodes moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auto_layout.hpp"
#include "generated_network.hpp"
#include "model_fixture.hpp"
#include "xeq_host.h"

namespace {

using xeqhost::Box;
using xeqhost::ModelLayout;
using xeqhost::Point;

// The comparisons are strict, so boxes that only touch along an edge or at a corner do not count
// as overlapping.
bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The comparisons are inclusive, so a box equal to the outer one counts as inside it.
bool inside(const Box& inner, const Box& outer) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

// Whether the segment from p to q passes through the inside of the box
// (Liang and Barsky's clipping).
bool crosses(Point p, Point q, const Box& box) {
    // Points on the segment are p + t·(q − p) for t from 0 to 1.
    const double dx = q.x - p.x, dy = q.y - p.y;
    // The part of the segment inside the box is the range from enter to leave; it starts out as
    // the whole segment.
    double enter = 0, leave = 1;
    // Each side is stored as a pair (direction, room): a point at t is on the box's side of that
    // edge while direction·t ≤ room. For the left edge, p.x + t·dx ≥ left becomes −dx·t ≤ p.x −
    // left.
    const double sides[4][2] = {
        {-dx, p.x - box.left}, {dx, box.right - p.x}, {-dy, p.y - box.top}, {dy, box.bottom - p.y}};
    for (const auto& [direction, room] : sides) {
        // A segment parallel to this edge stays entirely on one side of it. With room ≤ 0 it lies
        // outside or on the edge, so it does not cross; otherwise this edge does not limit t.
        if (direction == 0) {
            if (room <= 0) return false;
            continue;
        }
        const double t = room / direction;
        // A negative direction means the segment enters the half-plane at t, which raises enter; a
        // positive one means it leaves at t, which lowers leave.
        if (direction < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    // The comparison is strict, so touching the box at one point does not count. Example: from
    // (0,5) to (10,5) with left 2, right 4, top 0 and bottom 10, enter is 0.2 and leave is 0.4, so
    // the segment crosses.
    return enter < leave;
}

// The objects of one type, in the order of the model's index.
std::vector<XeqT_Obj_Handle> objects_of(XeqT_Model_Handle model, XeqT_Obj_Type type) {
    std::vector<XeqT_Obj_Handle> objects;
    for (int i = 0; i < Xeq_Topo_Object_Count_Get(model, type); ++i)
        objects.push_back(Xeq_Topo_Object_Get(model, type, i));
    return objects;
}

std::string hname(XeqT_Obj_Handle obj) { return Xeq_Obj_Hname_Get(obj, 0); }

// The node is looked up with at(), so a node missing from the layout throws instead of giving a
// default box.
Box box_of(const ModelLayout& layout, XeqT_Obj_Handle node) {
    return xeqhost::node_box(layout.nodes.at(node), xeqhost::last_level(hname(node)));
}

// The figures measured for one layout. width and height span the union of every node's box.
struct Figures {
    int node_overlaps = 0;
    int frame_overlaps = 0; // frames that overlap where neither holds the other
    int nodes_outside_frames = 0;
    int links = 0;
    int links_through_nodes = 0;
    double width = 0, height = 0;
};

// Each unordered pair is counted once. A pair of frames counts only when neither holds the other,
// so the frames of nested subnets may overlap.
void count_overlaps(XeqT_Model_Handle model, const ModelLayout& layout, Figures& figures) {
    const std::vector<XeqT_Obj_Handle> nodes = objects_of(model, XEQC_OBJ_NODE);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = i + 1; j < nodes.size(); ++j)
            figures.node_overlaps += overlap(box_of(layout, nodes[i]), box_of(layout, nodes[j]));
    for (size_t i = 0; i < layout.frames.size(); ++i)
        for (size_t j = i + 1; j < layout.frames.size(); ++j) {
            const Box &a = layout.frames[i].second, &b = layout.frames[j].second;
            figures.frame_overlaps += overlap(a, b) && !inside(a, b) && !inside(b, a);
        }
}

// A node lies in a frame of every subnet its name is under.
void count_outside(XeqT_Model_Handle model, const ModelLayout& layout, Figures& figures) {
    for (XeqT_Obj_Handle node : objects_of(model, XEQC_OBJ_NODE))
        for (XeqT_Obj_Handle subnet : objects_of(model, XEQC_OBJ_SUBNET)) {
            // The trailing dot stops top.hq from claiming top.hq2.x. A node under nested subnets
            // is checked against each of them.
            if (!hname(node).starts_with(hname(subnet) + ".")) continue;
            // One count is added for each pair of node and enclosing subnet where no frame of that
            // subnet holds the node's box; a subnet may have several frames.
            figures.nodes_outside_frames +=
                std::none_of(layout.frames.begin(), layout.frames.end(), [&](const auto& frame) {
                    return frame.first == subnet && inside(box_of(layout, node), frame.second);
                });
        }
}

// A link is drawn from one end's point through its bends, if it has any, to the other end's point.
// It counts once, however many nodes or segments it crosses.
void count_links_through_nodes(XeqT_Model_Handle model, const ModelLayout& layout, Figures& figures) {
    const std::vector<XeqT_Obj_Handle> nodes = objects_of(model, XEQC_OBJ_NODE);
    for (XeqT_Obj_Handle link : objects_of(model, XEQC_OBJ_LINK)) {
        const XeqT_Obj_Handle a = Xeq_Host_Link_End_Get(link, 0), b = Xeq_Host_Link_End_Get(link, 1);
        std::vector<Point> line{layout.nodes.at(a)};
        if (const auto bends = layout.bends.find(link); bends != layout.bends.end())
            line.insert(line.end(), bends->second.begin(), bends->second.end());
        line.push_back(layout.nodes.at(b));
        bool through = false;
        for (XeqT_Obj_Handle node : nodes)
            for (size_t k = 0; k + 1 < line.size() && node != a && node != b; ++k)
                through = through || crosses(line[k], line[k + 1], box_of(layout, node));
        ++figures.links;
        figures.links_through_nodes += through;
    }
}

// Runs the three counts, then takes the bounding box of every node's box.
Figures figures_of(XeqT_Model_Handle model, const ModelLayout& layout) {
    Figures figures;
    count_overlaps(model, layout, figures);
    count_outside(model, layout, figures);
    count_links_through_nodes(model, layout, figures);
    // Starts inverted so that the first box sets every side. With no nodes, width and height come
    // out hugely negative.
    Box all{1e300, 1e300, -1e300, -1e300};
    for (const auto& [node, p] : layout.nodes) {
        const Box box = box_of(layout, node);
        all = {std::min(all.left, box.left), std::min(all.top, box.top), std::max(all.right, box.right),
               std::max(all.bottom, box.bottom)};
    }
    figures.width = all.right - all.left, figures.height = all.bottom - all.top;
    return figures;
}

// Kept with the test's result (--gtest_output), for the record of how well
// the layout does.
void record(const Figures& figures) {
    // The width and height are truncated to int for the record.
    testing::Test::RecordProperty("links", figures.links);
    testing::Test::RecordProperty("links_through_nodes", figures.links_through_nodes);
    testing::Test::RecordProperty("width", static_cast<int>(figures.width));
    testing::Test::RecordProperty("height", static_cast<int>(figures.height));
}

// A layout is readable when nothing overlaps, every node lies in its frames, there are links, and
// at most one link in 50 runs through a node: 1 of 50 passes, while 2 of 50 fails because 100 >
// 50. The longer side may be at most 4 times the shorter.
void expect_readable(const Figures& figures) {
    EXPECT_EQ(figures.node_overlaps, 0);
    EXPECT_EQ(figures.frame_overlaps, 0);
    EXPECT_EQ(figures.nodes_outside_frames, 0);
    EXPECT_GT(figures.links, 0);
    EXPECT_LE(figures.links_through_nodes * 50, figures.links) << "more than 2 % of links run through nodes";
    EXPECT_LE(std::max(figures.width, figures.height), 4 * std::min(figures.width, figures.height))
        << figures.width << " x " << figures.height;
}

// EXAMPLES_DIR is a string literal supplied by the build and joined to the path. The parse throws
// on a file that is missing or malformed.
nlohmann::json enterprise() {
    std::ifstream file(EXAMPLES_DIR "/enterprise/enterprise.json");
    return nlohmann::json::parse(file);
}

// The model without the positions of the objects the predicate picks.
std::string unplaced(nlohmann::json model, const std::function<bool(const std::string&)>& which) {
    for (auto& object : model["objects"])
        if (which(object["name"].get<std::string>())) object.erase("position");
    return model.dump();
}

// With every position removed, every node must still get a point.
TEST(AutoLayout, TheEnterpriseExampleWithoutPositionsIsReadable) {
    ModelFixture m(unplaced(enterprise(), [](const std::string&) { return true; }));
    const ModelLayout layout = xeqhost::model_layout(m.model());
    ASSERT_EQ(layout.nodes.size(), objects_of(m.model(), XEQC_OBJ_NODE).size());
    const Figures figures = figures_of(m.model(), layout);
    record(figures);
    expect_readable(figures);
}

// generated_network gives 40 routers per region, so 6 regions make 240.
TEST(AutoLayout, AGeneratedNetworkOf240RoutersIsReadable) {
    ModelFixture m(generated_network(6));
    ASSERT_EQ(objects_of(m.model(), XEQC_OBJ_NODE).size(), 240u);
    const Figures figures = figures_of(m.model(), xeqhost::model_layout(m.model()));
    record(figures);
    expect_readable(figures);
}

// Beyond what dot lays out in time, subnets are packed in rows: links may
// cross nodes then, but nothing overlaps and frames still hold their nodes.
TEST(AutoLayout, ModelsTooLargeForDotArePackedWithoutOverlaps) {
    // At 40 nodes per region, (limit / 40 + 1) · 40 nodes always exceed the limit, whatever the
    // limit is.
    const int regions = static_cast<int>(xeqhost::kMostNodesForGraphviz / 40 + 1);
    ModelFixture m(generated_network(regions));
    const ModelLayout layout = xeqhost::model_layout(m.model());
    // Having no bends at all is taken as the sign that dot was not used. Links are not checked,
    // because only overlaps and frames are promised here.
    EXPECT_TRUE(layout.bends.empty()) << "laid out by dot after all";
    Figures figures;
    count_overlaps(m.model(), layout, figures);
    count_outside(m.model(), layout, figures);
    EXPECT_EQ(figures.node_overlaps, 0);
    EXPECT_EQ(figures.frame_overlaps, 0);
    EXPECT_EQ(figures.nodes_outside_frames, 0);
}

// Some of a subnet's nodes placed by hand, the others new: the placed ones
// stay, the others go below everything placed, frames of the two parts
// included, and nothing overlaps.
TEST(AutoLayout, PlacedNodesStayAndTheOthersGoBelowThem) {
    const nlohmann::json model = enterprise();
    const auto laid_out = [](const std::string& name) {
        return name.starts_with("top.branch") || name == "top.hq.hq_pc2" || name == "top.hq.hq_web";
    };
    ModelFixture m(unplaced(model, laid_out));
    const ModelLayout layout = xeqhost::model_layout(m.model());
    double placed_bottom = -1e300;
    // placed_bottom is the lowest bottom edge among the nodes that kept a stored position; every
    // newly laid-out node must start below it.
    for (XeqT_Obj_Handle node : objects_of(m.model(), XEQC_OBJ_NODE))
        if (int x = 0, y = 0; Xeq_Host_Obj_Position_Get(node, &x, &y))
            placed_bottom = std::max(placed_bottom, box_of(layout, node).bottom);
    // Walks the original JSON, so the stored coordinates of the nodes still placed can be compared
    // exactly.
    for (const auto& object : model["objects"]) {
        if (object["type"] != "node" || !object.contains("position")) continue;
        const std::string name = object["name"].get<std::string>();
        const XeqT_Obj_Handle node = m.obj(name.c_str());
        if (laid_out(name)) {
            EXPECT_GT(box_of(layout, node).top, placed_bottom) << name;
        } else {
            // The comparison is exact: placed nodes must keep their stored coordinates unchanged.
            EXPECT_EQ(layout.nodes.at(node).x, object["position"][0].get<double>()) << name;
            EXPECT_EQ(layout.nodes.at(node).y, object["position"][1].get<double>()) << name;
        }
    }
    // Counts the frames that belong to one subnet.
    const auto frames_of = [&](const char* subnet) {
        return std::count_if(layout.frames.begin(), layout.frames.end(),
                             [&](const auto& frame) { return frame.first == m.obj(subnet); });
    };
    EXPECT_EQ(frames_of("top.hq"), 2) << "one around the placed nodes, one around the laid-out ones";
    EXPECT_EQ(frames_of("top.branch1"), 1);
    Figures figures;
    count_overlaps(m.model(), layout, figures);
    count_outside(m.model(), layout, figures);
    EXPECT_EQ(figures.frame_overlaps, 0);
    EXPECT_EQ(figures.nodes_outside_frames, 0);
}

// Lays out one model twice and writes every point, bend and frame in container order, so any
// difference in values or order between the two runs shows.
TEST(AutoLayout, TheSameModelGetsTheSameLayout) {
    ModelFixture m(generated_network(3));
    const ModelLayout first = xeqhost::model_layout(m.model()), second = xeqhost::model_layout(m.model());
    const auto text = [](const ModelLayout& layout) {
        std::ostringstream out;
        for (const auto& [node, p] : layout.nodes) out << p.x << "," << p.y << " ";
        for (const auto& [link, corners] : layout.bends)
            for (const Point& p : corners) out << p.x << "," << p.y << " ";
        for (const auto& [subnet, box] : layout.frames)
            out << hname(subnet) << box.left << box.top << box.right << box.bottom << " ";
        return out.str();
    };
    EXPECT_EQ(text(first), text(second));
}

// A kept layout serves while nothing it depends on changed, and is laid
// out again when a node comes or goes (its links with it).
TEST(AutoLayout, KeptLayoutsFollowTheModel) {
    ModelFixture m(generated_network(1));
    xeqhost::ModelLayouts layouts;
    const ModelLayout first = layouts.of(m.model());
    ASSERT_EQ(first.nodes.size(), 40u);
    // Changing a node's model attribute does not affect the layout, so the kept node points must
    // come back equal.
    Xeq_Obj_Attr_Set(m.obj("top.region0.core0"), "model", "core_router");
    EXPECT_EQ(layouts.of(m.model()).nodes, first.nodes);

    // A node created after the first layout must appear in the next one.
    const XeqT_Obj_Handle added = Xeq_Obj_Create(XEQC_OBJ_NODE);
    ASSERT_FALSE(Xeq_Obj_Invalid(added));
    EXPECT_TRUE(layouts.of(m.model()).nodes.contains(added));

    // One node added and one destroyed leave 40 + 1 − 1 = 40 nodes, and the node that is gone must
    // have no point.
    const XeqT_Obj_Handle gone = m.obj("top.region0.site0.gw");
    ASSERT_TRUE(Xeq_Obj_Destroy(gone));
    const ModelLayout& last = layouts.of(m.model());
    EXPECT_FALSE(last.nodes.contains(gone));
    EXPECT_EQ(last.nodes.size(), 40u);
    Figures figures;
    count_overlaps(m.model(), last, figures);
    EXPECT_EQ(figures.node_overlaps, 0);
}

// Odd models still get a layout: a link to a placed node, subnets without
// nodes or with only nested ones, a node in no subnet, two links between
// one pair of nodes.
TEST(AutoLayout, OddModelsAreLaidOutWithoutOverlaps) {
    // The model has four nodes (a, b, loose, placed); top.empty holds no node, and top.outer holds
    // only the nested top.outer.inner.
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "odd", "objects": [
        {"name": "top.empty", "type": "subnet"}, {"name": "top.outer", "type": "subnet"},
        {"name": "top.outer.inner", "type": "subnet"},
        {"name": "top.outer.inner.a", "type": "node"}, {"name": "top.outer.inner.b", "type": "node"},
        {"name": "top.loose", "type": "node"}, {"name": "top.placed", "type": "node", "position": [0, 0]},
        {"name": "top.l1", "type": "link", "ends": [{"node": "top.outer.inner.a", "interface": "e0"},
                                                   {"node": "top.outer.inner.b", "interface": "e0"}]},
        {"name": "top.l2", "type": "link", "ends": [{"node": "top.outer.inner.a", "interface": "e1"},
                                                   {"node": "top.outer.inner.b", "interface": "e1"}]},
        {"name": "top.l3", "type": "link", "ends": [{"node": "top.placed", "interface": "e0"},
                                                   {"node": "top.loose", "interface": "e0"}]}]})");
    const ModelLayout layout = xeqhost::model_layout(m.model());
    ASSERT_EQ(layout.nodes.size(), 4u);
    Figures figures;
    count_overlaps(m.model(), layout, figures);
    count_outside(m.model(), layout, figures);
    EXPECT_EQ(figures.node_overlaps, 0);
    EXPECT_EQ(figures.frame_overlaps, 0);
    EXPECT_EQ(figures.nodes_outside_frames, 0);
    EXPECT_TRUE(std::none_of(layout.frames.begin(), layout.frames.end(),
                             [&](const auto& frame) { return frame.first == m.obj("top.empty"); }));
    // Only outer and inner get frames; the empty subnet gets none.
    ASSERT_EQ(layout.frames.size(), 2u);
    EXPECT_EQ(layout.frames[0].first, m.obj("top.outer")) << "the outer frame first, drawn under the inner";
    EXPECT_TRUE(inside(layout.frames[1].second, layout.frames[0].second));
}

} // namespace
