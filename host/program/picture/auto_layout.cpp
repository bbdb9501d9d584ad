#include "auto_layout.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include <gvc.h>

#include "in_child.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

constexpr double kLetterWidth = 6.6; // DejaVu Sans at 11 px, an average letter
constexpr double kSymbolReach = 23;  // from a symbol's centre out to the far side of its badge
constexpr double kNameFoot = 33;     // from a symbol's centre down to the foot of its name
constexpr double kPlacedFramePad = 42;
constexpr double kFrameTitle = 24; // a frame's name sits above the nodes it holds
constexpr double kFrameSide = 14;
constexpr double kBelowPlaced = 60;
constexpr double kPackGap = 24;
constexpr double kPointsPerInch = 72;
// Screens are wider than tall: top-level subnets go in rows about this
// much wider than the rows are tall together.
constexpr double kAspect = 1.6;
// dot lays out a thousand nodes of a network in under a second, but a
// random mesh of a few hundred in several: one that takes this long is
// given up for rows.
constexpr std::chrono::seconds kMostDotTime{5};
// A network is drawn with a few links a node; a model far denser than that
// would keep dot busy until kMostDotTime on every picture.
constexpr size_t kMostLinksForGraphviz = 4 * kMostNodesForGraphviz;

double label_width(const std::string& label) {
    size_t letters = 0;
    for (char c : label) letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return static_cast<double>(letters) * kLetterWidth;
}

double node_width(const std::string& label) { return 2 * std::max(kSymbolReach, label_width(label) / 2); }
constexpr double kNodeHeight = kSymbolReach + kNameFoot;
// A node box's centre lies this far below its symbol's centre.
constexpr double kBoxCentreBelowSymbol = (kNameFoot - kSymbolReach) / 2;

void extend(Box& box, const Box& by) {
    box.left = std::min(box.left, by.left), box.top = std::min(box.top, by.top);
    box.right = std::max(box.right, by.right), box.bottom = std::max(box.bottom, by.bottom);
}

constexpr Box kNothing{1e300, 1e300, -1e300, -1e300};

// ---- the model as the layout sees it -----------------------------------------

struct SceneNode {
    XeqT_Obj_Handle handle;
    std::string label;
    int subnet; // the innermost subnet holding it, -1 for none
    std::optional<Point> placed;
    bool operator==(const SceneNode&) const = default;
};

struct SceneSubnet {
    XeqT_Obj_Handle handle;
    int parent;
    int depth;
    bool operator==(const SceneSubnet&) const = default;
};

struct SceneLink {
    XeqT_Obj_Handle handle;
    size_t a, b; // scene node indexes of its ends 0 and 1
    bool operator==(const SceneLink&) const = default;
};

struct Scene {
    std::vector<SceneNode> nodes;
    std::vector<SceneSubnet> subnets;
    std::vector<SceneLink> links;
    std::vector<size_t> free; // the nodes without a position, in model order
    bool operator==(const Scene&) const = default;
};

using SubnetNames = std::map<std::string, int, std::less<>>;

// A subnet holds the objects named under it, the innermost one counting.
int enclosing_subnet(const SubnetNames& subnets, std::string_view name) {
    for (size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0;
         dot = name.rfind('.', dot - 1)) {
        const auto it = subnets.find(name.substr(0, dot));
        if (it != subnets.end()) return it->second;
    }
    return -1;
}

void read_subnets(XeqT_Model_Handle model, Scene& scene, SubnetNames& names) {
    for (int i = 0; i < Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_SUBNET); ++i) {
        const XeqT_Obj_Handle subnet = Xeq_Topo_Object_Get(model, XEQC_OBJ_SUBNET, i);
        names.emplace(Xeq_Obj_Hname_Get(subnet, 0), static_cast<int>(scene.subnets.size()));
        scene.subnets.push_back({subnet, -1, 0});
    }
    for (auto& [name, index] : names) // by name: a parent before the subnets it holds
        if (const int parent = enclosing_subnet(names, name); parent >= 0) {
            scene.subnets[index].parent = parent;
            scene.subnets[index].depth = scene.subnets[parent].depth + 1;
        }
}

