/*
 * Renders a laid-out model as one SVG document. The constructor sizes the picture from the
 * layout's node positions, link bends and subnet frames, each widened by a margin. svg() then
 * writes subnets, links, paths and nodes into a body in that order, so each layer is drawn over
 * the one before. Drawing paths registers arrow markers and drawing nodes records the badges used,
 * so the defs and legend are assembled only after the body is done. Each element drawn for an
 * object carries its hierarchical name in data-object.
 */
#include "model_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "utf8.hpp"
#include "xeq_host.h"
#include "xeqed.h"

namespace xeqhost {
namespace {

// Radius of a router's circle; also sets how far an arrow end is pulled back and how far below the
// centre a name sits.
constexpr double kNodeRadius = 16;
// Room kept around each position when sizing the picture; a node's box reaches two margins right
// and one and a half below, for its name and badge.
constexpr double kMargin = 60;

// The editor's overlay icons, drawn as a lettered badge on the object.
struct Badge {
    const char* icon;
    const char* letter;
    const char* fill;
    const char* meaning;
};
// Looked up by overlay icon name. An icon not listed gets its own first letter on grey and is
// named by the icon itself.
const Badge kBadges[] = {
    {"R", "R", "#D9822B", "rip"},    {"G", "G", "#8F6B32", "igrp"},
    {"O", "O", "#2B8A3E", "ospf"},   {"B", "B", "#7048E8", "bgp"},
    {"E", "E", "#C2255C", "eigrp"},  {"I", "I", "#1C7ED6", "isis"},
    {"S", "S", "#495057", "static"}, {"selection", "C", "#0B7285", "directly connected"},
};

// Text as XML character data: markup escaped, what is not UTF-8 mended,
// and the control characters XML has no place for left out.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : utf8_mended(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Bytes below 0x20 other than tab, newline and carriage return are dropped. Bytes of
            // multibyte UTF-8 are 0x80 or above as unsigned, so they are kept.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        }
    }
    return out;
}

std::string text_attr(XeqT_Obj_Handle obj, const char* path) {
    char value[XEQC_ATTR_TEXT_SIZE] = "";
    // An attribute that cannot be read as text gives an empty string, so a missing name or tooltip
    // is drawn as nothing.
    if (!Xeq_Obj_Attr_Value_Get(obj, path, XEQC_VALUE_TEXT, value, sizeof value)) return {};
    return value;
}

std::optional<int> int_attr(XeqT_Obj_Handle obj, const char* path) {
    int value = 0;
    // Empty rather than zero when unreadable, so a caller can tell an absent colour from black.
    if (!Xeq_Obj_Attr_Value_Get(obj, path, XEQC_VALUE_INT, &value, sizeof value)) return std::nullopt;
    return value;
}

// Names the object a part of the picture draws, so that a face showing the
// picture can map a click on it back to the object.
std::string object_attr(XeqT_Obj_Handle obj) {
    return " data-object=\"" + escaped(Xeq_Obj_Hname_Get(obj, 0)) + "\"";
}

std::string hex(XeqT_Color color) {
    char text[8];
    // Only the low 24 bits are kept, e.g. 0x01FF8000 gives "#FF8000"; the buffer fits '#', six
    // digits and the terminator.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
    return text;
}

