#include "model_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <strings.h>

#include "utf8.hpp"
#include "xeq_host.h"
#include "xeqed.h"

namespace xeqhost {
namespace {

constexpr double kNodeRadius = 16;
constexpr double kMargin = 60;

// The editor's overlay icons, drawn as a lettered badge on the object and
// in the legend: the one place their colours come from.
struct Badge {
    const char* icon;
    const char* letter;
    const char* fill;
    const char* meaning;
};
const Badge kBadges[] = {
    {"R", "R", "#D9822B", "rip"},    {"G", "G", "#8F6B32", "igrp"},
    {"O", "O", "#2B8A3E", "ospf"},   {"B", "B", "#7048E8", "bgp"},
    {"E", "E", "#C2255C", "eigrp"},  {"I", "I", "#1C7ED6", "isis"},
    {"S", "S", "#495057", "static"}, {"selection", "C", "#0B7285", "directly connected"},
};
const char* const kOtherBadgeFill = "#495057"; // an icon the table does not know
const PathStyle kPlainPath;                    // for paths of a model no plug-in styles
const char* const kLinkPaint =
    " fill=\"none\" stroke=\"#868E96\" stroke-width=\"2\" stroke-linejoin=\"round\"";

// Text as XML character data: markup escaped, what is not UTF-8 mended,
// and the control characters XML has no place for left out. In an
// attribute's value, line breaks and tabs are written as references, which
// a parser keeps (it makes spaces of them as they are).
std::string escaped(const std::string& text, bool in_attribute = false) {
    std::string out;
    for (char c : utf8_mended(text)) {
        switch (c) {
        case '\n':
        case '\r':
        case '\t':
            if (in_attribute)
                out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            else
                out += c;
            break;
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
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
    return out;
}

// Text as a JSON string written into XML character data: JSON's escapes,
// then the string escaped as any character data.
std::string json_text(const std::string& text) {
    std::string json = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
        case '\\':
            json += '\\';
            json += c;
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            json += c;
        }
    }
    return escaped(json + "\"");
}

// One part of a shape in its metadata: its object and hover text, and more
// members as JSON text.
std::string part_json(const std::string& object, const std::string& tip, const std::string& more = {}) {
    return "{\"object\":" + json_text(object) + ",\"tip\":" + json_text(tip) + more + "}";
}

std::string text_attr(XeqT_Obj_Handle obj, const char* path) {
    char value[XEQC_ATTR_TEXT_SIZE] = "";
    if (!Xeq_Obj_Attr_Value_Get(obj, path, XEQC_VALUE_TEXT, value, sizeof value)) return {};
    return value;
}

std::optional<int> int_attr(XeqT_Obj_Handle obj, const char* path) {
    int value = 0;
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
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
    return text;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::vector<XeqT_Obj_Handle> objects_of(XeqT_Model_Handle model, XeqT_Obj_Type type) {
    std::vector<XeqT_Obj_Handle> objects;
    for (int i = 0; i < Xeq_Topo_Object_Count_Get(model, type); ++i)
        objects.push_back(Xeq_Topo_Object_Get(model, type, i));
    return objects;
}

// The nodes and links a path runs through, in order.
std::vector<XeqT_Obj_Handle> path_route(XeqT_Obj_Handle path) {
    std::vector<XeqT_Obj_Handle> route;
    XeqT_Obj_List list = Xeq_Obj_List_Create();
    Xeq_Obj_Path_Route_Get(path, list);
    for (int i = 0; i < Xeq_Obj_List_Size(list); ++i) route.push_back(Xeq_Obj_List_Object_Get(list, i));
    Xeq_Obj_List_Destroy(list);
    return route;
}

std::vector<XeqT_Obj_Handle> nodes_of(const std::vector<XeqT_Obj_Handle>& route) {
    std::vector<XeqT_Obj_Handle> nodes;
    std::copy_if(route.begin(), route.end(), std::back_inserter(nodes),
                 [](XeqT_Obj_Handle obj) { return Xeq_Obj_Type_Get(obj) == XEQC_OBJ_NODE; });
    return nodes;
}

// The line moved sideways by offset, to the left of its direction for a
// positive one: each corner on the bisector of its two segments, as far
// out as keeps both segments offset apart (at most twice that, at sharp
// corners).
std::vector<Point> offset_line(const std::vector<Point>& line, double offset) {
    if (offset == 0 || line.size() < 2) return line;
    const auto normal = [&](size_t i) { // of the segment from point i to i + 1; zero when it has no length
        const double dx = line[i + 1].x - line[i].x, dy = line[i + 1].y - line[i].y, len = std::hypot(dx, dy);
        return len == 0 ? Point{0, 0} : Point{dy / len, -dx / len};
    };
    std::vector<Point> moved;
    for (size_t i = 0; i < line.size(); ++i) {
        const Point before = i > 0 ? normal(i - 1) : Point{0, 0};
        const Point after = i + 1 < line.size() ? normal(i) : Point{0, 0};
        Point n{before.x + after.x, before.y + after.y};
        const double len = std::hypot(n.x, n.y);
        if (len < 1e-9) {
            moved.push_back(line[i]);
            continue;
        }
        n = {n.x / len, n.y / len};
        const Point side = i > 0 ? before : after; // a segment the corner belongs to
        const double reach = std::min(2.0, 1 / std::max(0.5, n.x * side.x + n.y * side.y));
        moved.push_back({line[i].x + n.x * offset * reach, line[i].y + n.y * offset * reach});
    }
    return moved;
}

// The width of a text in DejaVu Sans at a size, near enough to keep labels
// apart: the face's average advance is about 0.6 of its size.
double text_width(const std::string& text, double font_size) {
    const auto code_points = std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return static_cast<double>(code_points) * font_size * 0.6;
}

Box box_around(Point centre, double width, double height) {
    return {centre.x - width / 2, centre.y - height / 2, centre.x + width / 2, centre.y + height / 2};
}

double overlap_area(const Box& a, const Box& b) {
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The parts of the picture a label must not cover, filed in a grid so that
// asking about one spot costs as much in a model of ten thousand nodes as
// in one of ten.
class Occupied {
public:
    void add(const Box& box) {
        boxes_.push_back(box);
        for_cells(box, [&](long x, long y) { cells_[key(x, y)].push_back(boxes_.size() - 1); });
    }

    // The area of box that taken boxes cover. A pair of boxes is counted in
    // one cell only: the one holding the top left corner of their common part.
    double overlap(const Box& box) const {
        double area = 0;
        for_cells(box, [&](long x, long y) {
            const auto it = cells_.find(key(x, y));
            if (it == cells_.end()) return;
            for (size_t i : it->second) {
                const Box& other = boxes_[i];
                if (cell_of(std::max(box.left, other.left)) == x &&
                    cell_of(std::max(box.top, other.top)) == y)
                    area += overlap_area(box, other);
            }
        });
        return area;
    }

private:
    static constexpr double kCell = 64;

    // Positions lie within a million of the origin: cells fit 32 bits.
    static long cell_of(double v) { return std::lround(std::floor(v / kCell)); }
    static std::uint64_t key(long x, long y) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 |
               static_cast<std::uint32_t>(y);
    }

    template <class Visit>
    static void for_cells(const Box& box, Visit visit) {
        for (long x = cell_of(box.left); x <= cell_of(box.right); ++x)
            for (long y = cell_of(box.top); y <= cell_of(box.bottom); ++y) visit(x, y);
    }

    std::unordered_map<std::uint64_t, std::vector<size_t>> cells_;
    std::vector<Box> boxes_;
};

// The point at a fraction of a polyline's length.
Point along(const std::vector<Point>& line, double fraction) {
    double total = 0;
    for (size_t i = 1; i < line.size(); ++i)
        total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    double left = total * fraction;
    for (size_t i = 1; i < line.size(); ++i) {
        const double dx = line[i].x - line[i - 1].x, dy = line[i].y - line[i - 1].y, len = std::hypot(dx, dy);
        if (len > 0 && left <= len) return {line[i - 1].x + dx * left / len, line[i - 1].y + dy * left / len};
        left -= len;
    }
    return line.back();
}

// A path's label where it is drawn: centred on spot, tied to the path's
// anchor by a leader line when it had to move off the path.
struct LabelSpot {
    Point spot, anchor;
    bool callout = false;
};

// Where a label of that size goes on a line: on it or just beside it, near
// its middle first, then further along, then off it with a leader line;
// the first spot that covers nothing taken, else the one covering least.
LabelSpot label_spot(const std::vector<Point>& line, double width, double height, const Occupied& taken) {
    static constexpr double kAlong[] = {0.5, 0.38, 0.62, 0.26, 0.74, 0.14, 0.86};
    static constexpr double kBeside[] = {0, -11, 11};
    static constexpr double kOff[] = {-26, 26, -42, 42};
    LabelSpot best;
    double least = -1;
    const auto consider = [&](double fraction, double dy, bool callout) {
        const Point anchor = along(line, fraction);
        const Point spot{anchor.x, anchor.y + dy};
        const double covered = taken.overlap(box_around(spot, width, height));
        if (least < 0 || covered < least) least = covered, best = {spot, anchor, callout};
        return covered == 0;
    };
    for (double fraction : kAlong)
        for (double dy : kBeside)
            if (consider(fraction, dy, false)) return best;
    for (double fraction : kAlong)
        for (double dy : kOff)
            if (consider(fraction, dy, true)) return best;
    return best;
}

constexpr double kLabelSize = 9;
constexpr double kNameSize = 11;

// One of the lettered badges: on a node, and the same in the legend.
constexpr double kBadgeRadius = 9;
const char* const kBadgeRing = " stroke=\"#FFFFFF\" stroke-width=\"1.5\"";

// A badge's letter, as a text's attributes but its place: centred, white.
std::string badge_letter_style(double radius) {
    return " text-anchor=\"middle\" font-size=\"" + number(radius * 1.1) +
           "\" font-weight=\"bold\" fill=\"#FFFFFF\"";
}

// Where a badge's letter stands: its baseline below the centre.
double badge_letter_y(Point centre, double radius) { return centre.y + radius * 0.39; }

void badge_glyph(std::ostream& out, Point centre, double radius, const char* fill,
                 const std::string& letter) {
    out << "<circle cx=\"" << number(centre.x) << "\" cy=\"" << number(centre.y) << "\" r=\""
        << number(radius) << "\" fill=\"" << fill << "\"" << kBadgeRing << "/><text x=\"" << number(centre.x)
        << "\" y=\"" << number(badge_letter_y(centre, radius)) << "\"" << badge_letter_style(radius) << ">"
        << escaped(letter) << "</text>";
}

const Badge* badge_of(const std::string& icon) {
    for (const Badge& known : kBadges)
        if (icon == known.icon) return &known;
    return nullptr;
}

class Picture {
public:
    Picture(XeqT_Model_Handle model, const ModelLayout& layout, const PictureStyles& styles,
            PathLabels labels, PictureFor picture_for)
        : model_(model), styles_(styles), all_labels_(labels == PathLabels::all),
          for_page_(picture_for == PictureFor::page), layout_(layout), at_(layout_.nodes) {
        for (const auto& [node, p] : at_)
            take_in({p.x - kMargin, p.y - kMargin, p.x + kMargin * 2, p.y + kMargin * 1.5});
        for (const auto& [link, corners] : layout_.bends)
            for (const Point& p : corners)
                take_in({p.x - kMargin, p.y - kMargin, p.x + kMargin, p.y + kMargin});
        for (const auto& [subnet, frame] : layout_.frames)
            take_in(
                {frame.left - kMargin, frame.top - kMargin, frame.right + kMargin, frame.bottom + kMargin});
        width_ = std::max(width_, right_ - left_);
        height_ = std::max(height_, bottom_ - top_);
        for (XeqT_Obj_Handle link : objects_of(model_, XEQC_OBJ_LINK)) {
            const XeqT_Obj_Handle a = Xeq_Host_Link_End_Get(link, 0), b = Xeq_Host_Link_End_Get(link, 1);
            neighbours_[a].emplace_back(link, b);
            neighbours_[b].emplace_back(link, a);
        }
    }

    std::string svg() {
        // Paths go under the nodes but are written after them: a path carries
        // its label's place, found among the nodes.
        std::ostringstream body, over_paths;
        subnets(body);
        links(body);
        paths();
        nodes(over_paths);
        badges(over_paths);
        labels(over_paths);
        write_paths(body);
        arrows(body);
        body << over_paths.str();
        double legend_width = 0, legend_height = 0;
        const std::string key = legend(&legend_width, &legend_height);
        const double width = width_ + legend_width, height = std::max(height_, legend_height);
        std::ostringstream out;
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(width) << "\" height=\""
            << number(height) << "\" viewBox=\"" << number(left_) << " " << number(top_) << " "
            << number(width) << " " << number(height)
            << "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"11\">\n"
            << "<rect x=\"" << number(left_) << "\" y=\"" << number(top_)
            << "\" width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n"
            << body.str() << key << "</svg>\n";
        return out.str();
    }

private:
    // A path as it is drawn, with the label left to a face that shows it
    // on hover: its text and place (model_picture.hpp).
    struct DrawnPath {
        std::string hname, tip, color;
        double width = 0;
        bool dashed = false, selected = false;
        std::vector<Point> line;
        std::string label, label_at;
    };

    // A hover text, in the opening tag of its object's element or as its
    // first child, as asked.
    std::string tip_attr(const std::string& text) const {
        return for_page_ ? " data-tip=\"" + escaped(text, true) + "\"" : std::string();
    }
    std::string tip_title(const std::string& text) const {
        return !for_page_ ? "<title>" + escaped(text) + "</title>" : std::string();
    }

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
        Batch batch;
        for (XeqT_Obj_Handle link : objects_of(model_, XEQC_OBJ_LINK)) {
            const auto a_at = at_.find(Xeq_Host_Link_End_Get(link, 0));
            const auto b_at = at_.find(Xeq_Host_Link_End_Get(link, 1));
            if (a_at == at_.end() || b_at == at_.end()) continue;
            std::vector<Point> line{a_at->second};
            if (const auto bends = layout_.bends.find(link); bends != layout_.bends.end())
                line.insert(line.end(), bends->second.begin(), bends->second.end());
            line.push_back(b_at->second);
            const std::string hname = Xeq_Obj_Hname_Get(link, 0);
            if (for_page_) {
                batch.add(line, part_json(hname, hname));
                continue;
            }
            out << "<polyline class=\"link\"" << object_attr(link) << " points=\"" << points_text(line)
                << "\"" << kLinkPaint << ">" << tip_title(hname) << "</polyline>\n";
        }
        if (batch.count) out << batch.element("links", kLinkPaint);
    }

    // Parts drawn as one shape: its outline, a subpath for each part, and
    // each part's object and hover texts in the same order.
    struct Batch {
        std::string outline;
        std::string parts; // the JSON of each part, in order, comma-separated
        size_t count = 0;

        void add(const std::vector<Point>& line, const std::string& part) {
            std::string subpath;
            for (size_t i = 0; i < line.size(); ++i)
                subpath += (i ? " L" : "M") + number(line[i].x) + "," + number(line[i].y);
            add(subpath, part);
        }

        void add(const std::string& subpath, const std::string& part) {
            outline += (outline.empty() ? "" : " ") + subpath;
            parts += (count++ ? "," : "") + part;
        }

        std::string element(const char* kind, const std::string& paint) const {
            return "<path class=\"" + std::string(kind) + "\" d=\"" + outline + "\"" + paint + "><metadata>" +
                   "[" + parts + "]</metadata></path>\n";
        }
    };

    // An arrowhead where a line from `from` ends at `to`, for a line `width`
    // wide: a triangle 4 widths long and wide, its tip just past the end,
    // as a subpath of its colour's one filled shape. On a model of 10,000
    // routers a marker on each path cost the page a quarter of a second.
    static std::string arrowhead(Point from, Point to, double width) {
        const double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
        if (len == 0) return {};
        const double ux = dx / len, uy = dy / len;
        const Point tip{to.x + ux * width * 0.4, to.y + uy * width * 0.4};
        const Point base{to.x - ux * width * 3.6, to.y - uy * width * 3.6};
        const double nx = -uy * width * 2, ny = ux * width * 2;
        std::ostringstream d;
        d << "M" << number(tip.x) << "," << number(tip.y) << " L" << number(base.x + nx) << ","
          << number(base.y + ny) << " L" << number(base.x - nx) << "," << number(base.y - ny) << " z";
        return d.str();
    }

    // The arrowheads of every path, one shape per colour, over the paths.
    void arrows(std::ostream& out) const {
        for (const auto& [color, heads] : arrowheads_)
            out << "<path class=\"arrows\" d=\"" << heads << "\" fill=\"" << color
                << "\" opacity=\"0.85\"/>\n";
    }

    // Which declared style a path takes: the first for its model in its
    // colour, else the first for its model; past the last when none is.
    size_t style_index(const std::string& object_model, const std::optional<std::string>& color) const {
        size_t first = styles_.paths.size();
        for (size_t i = 0; i < styles_.paths.size(); ++i) {
            const PathStyle& style = styles_.paths[i];
            if (style.object_model != object_model) continue;
            if (color && strcasecmp(style.color.c_str(), color->c_str()) == 0) return i;
            first = std::min(first, i);
        }
        return first;
    }

    const PathStyle& style_at(size_t index) const {
        return index < styles_.paths.size() ? styles_.paths[index] : kPlainPath;
    }

    void paths() {
        Lanes lanes;
        for (XeqT_Obj_Handle path : objects_of(model_, XEQC_OBJ_PATH)) {
            const std::vector<XeqT_Obj_Handle> route = drawn_route(path_route(path));
            const std::vector<XeqT_Obj_Handle> nodes = nodes_of(route);
            if (nodes.size() < 2) continue;
            const std::string object_model = text_attr(path, "model");
            const auto color_value = int_attr(path, "color");
            const auto own_color =
                color_value ? std::optional(hex(static_cast<XeqT_Color>(*color_value))) : std::nullopt;
            const size_t style_number = style_index(object_model, own_color);
            const PathStyle& style = style_at(style_number);
            const std::string color = own_color.value_or(style.color);
            const double width =
                std::clamp(static_cast<double>(int_attr(path, "thickness").value_or(3)) * 0.7, 1.0, 8.0);
            std::vector<Point> line = path_line(route, lanes.take(nodes), style.arrow);
            const bool selected = Xeq_Host_Obj_Selected_Get(path);
            const std::string name = text_attr(path, "name");
            if (style.arrow && line.size() >= 2) {
                std::string& heads = arrowheads_[color];
                const std::string head = arrowhead(line[line.size() - 2], line.back(), width);
                if (!head.empty()) heads += (heads.empty() ? "" : " ") + head;
            }
            note_path_kind(style_number, object_model, color);
            if (!name.empty()) labels_.push_back({name, all_labels_ || selected, drawn_paths_.size()});
            drawn_paths_.push_back({Xeq_Obj_Hname_Get(path, 0),
                                    name + "\n" + text_attr(path, "tooltip"),
                                    color,
                                    width,
                                    style.dashed,
                                    selected,
                                    std::move(line),
                                    {},
                                    {}});
        }
    }

    // A path's stroke, as its element and its style's shape draw it.
    static std::string path_paint(const DrawnPath& path) {
        return " fill=\"none\" stroke=\"" + path.color + "\" stroke-width=\"" + number(path.width) +
               "\" stroke-linejoin=\"round\" opacity=\"0.85\"" +
               (path.dashed ? " stroke-dasharray=\"8 5\"" : "");
    }

    // The page's picture draws the paths not selected as one shape per
    // stroke, and the selected ones over them.
    void write_paths(std::ostream& out) const {
        std::map<std::string, Batch> batches; // by their paint
        std::ostringstream elements;
        for (const DrawnPath& path : drawn_paths_) {
            if (!for_page_ || path.selected) {
                path_element(elements, path);
                continue;
            }
            batches[path_paint(path)].add(
                path.line, part_json(path.hname, path.tip,
                                     path.label.empty() ? std::string()
                                                        : ",\"label\":" + json_text(path.label) +
                                                              ",\"label-at\":" + json_text(path.label_at)));
        }
        for (const auto& [paint, batch] : batches) out << batch.element("paths", paint);
        out << elements.str();
    }

    void path_element(std::ostream& out, const DrawnPath& path) const {
        out << "<g class=\"path" << (path.selected ? " selected" : "") << "\" data-object=\""
            << escaped(path.hname) << "\"" << tip_attr(path.tip);
        if (!path.label.empty())
            out << " data-label=\"" << escaped(path.label, true) << "\" data-label-at=\"" << path.label_at
                << "\"";
        out << ">" << tip_title(path.tip);
        if (path.selected)
            out << "<polyline class=\"highlight\" points=\"" << points_text(path.line)
                << "\" fill=\"none\" stroke=\"#FFE066\" stroke-width=\"" << number(path.width + 7)
                << "\" stroke-linejoin=\"round\" opacity=\"0.9\"/>";
        out << "<polyline points=\"" << points_text(path.line) << "\"" << path_paint(path) << "/></g>\n";
    }

    static std::string points_text(const std::vector<Point>& line) {
        std::ostringstream text;
        for (size_t i = 0; i < line.size(); ++i)
            text << (i ? " " : "") << number(line[i].x) << "," << number(line[i].y);
        return text.str();
    }

    // The route as it is drawn: a step between two nodes without a link,
    // where both are linked to one switch or hub, runs through it, as the
    // packets do; a step between nodes nothing joins so is drawn straight
    // (a BGP next hop further away).
    std::vector<XeqT_Obj_Handle> drawn_route(const std::vector<XeqT_Obj_Handle>& route) const {
        std::vector<XeqT_Obj_Handle> drawn;
        for (const XeqT_Obj_Handle obj : route) {
            if (!drawn.empty() && Xeq_Obj_Type_Get(obj) == XEQC_OBJ_NODE &&
                Xeq_Obj_Type_Get(drawn.back()) == XEQC_OBJ_NODE) {
                const std::vector<XeqT_Obj_Handle> via = bridge_between(drawn.back(), obj);
                drawn.insert(drawn.end(), via.begin(), via.end());
            }
            drawn.push_back(obj);
        }
        return drawn;
    }

    // The link to a switch or hub linked to b as well, the switch and its
    // link to b; none when there is no such switch.
    std::vector<XeqT_Obj_Handle> bridge_between(XeqT_Obj_Handle a, XeqT_Obj_Handle b) const {
        const auto from_a = neighbours_.find(a);
        if (from_a == neighbours_.end()) return {};
        for (const auto& [to_bridge, bridge] : from_a->second) {
            if (!at_.count(bridge) || glyph_of(bridge) != Glyph::device) continue;
            for (const auto& [to_b, other] : neighbours_.at(bridge))
                if (other == b) return {to_bridge, bridge, to_b};
        }
        return {};
    }

    // Each path keeps to a lane of its own where it runs beside others:
    // lane 0 on the line between its nodes, then 7 units to either side,
    // 14, ...; a path takes the first lane free on every step it makes.
    class Lanes {
    public:
        int take(const std::vector<XeqT_Obj_Handle>& nodes) {
            std::vector<std::set<int>*> steps;
            for (size_t i = 1; i < nodes.size(); ++i)
                steps.push_back(&taken_[std::minmax(nodes[i - 1], nodes[i])]);
            int lane = 0;
            while (std::any_of(steps.begin(), steps.end(),
                               [&](const std::set<int>* t) { return t->count(lane); }))
                ++lane;
            for (std::set<int>* step : steps) step->insert(lane);
            return lane;
        }

    private:
        std::map<std::pair<XeqT_Obj_Handle, XeqT_Obj_Handle>, std::set<int>> taken_;
    };

    // Where a path runs: from node to node along the corners of the links
    // of its route, in its lane, its end at the rim of the last node when
    // an arrow points there. The lane's side is taken from the path's end
    // nodes in one order whichever way it runs, so that two paths between
    // the same nodes in opposite directions keep apart.
    std::vector<Point> path_line(const std::vector<XeqT_Obj_Handle>& route, int lane, bool arrow) const {
        std::vector<Point> line;
        XeqT_Obj_Handle from = 0, first = 0, last = 0;
        for (const XeqT_Obj_Handle obj : route) {
            if (Xeq_Obj_Type_Get(obj) == XEQC_OBJ_NODE) {
                line.push_back(at_.at(obj));
                from = obj;
                first = first ? first : obj;
                last = obj;
                continue;
            }
            const auto corners = layout_.bends.find(obj);
            if (corners == layout_.bends.end()) continue;
            if (Xeq_Host_Link_End_Get(obj, 0) == from)
                line.insert(line.end(), corners->second.begin(), corners->second.end());
            else
                line.insert(line.end(), corners->second.rbegin(), corners->second.rend());
        }
        const double offset = (lane % 2 ? -1 : 1) * 7.0 * ((lane + 1) / 2) * (first < last ? 1 : -1);
        line = offset_line(line, offset);
        if (arrow && line.size() >= 2) line.back() = pulled_back(line[line.size() - 2], line.back());
        return line;
    }

    // The legend's entry for paths drawn in a style and colour; paths of a
    // model no plug-in styles are named by their model.
    void note_path_kind(size_t style_number, const std::string& object_model, const std::string& color) {
        const PathStyle& style = style_at(style_number);
        const std::string legend = !style.legend.empty()  ? style.legend
                                   : object_model.empty() ? std::string("path")
                                                          : object_model;
        path_kinds_.try_emplace({style_number, legend, color},
                                PathKind{legend, color, style.dashed, style.arrow});
    }

    // The end of a path's last segment at the rim of the node's circle.
    static Point pulled_back(Point from, Point to) {
        const double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
        if (len <= kNodeRadius + 4) return to;
        return {to.x - dx / len * (kNodeRadius + 4), to.y - dy / len * (kNodeRadius + 4)};
    }

    enum class Glyph { router, host, device, configuration };

    Glyph glyph_of(XeqT_Obj_Handle node) const {
        const std::vector<std::string>& settings = styles_.configuration_models;
        if (std::find(settings.begin(), settings.end(), text_attr(node, "model")) != settings.end())
            return Glyph::configuration;
        if (Xeq_Obj_Attr_Exists(node, "IP Routing Parameters")) return Glyph::router;
        if (Xeq_Obj_Attr_Exists(node, "IP Host Parameters")) return Glyph::host;
        return Glyph::device;
    }

    void nodes(std::ostream& out) {
        const XeqT_Obj_Handle zoom = Xeq_Model_Zoom_Target_Get(model_);
        for (const auto& [node, p] : at_) {
            const std::string hname = Xeq_Obj_Hname_Get(node, 0);
            const Glyph glyph = glyph_of(node);
            const bool selected = Xeq_Host_Obj_Selected_Get(node);
            const std::string tip = hname + " (" + text_attr(node, "model") + ")" +
                                    (glyph == Glyph::configuration ? ": settings kept with the model" : "");
            const std::string icon = icon_of(node);
            out << "<g class=\"node" << (glyph == Glyph::configuration ? " configuration" : "")
                << (selected ? " selected" : "") << "\"" << object_attr(node) << tip_attr(tip);
            if (for_page_ && !icon.empty()) out << " data-icon=\"" << escaped(icon, true) << "\"";
            out << ">" << tip_title(tip);
            if (node == zoom)
                out << "<rect class=\"zoom\" x=\"" << number(p.x - 34) << "\" y=\"" << number(p.y - 34)
                    << "\" width=\"68\" height=\"82\" fill=\"none\" stroke=\"#E03131\" stroke-width=\"2\" stroke-dasharray=\"4 3\"/>";
            if (selected)
                out << "<circle cx=\"" << number(p.x) << "\" cy=\"" << number(p.y) << "\" r=\""
                    << number(kNodeRadius + 6) << "\" fill=\"#FFE066\" opacity=\"0.8\"/>";
            mark(out, glyph, p);
            // A white halo keeps the name legible where links and paths cross it.
            const std::string name = last_level(hname);
            out << "<text x=\"" << number(p.x) << "\" y=\"" << number(p.y + kNodeRadius + 13)
                << "\" text-anchor=\"middle\" stroke=\"#FFFFFF\" stroke-width=\"3\" paint-order=\"stroke\" "
                << (glyph == Glyph::configuration ? "fill=\"#868E96\" font-style=\"italic\""
                                                  : "fill=\"#212529\"")
                << ">" << escaped(name) << "</text>";
            if (!icon.empty()) badge(out, hname, icon, p);
            out << "</g>\n";
            taken_.add(
                {p.x - kNodeRadius - 2, p.y - kNodeRadius - 8, p.x + kNodeRadius + 8, p.y + kNodeRadius + 2});
            taken_.add(box_around({p.x, p.y + kNodeRadius + 10}, text_width(name, kNameSize), kNameSize + 3));
        }
    }

    // A router is a circle, a host a green square, another device a grey
    // one; a node of settings is a card with a gear, so that nobody takes
    // it for a device the network lacks a link to.
    static void mark(std::ostream& out, Glyph glyph, Point p) {
        const auto square = [&](const char* fill, int corner) {
            out << "<rect x=\"" << number(p.x - 13) << "\" y=\"" << number(p.y - 11)
                << "\" width=\"26\" height=\"22\" rx=\"" << corner << "\" fill=\"" << fill
                << "\" stroke=\"#FFFFFF\" stroke-width=\"2\"/>";
        };
        const auto circle = [&](double r, const char* rest) {
            out << "<circle cx=\"" << number(p.x) << "\" cy=\"" << number(p.y) << "\" r=\"" << number(r)
                << "\" " << rest << "/>";
        };
        switch (glyph) {
        case Glyph::router:
            circle(kNodeRadius, "fill=\"#364FC7\" stroke=\"#FFFFFF\" stroke-width=\"2\"");
            break;
        case Glyph::host:
            square("#5C940D", 3);
            break;
        case Glyph::device:
            square("#868E96", 1);
            break;
        case Glyph::configuration:
            out << "<rect class=\"card\" x=\"" << number(p.x - 13) << "\" y=\"" << number(p.y - 11)
                << "\" width=\"26\" height=\"22\" rx=\"4\" fill=\"#FFF9DB\" stroke=\"#868E96\" "
                << "stroke-width=\"1.5\"/>";
            // The teeth are the dashes of a thick ring: eight round its 37.7 units.
            circle(6, "fill=\"none\" stroke=\"#495057\" stroke-width=\"3\" stroke-dasharray=\"2.36 2.36\"");
            circle(4.5, "fill=\"#495057\"");
            circle(1.8, "fill=\"#FFF9DB\"");
            break;
        }
    }

    // The node's overlay icon; empty when it has none.
    static std::string icon_of(XeqT_Obj_Handle node) {
        char icon[XEQC_SYMBOL_SIZE] = "";
        if (!Xeq_Nt_Object_Overlay_Icon_Name_Get(node, icon, sizeof icon)) return {};
        return icon;
    }

    // A badge on its node; in the page's picture, part of its icon's one
    // shape of circles and one text of letters (each placed on its own),
    // drawn over the nodes: on a model of 10,000 marked routers, an element
    // for each badge and its parts was half of what the page laid out.
    void badge(std::ostream& out, const std::string& node, const std::string& icon, Point p) {
        const Badge* b = badge_of(icon);
        used_icons_.insert(icon);
        const std::string meaning = b ? b->meaning : icon;
        const char* fill = b ? b->fill : kOtherBadgeFill;
        const std::string letter = b ? b->letter : icon.substr(0, 1);
        const Point centre{p.x + 14, p.y - 14};
        if (!for_page_) {
            out << "<g class=\"badge\" data-icon=\"" << escaped(icon) << "\">" << tip_title(meaning);
            badge_glyph(out, centre, kBadgeRadius, fill, letter);
            out << "</g>";
            return;
        }
        BadgeShape& shape = badges_[icon];
        shape.fill = fill, shape.letter = letter;
        const std::string r = number(kBadgeRadius), across = number(2 * kBadgeRadius);
        shape.circles.add("M" + number(centre.x - kBadgeRadius) + "," + number(centre.y) + " a" + r + "," +
                              r + " 0 1,0 " + across + ",0 a" + r + "," + r + " 0 1,0 -" + across + ",0 z",
                          part_json(node, meaning));
        shape.xs += (shape.xs.empty() ? "" : " ") + number(centre.x);
        shape.ys += (shape.ys.empty() ? "" : " ") + number(badge_letter_y(centre, kBadgeRadius));
    }

    // The page's badges, over the nodes: each icon's circles, whose metadata
    // names the node of each, and its letters.
    void badges(std::ostream& out) const {
        for (const auto& [icon, shape] : badges_) {
            std::string letters;
            for (size_t i = 0; i < shape.circles.count; ++i) letters += shape.letter;
            out << shape.circles.element("badges", " data-letter=\"" + escaped(shape.letter, true) +
                                                       "\" fill=\"" + shape.fill + "\"" + kBadgeRing)
                << "<text class=\"badges\" x=\"" << shape.xs << "\" y=\"" << shape.ys << "\""
                << badge_letter_style(kBadgeRadius) << ">" << escaped(letters) << "</text>\n";
        }
    }

    // Labels go over everything else. Those shown are placed first, each
    // keeping its spot from the later ones; one shown only on hover avoids
    // the nodes and the shown labels, as it appears alone, and is left to
    // the face that shows it: its path carries its text and place.
    void labels(std::ostream& out) {
        std::stable_partition(labels_.begin(), labels_.end(), [](const PathLabel& l) { return l.shown; });
        for (const PathLabel& label : labels_) {
            DrawnPath& path = drawn_paths_[label.path];
            const double width = text_width(label.name, kLabelSize) + 4, height = kLabelSize + 4;
            const LabelSpot at = label_spot(path.line, width, height, taken_);
            if (!label.shown) {
                path.label = label.name;
                path.label_at = number(at.spot.x) + " " + number(at.spot.y) +
                                (at.callout ? " " + number(at.anchor.x) + " " + number(at.anchor.y) : "");
                continue;
            }
            taken_.add(box_around(at.spot, width, height));
            out << "<g class=\"path-label\" data-object=\"" << escaped(path.hname) << "\">";
            if (at.callout)
                out << "<line x1=\"" << number(at.anchor.x) << "\" y1=\"" << number(at.anchor.y) << "\" x2=\""
                    << number(at.spot.x) << "\" y2=\"" << number(at.spot.y) << "\" stroke=\"" << path.color
                    << "\" stroke-width=\"1\"/>";
            out << "<text x=\"" << number(at.spot.x) << "\" y=\"" << number(at.spot.y + kLabelSize * 0.35)
                << "\" text-anchor=\"middle\" font-size=\"" << number(kLabelSize) << "\" fill=\""
                << path.color << "\" stroke=\"#FFFFFF\" stroke-width=\"3\" paint-order=\"stroke\">"
                << escaped(label.name) << "</text></g>\n";
        }
    }

    // Beside the model, where it covers none of it: the kinds of path drawn,
    // as drawn, then the badges shown, in their table's order. Sets the
    // width it takes and the height it needs.
    std::string legend(double* width, double* height) {
        *width = *height = 0;
        if (path_kinds_.empty() && used_icons_.empty()) return {};
        constexpr double kRow = 18;
        const double x = left_ + width_;
        double y = top_ + 20, widest = 0;
        std::ostringstream rows;
        const auto heading = [&](const char* text) {
            rows << "<text x=\"" << number(x + 10) << "\" y=\"" << number(y + 4)
                 << "\" font-weight=\"bold\" fill=\"#495057\">" << text << "</text>";
            widest = std::max(widest, text_width(text, kNameSize));
            y += kRow;
        };
        const auto entry = [&](const char* kind, const std::string& sample, const std::string& text) {
            rows << "<g class=\"" << kind << "\">" << sample << "<text x=\"" << number(x + 48) << "\" y=\""
                 << number(y + 4) << "\">" << escaped(text) << "</text></g>";
            widest = std::max(widest, 38 + text_width(text, kNameSize));
            y += kRow;
        };
        if (!path_kinds_.empty()) heading("Paths");
        for (const auto& [order, kind] : path_kinds_) {
            std::ostringstream line;
            line << "<line x1=\"" << number(x + 10) << "\" y1=\"" << number(y) << "\" x2=\"" << number(x + 40)
                 << "\" y2=\"" << number(y) << "\" stroke=\"" << kind.color << "\" stroke-width=\"3\""
                 << (kind.dashed ? " stroke-dasharray=\"8 5\"" : "") << "/>";
            if (kind.arrow)
                line << "<path d=\"" << arrowhead({x + 10, y}, {x + 40, y}, 3) << "\" fill=\"" << kind.color
                     << "\"/>";
            entry("legend-path", line.str(), kind.legend);
        }
        std::vector<std::pair<std::string, const Badge*>> badges;
        for (const Badge& b : kBadges)
            if (used_icons_.count(b.icon)) badges.emplace_back(b.meaning, &b);
        for (const std::string& icon : used_icons_)
            if (!badge_of(icon)) badges.emplace_back(icon, nullptr);
        if (!badges.empty()) heading("Route protocols");
        for (const auto& [meaning, b] : badges) {
            std::ostringstream sample;
            badge_glyph(sample, {x + 25, y}, 7, b ? b->fill : kOtherBadgeFill,
                        b ? b->letter : std::string(1, meaning[0]));
            entry("legend-badge", sample.str(), meaning);
        }
        *width = widest + 30;
        *height = y - top_;
        return "<g class=\"legend\"><rect x=\"" + number(x) + "\" y=\"" + number(top_ + 4) + "\" width=\"" +
               number(*width - 10) + "\" height=\"" + number(y - top_ - 8) +
               "\" rx=\"6\" fill=\"#FFFFFF\" stroke=\"#CED4DA\"/>" + rows.str() + "</g>\n";
    }

    struct PathLabel {
        std::string name;
        bool shown = false;
        size_t path = 0; // in drawn_paths_
    };

    struct BadgeShape {
        std::string fill, letter;
        Batch circles;
        std::string xs, ys; // where each letter stands
    };

    struct PathKind {
        std::string legend, color;
        bool dashed = false, arrow = true;
    };

    XeqT_Model_Handle model_;
    const PictureStyles& styles_;
    bool all_labels_;
    bool for_page_;
    const ModelLayout& layout_;
    const std::map<XeqT_Obj_Handle, Point>& at_;
    double left_ = 0, top_ = 0; // the picture's top left corner in model coordinates
    double right_ = 0, bottom_ = 0;
    double width_ = 400, height_ = 300;
    std::map<std::string, std::string> arrowheads_; // by colour: their subpaths
    std::set<std::string> used_icons_;
    std::map<std::string, BadgeShape> badges_; // the page's, by icon
    // By the order of their style's declaration (undeclared last), name and colour.
    std::map<std::tuple<size_t, std::string, std::string>, PathKind> path_kinds_;
    std::vector<PathLabel> labels_;
    std::vector<DrawnPath> drawn_paths_;
    Occupied taken_;
    // Each node's links, with the node at each one's other end.
    std::map<XeqT_Obj_Handle, std::vector<std::pair<XeqT_Obj_Handle, XeqT_Obj_Handle>>> neighbours_;
};

} // namespace

std::optional<PathLabels> path_labels_named(const std::string& text) {
    if (text == "hover") return PathLabels::hover;
    if (text == "all") return PathLabels::all;
    return std::nullopt;
}

std::string model_picture_svg(XeqT_Model_Handle model, const ModelLayout& layout, const PictureStyles& styles,
                              PathLabels labels, PictureFor picture_for) {
    return Picture(model, layout, styles, labels, picture_for).svg();
}

} // namespace xeqhost