void read_nodes(XeqT_Model_Handle model, Scene& scene, const SubnetNames& subnets) {
    std::map<XeqT_Obj_Handle, size_t> index;
    for (int i = 0; i < Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_NODE); ++i) {
        const XeqT_Obj_Handle node = Xeq_Topo_Object_Get(model, XEQC_OBJ_NODE, i);
        const std::string hname = Xeq_Obj_Hname_Get(node, 0);
        std::optional<Point> placed;
        if (int x = 0, y = 0; Xeq_Host_Obj_Position_Get(node, &x, &y))
            placed = Point{static_cast<double>(x), static_cast<double>(y)};
        else
            scene.free.push_back(scene.nodes.size());
        index[node] = scene.nodes.size();
        scene.nodes.push_back({node, last_level(hname), enclosing_subnet(subnets, hname), placed});
    }
    for (int i = 0; i < Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_LINK); ++i) {
        const XeqT_Obj_Handle link = Xeq_Topo_Object_Get(model, XEQC_OBJ_LINK, i);
        const auto a = index.find(Xeq_Host_Link_End_Get(link, 0)),
                   b = index.find(Xeq_Host_Link_End_Get(link, 1));
        if (a != index.end() && b != index.end() && a->second != b->second)
            scene.links.push_back({link, a->second, b->second});
    }
}

Scene read_scene(XeqT_Model_Handle model) {
    Scene scene;
    SubnetNames subnets;
    read_subnets(model, scene, subnets);
    read_nodes(model, scene, subnets);
    return scene;
}

// ---- where the laid-out nodes go, from their own top left corner ------------

struct Placement {
    std::map<size_t, Point> at;                 // by scene node
    std::vector<std::pair<int, Box>> frames;    // by scene subnet, outer frames first
    std::map<size_t, std::vector<Point>> bends; // by scene link
    double width = 0, height = 0;
};

// ---- dot ----------------------------------------------------------------------

struct ContextFree {
    void operator()(GVC_t* gvc) const { gvFreeContext(gvc); }
};

// Object ids in the order the objects are made. cgraph's own ids for named
// objects are the addresses of their names, and dot visits subgraphs in id
// order: the same model came out differently with what else the process
// had allocated. Names stay in the graph's own strings, which cgraph tells
// apart from others by a header before them.
class OrderedIds {
public:
    static Agiddisc_t discipline() { return {open, map, alloc, free, print, close, idregister}; }

private:
    explicit OrderedIds(Agraph_t* graph) : graph_(graph) {}

    static void* open(Agraph_t* graph, Agdisc_t*) { return new OrderedIds(graph); }
    static long map(void* state, int, char* name, IDTYPE* id, int create) {
        auto& self = *static_cast<OrderedIds*>(state);
        if (!name) {
            *id = self.next_anonymous_, self.next_anonymous_ += 2;
            return 1;
        }
        const auto known = self.by_name_.find(name);
        if (known != self.by_name_.end()) {
            *id = known->second;
            return 1;
        }
        if (!create) return 0;
        *id = self.next_named_, self.next_named_ += 2;
        self.by_name_.emplace(name, *id);
        self.names_.emplace(*id, agstrdup(self.graph_, name));
        return 1;
    }
    static long alloc(void*, int, IDTYPE) { return 0; }
    static void free(void*, int, IDTYPE) {}
    static char* print(void* state, int, IDTYPE id) {
        auto& self = *static_cast<OrderedIds*>(state);
        const auto named = self.names_.find(id);
        return named == self.names_.end() ? nullptr : named->second;
    }
    static void close(void* state) { delete static_cast<OrderedIds*>(state); }
    static void idregister(void*, int, void*) {}

    Agraph_t* graph_;
    std::map<std::string, IDTYPE, std::less<>> by_name_;
    std::map<IDTYPE, char*> names_; // named ids even, anonymous odd, as cgraph tells them apart
    IDTYPE next_named_ = 2, next_anonymous_ = 1;
};

