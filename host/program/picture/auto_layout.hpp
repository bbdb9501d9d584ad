// Where a model's objects are drawn. Nodes keep the position the model
// gives them; the others are laid out by Graphviz's dot below them, each
// subnet a cluster (nested subnets nested) and each link an edge, so that
// neither nodes nor subnet frames overlap and links bend around the nodes
// they would cross. dot runs in a child process (in_child.hpp), as it
// keeps global state and may end its process: call this from one thread
// while no other loads libraries (the host's user-interface thread draws
// every picture and loads every plug-in).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xeqed.h"

namespace xeqhost {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// Picture coordinates: x to the right, y downwards.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct ModelLayout {
    std::map<XeqT_Obj_Handle, Point> nodes; // the centre of each node's symbol
    // The corners of a link drawn bent, in order from its end 0 to its end
    // 1; a link without an entry is drawn straight.
    std::map<XeqT_Obj_Handle, std::vector<Point>> bends;
    // Each subnet's frames, every frame before the frames it holds. A
    // subnet whose nodes are partly placed by the model and partly laid
    // out gets one frame for each part.
    std::vector<std::pair<XeqT_Obj_Handle, Box>> frames;
};

// Beyond this many nodes without a position, dot would keep the picture
// waiting for seconds: they are packed in rows, subnet by subnet, and links
// may then cross nodes.
constexpr size_t kMostNodesForGraphviz = 1000;

// The last level of a hierarchical name, which the picture labels an object
// with.
std::string last_level(const std::string& hname);

// The room a node's drawing takes: its symbol, its badge and its name
// (the last level of its hierarchical name) below it.
Box node_box(Point at, const std::string& label);

ModelLayout model_layout(XeqT_Model_Handle model);

// The layout of a model, laid out again only when what it depends on
// changed (nodes, their names and positions, subnets, links): a picture is
// drawn again after every act, and most acts change none of these.
class ModelLayouts {
public:
    ModelLayouts();
    ~ModelLayouts();
    ModelLayouts(const ModelLayouts&) = delete;
    ModelLayouts& operator=(const ModelLayouts&) = delete;

    const ModelLayout& of(XeqT_Model_Handle model);

private:
    struct Last;
    std::unique_ptr<Last> last_;
};

} // namespace xeqhost