std::string number(double v) {
    char text[32];
    // Every coordinate is written with one decimal, e.g. 12.345 as "12.3".
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::vector<XeqT_Obj_Handle> objects_of(XeqT_Model_Handle model, XeqT_Obj_Type type) {
    std::vector<XeqT_Obj_Handle> objects;
    for (int i = 0; i < Xeq_Topo_Object_Count_Get(model, type); ++i)
        objects.push_back(Xeq_Topo_Object_Get(model, type, i));
    return objects;
}

// The nodes a path runs through, in order (its links lie between them).
std::vector<XeqT_Obj_Handle> path_nodes(XeqT_Obj_Handle path) {
    std::vector<XeqT_Obj_Handle> nodes;
    // The route lists links and nodes; only the nodes are kept, and the list is destroyed before
    // returning.
    XeqT_Obj_List route = Xeq_Obj_List_Create();
    Xeq_Obj_Path_Route_Get(path, route);
    for (int i = 0; i < Xeq_Obj_List_Size(route); ++i)
        if (Xeq_Obj_Type_Get(Xeq_Obj_List_Object_Get(route, i)) == XEQC_OBJ_NODE)
            nodes.push_back(Xeq_Obj_List_Object_Get(route, i));
    Xeq_Obj_List_Destroy(route);
    return nodes;
}

class Picture {
public:
    // at_ refers into layout_.nodes, which works because layout_ is declared, and so initialised,
    // before at_.
    Picture(XeqT_Model_Handle model, const ModelLayout& layout, const PathStyles& styles)
        : model_(model), styles_(styles), layout_(layout), at_(layout_.nodes) {
        for (const auto& [node, p] : at_)
            take_in({p.x - kMargin, p.y - kMargin, p.x + kMargin * 2, p.y + kMargin * 1.5});
        for (const auto& [link, corners] : layout_.bends)
            for (const Point& p : corners)
                take_in({p.x - kMargin, p.y - kMargin, p.x + kMargin, p.y + kMargin});
        for (const auto& [subnet, frame] : layout_.frames)
            take_in(
                {frame.left - kMargin, frame.top - kMargin, frame.right + kMargin, frame.bottom + kMargin});
        // Bounds start at the origin, so the picture always contains (0, 0). It is at least 400 by
        // 300 even when the objects span less.
        width_ = std::max(width_, right_ - left_);
        height_ = std::max(height_, bottom_ - top_);
    }

    // The body is built first because paths() fills markers_ and nodes() fills used_badges_, and
    // both are read when the header and legend are written below.
    std::string svg() {
        std::ostringstream body;
        subnets(body);
        links(body);
        paths(body);
        nodes(body);
        std::ostringstream out;
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(width_) << "\" height=\""
            << number(height_) << "\" viewBox=\"" << number(left_) << " " << number(top_) << " "
            << number(width_) << " " << number(height_)
            << "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"11\">\n"
            << "<rect x=\"" << number(left_) << "\" y=\"" << number(top_)
            << "\" width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n<defs>\n"
            << markers_.str() << "</defs>\n"
            << body.str() << legend() << "</svg>\n";
        return out.str();
    }

private:
    // Grows the bounds so they hold the box.
    void take_in(const Box& box) {
        left_ = std::min(left_, box.left), top_ = std::min(top_, box.top);
        right_ = std::max(right_, box.right), bottom_ = std::max(bottom_, box.bottom);
    }

    void subnets(std::ostream& out) const {
        for (const auto& [subnet, frame] : layout_.frames)
            out << "<g class=\"subnet\"><rect x=\"" << number(frame.left) << "\" y=\"" << number(frame.top)
                << "\" width=\"" << number(frame.right - frame.left) << "\" height=\""
                << number(frame.bottom - frame.top)
                << "\" rx=\"10\" fill=\"#F8F9FA\" stroke=\"#ADB5BD\" stroke-dasharray=\"6 4\"/>"
                << "<text x=\"" << number(frame.left + 8) << "\" y=\"" << number(frame.top + 15)
                << "\" fill=\"#868E96\" font-weight=\"bold\">"
                << escaped(last_level(Xeq_Obj_Hname_Get(subnet, 0))) << "</text></g>\n";
    }

    void links(std::ostream& out) const {
        for (XeqT_Obj_Handle link : objects_of(model_, XEQC_OBJ_LINK)) {
            const auto a_at = at_.find(Xeq_Host_Link_End_Get(link, 0));
            const auto b_at = at_.find(Xeq_Host_Link_End_Get(link, 1));
            // A link is left out when either end has no position in the layout.
            if (a_at == at_.end() || b_at == at_.end()) continue;
            std::ostringstream points;
            points << number(a_at->second.x) << "," << number(a_at->second.y);
            // Bends are given from end 0 to end 1, so the polyline runs end 0, corners, end 1.
            if (const auto bends = layout_.bends.find(link); bends != layout_.bends.end())
                for (const Point& p : bends->second) points << " " << number(p.x) << "," << number(p.y);
            points << " " << number(b_at->second.x) << "," << number(b_at->second.y);
            out << "<polyline class=\"link\"" << object_attr(link) << " points=\"" << points.str()
                << "\" fill=\"none\" stroke=\"#868E96\" stroke-width=\"2\" stroke-linejoin=\"round\"><title>"
                << escaped(Xeq_Obj_Hname_Get(link, 0)) << "</title></polyline>\n";
        }
    }

    // One marker per distinct colour, with ids numbered in order of first use: the first colour
    // gets arrow0 and the next arrow1. A repeated colour reuses its id.
    std::string marker_for(const std::string& color) {
        auto it = marker_ids_.find(color);
        if (it != marker_ids_.end()) return it->second;
        const std::string id = "arrow" + std::to_string(marker_ids_.size());
        markers_ << "<marker id=\"" << id
                 << "\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"4\" "
                 << "markerHeight=\"4\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"" << color
                 << "\"/></marker>\n";
        marker_ids_[color] = id;
        return id;
    }

    void paths(std::ostream& out) {
        // Keyed by the unordered pair of end nodes, so paths A to B and B to A share one count and
        // are spread apart.
        std::map<std::pair<XeqT_Obj_Handle, XeqT_Obj_Handle>, int> drawn; // paths per node pair, for offsets
        for (XeqT_Obj_Handle path : objects_of(model_, XEQC_OBJ_PATH)) {
            const std::vector<XeqT_Obj_Handle> nodes = path_nodes(path);
            // A path whose route holds fewer than two nodes is not drawn.
            if (nodes.size() < 2) continue;
            const PathStyle& style = styles_(text_attr(path, "model"));
            const auto color_value = int_attr(path, "color");
            // A path's own "color" attribute wins over its model's style colour.
            const std::string color = color_value ? hex(static_cast<XeqT_Color>(*color_value)) : style.color;
            const double width =
                std::clamp(static_cast<double>(int_attr(path, "thickness").value_or(3)) * 0.7, 1.0, 8.0);
            const auto key = std::minmax(nodes.front(), nodes.back());
            const int nth = drawn[key]++;
            // Traced: nth 1 gives -7, nth 2 gives 7 and nth 3 gives -14, so offsets alternate
            // sides and grow by 7 every second path.
            const double offset = (nth % 2 ? -1 : 1) * 7.0 * ((nth + 1) / 2); // 0, 7, -7, 14, ...
            std::ostringstream points;
            for (size_t i = 0; i < nodes.size(); ++i) {
                Point p = shifted(nodes, i, offset);
                // With an arrow, the last point is pulled back toward the previous shifted point
                // so the arrowhead is not hidden under the node drawn later.
                if (style.arrow && i + 1 == nodes.size()) p = pulled_back(shifted(nodes, i - 1, offset), p);
                points << (i ? " " : "") << number(p.x) << "," << number(p.y);
            }
            // Labelled near its source: paths to one next hop share their
            // ends there, and their middles crowd.
            const Point from = shifted(nodes, 0, offset), to = shifted(nodes, 1, offset);
            // The label sits 35% of the way along the first segment.
            const Point mid{from.x + (to.x - from.x) * 0.35, from.y + (to.y - from.y) * 0.35};
            const std::string name = text_attr(path, "name");
            out << "<g class=\"path\"" << object_attr(path) << "><title>" << escaped(name) << "\n"
                << escaped(text_attr(path, "tooltip")) << "</title><polyline points=\"" << points.str()
                << "\" fill=\"none\" stroke=\"" << color << "\" stroke-width=\"" << number(width)
                << "\" stroke-linejoin=\"round\" opacity=\"0.85\""
                << (style.dashed ? " stroke-dasharray=\"8 5\"" : "")
                << (style.arrow ? " marker-end=\"url(#" + marker_for(color) + ")\"" : "") << "/>"
                << "<text x=\"" << number(mid.x) << "\" y=\"" << number(mid.y - 5)
                << "\" text-anchor=\"middle\" "
                << "font-size=\"9\" fill=\"" << color
                << "\" stroke=\"#FFFFFF\" stroke-width=\"3\" paint-order=\"stroke\">" << escaped(name)
                << "</text></g>\n";
        }
    }

    // Node i of a path, moved sideways by offset so that paths between the
    // same nodes lie side by side.
    Point shifted(const std::vector<XeqT_Obj_Handle>& nodes, size_t i, double offset) const {
        // Every node of the path needs a position in the layout, or at() throws std::out_of_range.
        // The shift is perpendicular to the line from first to last node, so the whole path moves
        // one way: with ends (0,0) and (10,0), offset 7 moves every point by (0, 7).
        const Point a = at_.at(nodes.front()), b = at_.at(nodes.back());
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        const Point p = at_.at(nodes[i]);
        // A path ending where it starts has no direction and is not shifted.
        if (len == 0 || offset == 0) return p;
        return {p.x - dy / len * offset, p.y + dx / len * offset};
    }

    // The end of a path's last segment at the rim of the node's circle.
    static Point pulled_back(Point from, Point to) {
        const double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
        // The pull-back is 20; from (0,0) to (100,0) the end becomes (80,0), and a segment of 20
        // or less keeps its end.
        if (len <= kNodeRadius + 4) return to;
        return {to.x - dx / len * (kNodeRadius + 4), to.y - dy / len * (kNodeRadius + 4)};
    }

    void nodes(std::ostream& out) {
        const XeqT_Obj_Handle zoom = Xeq_Model_Zoom_Target_Get(model_);
        for (const auto& [node, p] : at_) {
            const std::string hname = Xeq_Obj_Hname_Get(node, 0);
            // A router is a node with IP routing parameters and is drawn as a blue circle. A host
            // is green with rounder corners; any other node is grey.
            const bool router = Xeq_Obj_Attr_Exists(node, "IP Routing Parameters");
            const bool host = Xeq_Obj_Attr_Exists(node, "IP Host Parameters");
            const bool selected = Xeq_Host_Obj_Selected_Get(node);
            out << "<g class=\"node" << (selected ? " selected" : "") << "\"" << object_attr(node)
                << "><title>" << escaped(hname) << " (" << escaped(text_attr(node, "model")) << ")</title>";
            if (node == zoom)
                out << "<rect class=\"zoom\" x=\"" << number(p.x - 34) << "\" y=\"" << number(p.y - 34)
                    << "\" width=\"68\" height=\"82\" fill=\"none\" stroke=\"#E03131\" stroke-width=\"2\" stroke-dasharray=\"4 3\"/>";
            if (selected)
                out << "<circle cx=\"" << number(p.x) << "\" cy=\"" << number(p.y) << "\" r=\""
                    << number(kNodeRadius + 6) << "\" fill=\"#FFE066\" opacity=\"0.8\"/>";
            const char* fill = router ? "#364FC7" : host ? "#5C940D" : "#868E96";
            if (router)
                out << "<circle cx=\"" << number(p.x) << "\" cy=\"" << number(p.y) << "\" r=\""
                    << number(kNodeRadius) << "\" fill=\"" << fill
                    << "\" stroke=\"#FFFFFF\" stroke-width=\"2\"/>";
            else
                out << "<rect x=\"" << number(p.x - 13) << "\" y=\"" << number(p.y - 11)
                    << "\" width=\"26\" height=\"22\" rx=\"" << (host ? 3 : 1) << "\" fill=\"" << fill
                    << "\" stroke=\"#FFFFFF\" stroke-width=\"2\"/>";
            // The name's baseline lies 29 below the symbol's centre.
            out << "<text x=\"" << number(p.x) << "\" y=\"" << number(p.y + kNodeRadius + 13)
                << "\" text-anchor=\"middle\" fill=\"#212529\">" << escaped(last_level(hname)) << "</text>";
            badge(out, node, p);
            out << "</g>\n";
        }
    }

    void badge(std::ostream& out, XeqT_Obj_Handle node, Point p) {
        char icon[XEQC_SYMBOL_SIZE] = "";
        // No badge when the icon cannot be read or is empty.
        if (!Xeq_Nt_Object_Overlay_Icon_Name_Get(node, icon, sizeof icon) || !*icon) return;
        const Badge* b = nullptr;
        for (const Badge& known : kBadges)
            if (std::string(known.icon) == icon) b = &known;
        const std::string letter = b ? b->letter : std::string(1, icon[0]);
        // Keyed by icon name, so each icon appears once in the legend. Unknown icons are stored
        // with a null badge.
        used_badges_[b ? b->icon : icon] = b;
        out << "<g class=\"badge\"><title>" << escaped(b ? b->meaning : icon) << "</title><circle cx=\""
            << number(p.x + 14) << "\" cy=\"" << number(p.y - 14) << "\" r=\"9\" fill=\""
            << (b ? b->fill : "#495057") << "\" stroke=\"#FFFFFF\" stroke-width=\"1.5\"/><text x=\""
            << number(p.x + 14) << "\" y=\"" << number(p.y - 10.5)
            << "\" text-anchor=\"middle\" font-size=\"10\" font-weight=\"bold\" fill=\"#FFFFFF\">"
            << escaped(letter) << "</text></g>";
    }

    std::string legend() const {
        if (used_badges_.empty()) return {};
        std::ostringstream out;
        // Entries run down from the top right corner, 18 apart, in icon-name order.
        double y = top_ + 20;
        out << "<g class=\"legend\">";
        for (const auto& [icon, b] : used_badges_) {
            out << "<circle cx=\"" << number(left_ + width_ - 130) << "\" cy=\"" << number(y)
                << "\" r=\"7\" fill=\"" << (b ? b->fill : "#495057") << "\"/><text x=\""
                << number(left_ + width_ - 118) << "\" y=\"" << number(y + 4) << "\">"
                << escaped(b ? b->meaning : icon) << "</text>";
            y += 18;
        }
        out << "</g>\n";
        return out.str();
    }

    XeqT_Model_Handle model_;
    const PathStyles& styles_;
    const ModelLayout& layout_;
    const std::map<XeqT_Obj_Handle, Point>& at_;
    double left_ = 0, top_ = 0; // the picture's top left corner in model coordinates
    double right_ = 0, bottom_ = 0;
    double width_ = 400, height_ = 300;
    // Marker definitions collected while paths are drawn, written into defs.
    std::ostringstream markers_;
    std::map<std::string, std::string> marker_ids_;
    std::map<std::string, const Badge*> used_badges_;
};

} // namespace

std::string model_picture_svg(XeqT_Model_Handle model, const ModelLayout& layout, const PathStyles& styles) {
    // A fresh Picture for each call, so markers and badges of one picture never carry over to the
    // next.
    return Picture(model, layout, styles).svg();
}

} // namespace xeqhost