// A graph for dot, closed with its layout.
class DotGraph {
public:
    explicit DotGraph(GVC_t* gvc)
        : gvc_(gvc), graph_(agopen(writable("layout").data(), Agdirected, &discipline_)) {}
    ~DotGraph() {
        if (laid_out_) gvFreeLayout(gvc_, graph_);
        if (graph_) agclose(graph_);
    }
    DotGraph(const DotGraph&) = delete;
    DotGraph& operator=(const DotGraph&) = delete;

    Agraph_t* root() const { return graph_; }
    bool lay_out() {
        laid_out_ = graph_ && gvLayout(gvc_, graph_, "dot") == 0;
        return laid_out_;
    }

    // Graphviz takes names and values as writable C texts.
    static std::string writable(std::string text) { return text; }

private:
    Agiddisc_t ids_ = OrderedIds::discipline();
    Agdisc_t discipline_{&AgMemDisc, &ids_, &AgIoDisc};
    GVC_t* gvc_;
    Agraph_t* graph_;
    bool laid_out_ = false;
};

void set(void* object, Agsym_t* attribute, std::string value) { agxset(object, attribute, value.data()); }

Agsym_t* declare(Agraph_t* graph, int kind, std::string name, std::string value) {
    return agattr(graph, kind, name.data(), value.data());
}

// A graph object's name: the prefix and a number. (GCC 12 warns wrongly
// of overlapping copies in "prefix" + std::to_string(n) at -O3.)
std::string numbered(std::string prefix, size_t number) {
    prefix += std::to_string(number);
    return prefix;
}

std::string inches(double points) { return std::to_string(points / kPointsPerInch); }

// The order dot ranks the nodes in: a link runs from the node earlier in it
// to the later one. Rows come first, so that no link climbs back into an
// earlier row; within a row, breadth first from the best-linked node of
// each group of linked nodes, so that a network's core lands at the top.
std::vector<std::tuple<int, int, size_t>> rank_order(const Scene& scene, const std::vector<int>& row) {
    const size_t n = scene.nodes.size();
    std::vector<std::vector<size_t>> linked(n);
    for (const SceneLink& link : scene.links) {
        if (scene.nodes[link.a].placed || scene.nodes[link.b].placed) continue;
        linked[link.a].push_back(link.b);
        linked[link.b].push_back(link.a);
    }
    std::vector<size_t> roots = scene.free;
    std::stable_sort(roots.begin(), roots.end(),
                     [&](size_t a, size_t b) { return linked[a].size() > linked[b].size(); });
    std::vector<int> depth(n, -1);
    for (size_t root : roots) {
        if (depth[root] >= 0) continue;
        depth[root] = 0;
        std::deque<size_t> next{root};
        for (; !next.empty(); next.pop_front())
            for (size_t other : linked[next.front()])
                if (depth[other] < 0) depth[other] = depth[next.front()] + 1, next.push_back(other);
    }
    std::vector<std::tuple<int, int, size_t>> order(n);
    for (size_t i : scene.free) order[i] = {row[i], depth[i], i};
    return order;
}

int top_subnet(const Scene& scene, size_t node) {
    int top = scene.nodes[node].subnet;
    while (top >= 0 && scene.subnets[top].parent >= 0) top = scene.subnets[top].parent;
    return top;
}

// The blocks rows are made of: each top-level subnet and each node in no
// subnet, named by their first node in model order.
std::vector<size_t> blocks_of(const Scene& scene) {
    std::vector<size_t> blocks(scene.nodes.size());
    std::map<int, size_t> first_in;
    for (size_t i : scene.free) {
        const int top = top_subnet(scene, i);
        blocks[i] = top < 0 ? i : first_in.emplace(top, i).first->second;
    }
    return blocks;
}

class DotLayout {
public:
    DotLayout(const Scene& scene, GVC_t* gvc)
        : scene_(scene), graph_(gvc), leads_on_(scene.nodes.size()), led_to_(scene.nodes.size()) {}

    // rows: for each scene node, the row of top-level subnets it is in.
    std::optional<Placement> run(const std::vector<int>& rows) {
        if (!graph_.root()) return std::nullopt;
        attributes();
        nodes();
        links(rank_order(scene_, rows), rows);
        separate_rows(rows);
        if (!graph_.lay_out()) return std::nullopt;
        return placement();
    }

    // The width and height of each block as laid out, by its first node.
    std::map<size_t, Point> block_sizes(const std::vector<size_t>& blocks) const {
        std::map<size_t, Point> sizes;
        for (size_t i : scene_.free) {
            const int top = top_subnet(scene_, i);
            if (top < 0) {
                sizes[i] = {node_width(scene_.nodes[i].label), kNodeHeight};
            } else if (blocks[i] == i) {
                const boxf bb = GD_bb(clusters_.at(top));
                sizes[i] = {bb.UR.x - bb.LL.x, bb.UR.y - bb.LL.y};
            }
        }
        return sizes;
    }

private:
    void attributes() {
        Agraph_t* g = graph_.root();
        declare(g, AGRAPH, "splines", "polyline");
        declare(g, AGRAPH, "newrank", "true"); // ranks across clusters, so that rows of them stack
        declare(g, AGRAPH, "nodesep", "0.3");
        declare(g, AGRAPH, "ranksep", "0.5");
        margin_ = declare(g, AGRAPH, "margin", "0");
        shape_ = declare(g, AGNODE, "shape", "box");
        declare(g, AGNODE, "fixedsize", "true");
        declare(g, AGNODE, "label", "");
        width_ = declare(g, AGNODE, "width", "0.75");
        height_ = declare(g, AGNODE, "height", inches(kNodeHeight));
        weight_ = declare(g, AGEDGE, "weight", "1");
        constraint_ = declare(g, AGEDGE, "constraint", "true");
    }

    Agraph_t* cluster(int subnet) {
        if (subnet < 0) return graph_.root();
        if (const auto it = clusters_.find(subnet); it != clusters_.end()) return it->second;
        Agraph_t* parent = cluster(scene_.subnets[subnet].parent);
        Agraph_t* made = agsubg(parent, numbered("cluster", static_cast<size_t>(subnet)).data(), 1);
        set(made, margin_, std::to_string(kFrameTitle));
        clusters_.emplace(subnet, made);
        cluster_order_.emplace_back(subnet, made);
        return made;
    }

    void nodes() {
        for (size_t i : scene_.free) {
            Agnode_t* node =
                agnode(cluster(scene_.nodes[i].subnet), numbered("n", static_cast<size_t>(i)).data(), 1);
            set(node, width_, inches(node_width(scene_.nodes[i].label)));
            dot_nodes_[i] = node;
        }
    }

    // A link between two rows pulls neither row sideways: rows stay packed
    // to the left rather than following their links. A link between two
    // nodes equally far from their row's core leaves their ranks alone (dot
    // draws it along the rank): every other link then joins neighbouring
    // ranks and crosses none, where chains of such links had made ranks by
    // the dozen and dot slow.
    void links(const std::vector<std::tuple<int, int, size_t>>& order, const std::vector<int>& rows) {
        for (size_t k = 0; k < scene_.links.size(); ++k) {
            const SceneLink& link = scene_.links[k];
            if (scene_.nodes[link.a].placed || scene_.nodes[link.b].placed) continue;
            const bool forward = order[link.a] < order[link.b];
            Agedge_t* edge = agedge(graph_.root(), dot_nodes_.at(forward ? link.a : link.b),
                                    dot_nodes_.at(forward ? link.b : link.a), nullptr, 1);
            if (rows[link.a] != rows[link.b])
                set(edge, weight_, "0");
            else if (std::get<1>(order[link.a]) == std::get<1>(order[link.b]))
                set(edge, constraint_, "false");
            else
                leads_on_[forward ? link.a : link.b] = true, led_to_[forward ? link.b : link.a] = true;
            dot_edges_.emplace_back(k, edge, forward);
        }
    }

    // Every node of a row ranks above a node of its own between that row
    // and the next, and that one above every node of the next row: through
    // the nodes that lead on to no other of their row and those no other
    // leads to, as every node of a row is ranked between two such. Edges from
    // every node would each cross the row, and dot took ten times as long.
    void separate_rows(const std::vector<int>& rows) {
        std::map<int, Agnode_t*> separators;
        for (size_t i : scene_.free)
            if (rows[i] > 0 && !separators.contains(rows[i])) {
                Agnode_t* separator =
                    agnode(graph_.root(), numbered("row", static_cast<size_t>(rows[i])).data(), 1);
                set(separator, shape_, "point");
                set(separator, width_, "0.01");
                set(separator, height_, "0.01");
                separators[rows[i]] = separator;
            }
        for (size_t i : scene_.free) {
            const auto below = separators.find(rows[i] + 1);
            if (below != separators.end() && !leads_on_[i])
                set(agedge(graph_.root(), dot_nodes_.at(i), below->second, nullptr, 1), weight_, "0");
            const auto above = separators.find(rows[i]);
            if (above != separators.end() && !led_to_[i])
                set(agedge(graph_.root(), above->second, dot_nodes_.at(i), nullptr, 1), weight_, "0");
        }
    }

    Placement placement() const {
        const boxf bb = GD_bb(graph_.root());
        const auto at = [&](pointf p) { return Point{p.x - bb.LL.x, bb.UR.y - p.y}; };
        Placement out;
        out.width = bb.UR.x - bb.LL.x, out.height = bb.UR.y - bb.LL.y;
        for (const auto& [i, node] : dot_nodes_) {
            const Point centre = at(ND_coord(node));
            out.at[i] = {centre.x, centre.y - kBoxCentreBelowSymbol};
        }
        for (const auto& [subnet, graph] : cluster_order_) {
            const boxf frame = GD_bb(graph);
            const Point top_left = at({frame.LL.x, frame.UR.y}), bottom_right = at({frame.UR.x, frame.LL.y});
            out.frames.push_back({subnet, {top_left.x, top_left.y, bottom_right.x, bottom_right.y}});
        }
        for (const auto& [k, edge, forward] : dot_edges_) {
            std::vector<Point> corners = bends(edge);
            if (corners.empty()) continue;
            if (!forward) std::reverse(corners.begin(), corners.end());
            std::transform(corners.begin(), corners.end(), corners.begin(), [&](Point p) {
                return at({p.x, p.y});
            });
            out.bends[k] = std::move(corners);
        }
        return out;
    }

    // A polyline's corners, as dot hands it over: a spline whose every corner
    // is repeated three times, its ends twice.
    static std::vector<Point> bends(Agedge_t* edge) {
        std::vector<Point> corners;
        const splines* route = ED_spl(edge);
        if (!route || route->size < 1) return corners;
        const bezier& curve = route->list[0];
        for (int k = 3; k + 3 < curve.size; k += 3) corners.push_back({curve.list[k].x, curve.list[k].y});
        return corners;
    }

    const Scene& scene_;
    DotGraph graph_;
    Agsym_t *margin_ = nullptr, *shape_ = nullptr, *width_ = nullptr, *height_ = nullptr, *weight_ = nullptr,
            *constraint_ = nullptr;
    std::map<int, Agraph_t*> clusters_;
    std::vector<std::pair<int, Agraph_t*>> cluster_order_; // parents first
    std::map<size_t, Agnode_t*> dot_nodes_;
    std::vector<std::tuple<size_t, Agedge_t*, bool>> dot_edges_;
    std::vector<bool> leads_on_, led_to_; // by scene node: a link within its row from it, to it
};

// Rows of blocks, in model order, about kAspect times as wide as they are
// tall together; for each node, its block's row.
std::vector<int> rows_of(const Scene& scene, const std::vector<size_t>& blocks,
                         const std::map<size_t, Point>& sizes) {
    double area = 0, widest = 0;
    for (const auto& [first, size] : sizes) area += size.x * size.y, widest = std::max(widest, size.x);
    const double row_width = std::max(widest, std::sqrt(area * kAspect));
    std::map<size_t, int> row_of_block;
    int row = 0;
    double filled = 0;
    for (const auto& [first, size] : sizes) {
        if (filled > 0 && filled + size.x > row_width) ++row, filled = 0;
        row_of_block[first] = row;
        filled += size.x;
    }
    std::vector<int> rows(scene.nodes.size(), 0);
    for (size_t i : scene.free) rows[i] = row_of_block.at(blocks[i]);
    return rows;
}

std::optional<Placement> dot_placement_here(const Scene& scene) {
    const std::unique_ptr<GVC_t, ContextFree> gvc(gvContext());
    if (!gvc) return std::nullopt;
    const std::vector<size_t> blocks = blocks_of(scene);
    std::vector<int> rows(scene.nodes.size(), 0);
    {
        DotLayout first(scene, gvc.get());
        std::optional<Placement> unrowed = first.run(rows);
        if (!unrowed) return std::nullopt;
        rows = rows_of(scene, blocks, first.block_sizes(blocks));
        if (std::all_of(rows.begin(), rows.end(), [](int row) { return row == 0; })) return unrowed;
    }
    return DotLayout(scene, gvc.get()).run(rows);
}

// ---- dot in a child process -----------------------------------------------------

// A placement as the numbers a child process hands back: the nodes (index,
// x, y), the frames (subnet, left, top, right, bottom), the bends (link,
// corner count, x, y, ...), the width and the height, each list after its
// length.
std::vector<double> flattened(const Placement& placement) {
    std::vector<double> out{static_cast<double>(placement.at.size())};
    for (const auto& [i, p] : placement.at) out.insert(out.end(), {static_cast<double>(i), p.x, p.y});
    out.push_back(static_cast<double>(placement.frames.size()));
    for (const auto& [s, b] : placement.frames)
        out.insert(out.end(), {static_cast<double>(s), b.left, b.top, b.right, b.bottom});
    out.push_back(static_cast<double>(placement.bends.size()));
    for (const auto& [k, corners] : placement.bends) {
        out.insert(out.end(), {static_cast<double>(k), static_cast<double>(corners.size())});
        for (const Point& p : corners) out.insert(out.end(), {p.x, p.y});
    }
    out.insert(out.end(), {placement.width, placement.height});
    return out;
}

// Reads the numbers back, every index checked against the scene: nothing
// when they do not add up.
class Unflattener {
public:
    Unflattener(const std::vector<double>& numbers, const Scene& scene) : numbers_(numbers), scene_(scene) {}

    std::optional<Placement> placement() {
        Placement out;
        for (size_t n = count(); n > 0 && ok_; --n) {
            const size_t i = index(scene_.nodes.size());
            out.at[i] = point();
        }
        for (size_t n = count(); n > 0 && ok_; --n) {
            const int s = static_cast<int>(index(scene_.subnets.size()));
            const Point top_left = point(), bottom_right = point();
            out.frames.push_back({s, {top_left.x, top_left.y, bottom_right.x, bottom_right.y}});
        }
        for (size_t n = count(); n > 0 && ok_; --n) {
            std::vector<Point>& corners = out.bends[index(scene_.links.size())];
            for (size_t m = count(); m > 0 && ok_; --m) corners.push_back(point());
        }
        const Point size = point();
        out.width = size.x, out.height = size.y;
        if (!ok_ || next_ != numbers_.size()) return std::nullopt;
        return out;
    }

private:
    double number() {
        if (next_ >= numbers_.size() || !std::isfinite(numbers_[next_])) {
            ok_ = false;
            return 0;
        }
        return numbers_[next_++];
    }
    size_t index(size_t bound) {
        const double value = number();
        if (!(value >= 0 && value < static_cast<double>(bound))) ok_ = false;
        return ok_ ? static_cast<size_t>(value) : 0;
    }
    size_t count() { return index(numbers_.size() + 1); }
    Point point() {
        const double x = number();
        return {x, number()};
    }

    const std::vector<double>& numbers_;
    const Scene& scene_;
    size_t next_ = 0;
    bool ok_ = true;
};

// dot keeps state from one layout to the next (its results drifted with
// what was laid out before), may take long, and ends its process on some
// failures: each layout runs in a child process, which starts from the state
// of a process that never ran dot, is given up after kMostDotTime, and ends
// with the host (its processor time bounded a little above kMostDotTime).
std::optional<Placement> dot_placement(const Scene& scene) {
    const auto numbers = numbers_from_child(
        [&]() -> std::optional<std::vector<double>> {
            const std::optional<Placement> placement = dot_placement_here(scene);
            if (!placement) return std::nullopt;
            return flattened(*placement);
        },
        kMostDotTime);
    if (!numbers) return std::nullopt;
    return Unflattener(*numbers, scene).placement();
}

// ---- rows, for models too large for dot --------------------------------------

// Each subnet's contents packed in rows: its own nodes, then its subnets
// packed alike, within a frame.
class Packer {
public:
    explicit Packer(const Scene& scene)
        : scene_(scene), nodes_in_(scene.subnets.size() + 1), subnets_in_(scene.subnets.size() + 1),
          sizes_(scene.subnets.size() + 1) {
        std::vector<bool> used(scene.subnets.size(), false);
        for (size_t i : scene.free) {
            nodes_in_[slot(scene.nodes[i].subnet)].push_back(i);
            for (int s = scene.nodes[i].subnet; s >= 0 && !used[s]; s = scene.subnets[s].parent) {
                used[s] = true;
                subnets_in_[slot(scene.subnets[s].parent)].push_back(s);
            }
        }
        for (auto& subnets : subnets_in_) std::sort(subnets.begin(), subnets.end());
    }

    Placement run() {
        Placement out;
        const Point size = measure(-1);
        place(-1, {0, 0}, out);
        out.width = size.x, out.height = size.y;
        return out;
    }

private:
    static size_t slot(int subnet) { return static_cast<size_t>(subnet + 1); }

    struct Arranged {
        std::vector<Point> offsets; // the nodes', then the subnets'
        Point size;
    };

    std::vector<Point> item_sizes(int subnet) {
        std::vector<Point> sizes;
        for (size_t i : nodes_in_[slot(subnet)])
            sizes.push_back({node_width(scene_.nodes[i].label), kNodeHeight});
        for (int s : subnets_in_[slot(subnet)]) sizes.push_back(measure(s));
        return sizes;
    }

    Arranged arrange(int subnet) {
        const std::vector<Point> sizes = item_sizes(subnet);
        double area = 0, widest = 0;
        for (Point size : sizes)
            area += (size.x + kPackGap) * (size.y + kPackGap), widest = std::max(widest, size.x);
        const double row_width = std::max(widest, std::sqrt(area * kAspect));
        const double left = subnet < 0 ? 0 : kFrameSide, top = subnet < 0 ? 0 : kFrameTitle;
        Arranged out;
        double x = left, y = top, row_height = 0, right = left;
        for (Point size : sizes) {
            if (x > left && x + size.x > left + row_width)
                y += row_height + kPackGap, x = left, row_height = 0;
            out.offsets.push_back({x, y});
            x += size.x + kPackGap, row_height = std::max(row_height, size.y);
            right = std::max(right, x - kPackGap);
        }
        const double side = subnet < 0 ? 0 : kFrameSide;
        out.size = {right + side, y + row_height + side};
        return out;
    }

    Point measure(int subnet) {
        if (!sizes_[slot(subnet)]) sizes_[slot(subnet)] = arrange(subnet).size;
        return *sizes_[slot(subnet)];
    }

    void place(int subnet, Point origin, Placement& out) {
        if (subnet >= 0) {
            const Point size = measure(subnet);
            out.frames.push_back({subnet, {origin.x, origin.y, origin.x + size.x, origin.y + size.y}});
        }
        const Arranged arranged = arrange(subnet);
        size_t k = 0;
        for (size_t i : nodes_in_[slot(subnet)]) {
            const Point corner = arranged.offsets[k++];
            const double width = node_width(scene_.nodes[i].label);
            out.at[i] = {origin.x + corner.x + width / 2, origin.y + corner.y + kSymbolReach};
        }
        for (int s : subnets_in_[slot(subnet)]) {
            const Point corner = arranged.offsets[k++];
            place(s, {origin.x + corner.x, origin.y + corner.y}, out);
        }
    }

    const Scene& scene_;
    std::vector<std::vector<size_t>> nodes_in_; // by slot: the subnet's own nodes
    std::vector<std::vector<int>> subnets_in_;  // by slot: the subnets directly in it
    std::vector<std::optional<Point>> sizes_;
};

// ---- the placed nodes and the laid-out ones together -------------------------

// Frames around the placed nodes of each subnet, its nested subnets' included.
std::map<int, Box> placed_frames(const Scene& scene) {
    std::map<int, Box> frames;
    for (const SceneNode& node : scene.nodes) {
        if (!node.placed) continue;
        const Point p = *node.placed;
        for (int s = node.subnet; s >= 0; s = scene.subnets[s].parent) {
            auto [it, made] = frames.emplace(s, kNothing);
            extend(it->second, {p.x - kPlacedFramePad, p.y - kPlacedFramePad, p.x + kPlacedFramePad,
                                p.y + kPlacedFramePad});
        }
    }
    return frames;
}

// The laid-out part goes below everything placed, from its left edge.
Point origin_below(const Scene& scene, const std::map<int, Box>& frames) {
    Box placed = kNothing;
    for (const SceneNode& node : scene.nodes)
        if (node.placed) extend(placed, node_box(*node.placed, node.label));
    for (const auto& [subnet, frame] : frames) extend(placed, frame);
    if (placed.left > placed.right) return {0, 0};
    return {placed.left, placed.bottom + kBelowPlaced};
}

size_t links_between_free(const Scene& scene) {
    return static_cast<size_t>(
        std::count_if(scene.links.begin(), scene.links.end(), [&](const SceneLink& link) {
            return !scene.nodes[link.a].placed && !scene.nodes[link.b].placed;
        }));
}

ModelLayout layout_of(const Scene& scene) {
    const std::map<int, Box> placed = placed_frames(scene);
    std::optional<Placement> laid;
    if (!scene.free.empty() && scene.free.size() <= kMostNodesForGraphviz &&
        links_between_free(scene) <= kMostLinksForGraphviz)
        laid = dot_placement(scene);
    if (!laid && !scene.free.empty()) laid = Packer(scene).run();

    ModelLayout out;
    for (const SceneNode& node : scene.nodes)
        if (node.placed) out.nodes[node.handle] = *node.placed;
    std::vector<std::tuple<int, int, Box>> frames; // depth, subnet, frame
    for (const auto& [subnet, frame] : placed)
        frames.emplace_back(scene.subnets[subnet].depth, subnet, frame);
    if (laid) {
        const Point origin = origin_below(scene, placed);
        const auto moved = [&](Point p) { return Point{p.x + origin.x, p.y + origin.y}; };
        for (const auto& [i, p] : laid->at) out.nodes[scene.nodes[i].handle] = moved(p);
        for (const auto& [subnet, frame] : laid->frames)
            frames.emplace_back(scene.subnets[subnet].depth, subnet,
                                Box{frame.left + origin.x, frame.top + origin.y, frame.right + origin.x,
                                    frame.bottom + origin.y});
        for (auto& [k, corners] : laid->bends) {
            std::transform(corners.begin(), corners.end(), corners.begin(), moved);
            out.bends[scene.links[k].handle] = std::move(corners);
        }
    }
    std::stable_sort(frames.begin(), frames.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto& [depth, subnet, frame] : frames)
        out.frames.emplace_back(scene.subnets[subnet].handle, frame);
    return out;
}

} // namespace

std::string last_level(const std::string& hname) { return hname.substr(hname.rfind('.') + 1); }

struct ModelLayouts::Last {
    Scene scene;
    ModelLayout layout;
};

ModelLayouts::ModelLayouts() = default;
ModelLayouts::~ModelLayouts() = default;

const ModelLayout& ModelLayouts::of(XeqT_Model_Handle model) {
    Scene scene = read_scene(model);
    if (!last_ || !(last_->scene == scene)) {
        ModelLayout layout = layout_of(scene);
        last_ = std::make_unique<Last>(Last{std::move(scene), std::move(layout)});
    }
    return last_->layout;
}

ModelLayout model_layout(XeqT_Model_Handle model) { return layout_of(read_scene(model)); }

Box node_box(Point at, const std::string& label) {
    const double half = node_width(label) / 2;
    return {at.x - half, at.y - kSymbolReach, at.x + half, at.y + kNameFoot};
}

} // namespace xeqhost
