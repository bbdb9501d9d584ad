// The model's picture is well-formed XML whatever texts the model holds:
// names with control characters, texts cut to the host's buffers.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_fixture.hpp"
#include "model_picture.hpp"

namespace {

// No plug-in declares a style here: every path gets the host's own.
std::string picture_of(XeqT_Model_Handle model) {
    return xeqhost::model_picture_svg(model, xeqhost::model_layout(model), {}, xeqhost::PathLabels::hover);
}

std::string text_attr(XeqT_Obj_Handle obj, const char* path) {
    char value[XEQC_ATTR_TEXT_SIZE] = "";
    Xeq_Obj_Attr_Value_Get(obj, path, XEQC_VALUE_TEXT, value, sizeof value);
    return value;
}

TEST(ModelPicture, IsWellFormedXmlWhateverTheModelsTextsHold) {
    std::string long_text;
    for (int i = 0; i < 300; ++i)
        long_text += "\xC3\xA9"; // cut at 511 bytes, inside an é, before it was mended
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "picture", "objects": [
        {"name": "top.r\u0001one", "type": "node", "attributes": {"model": ")" +
                   long_text + R"("}},
        {"name": "top.<two>&\"", "type": "node", "attributes": {"model": "a\u001Fb"}}]})");
    const std::string svg = picture_of(m.model());
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "picture.svg", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << svg;
    xmlFreeDoc(doc);
    EXPECT_NE(svg.find("rone"), std::string::npos);
    EXPECT_NE(svg.find("&lt;two&gt;&amp;&quot;"), std::string::npos);
    EXPECT_NE(svg.find(long_text.substr(0, 510) + ")"), std::string::npos)
        << "cut before the é it would split";
}

// A subnet's box holds the nodes named under it, nested subnets' included,
// and no node of a subnet whose name only starts the same.
TEST(ModelPicture, SubnetBoxesHoldTheirNodesOnly) {
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "subnets", "objects": [
        {"name": "top.a", "type": "subnet"}, {"name": "top.a.b", "type": "subnet"}, {"name": "top.ab", "type": "subnet"},
        {"name": "top.a.n1", "type": "node", "position": [0, 0]},
        {"name": "top.a.b.n2", "type": "node", "position": [100, 100]},
        {"name": "top.ab.n3", "type": "node", "position": [500, 500]}]})");
    const std::string svg = picture_of(m.model());
    const auto box = [&](const std::string& rect, const char* label) {
        const size_t at = svg.find("<g class=\"subnet\"><rect " + rect);
        EXPECT_NE(at, std::string::npos) << label << "\n" << svg;
        const std::string name = std::string(">") + label + "</text>";
        EXPECT_EQ(svg.find(name, at), svg.find("</text>", at) + 7 - name.size()) << "the box's own label";
    };
    box(R"(x="-42.0" y="-42.0" width="184.0" height="184.0")", "a");
    box(R"(x="58.0" y="58.0" width="84.0" height="84.0")", "b");
    box(R"(x="458.0" y="458.0" width="84.0" height="84.0")", "ab");
}

// A picture parsed and asked with XPath, "s:" naming the SVG namespace.
class Svg {
public:
    explicit Svg(const std::string& text)
        : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), "picture.svg", "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
               xmlFreeDoc) {
        EXPECT_NE(doc_, nullptr) << text;
    }

    // The text of every element or attribute the expression selects.
    std::vector<std::string> all(const std::string& xpath) const {
        std::vector<std::string> values;
        if (!doc_) return values;
        const std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
            xmlXPathNewContext(doc_.get()), xmlXPathFreeContext);
        xmlXPathRegisterNs(context.get(), BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
        const std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
            xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context.get()), xmlXPathFreeObject);
        EXPECT_NE(found, nullptr) << xpath;
        if (!found || !found->nodesetval) return values;
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
            xmlChar* value = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
            values.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
            xmlFree(value);
        }
        return values;
    }

    std::vector<std::string> sorted(const std::string& xpath) const {
        std::vector<std::string> values = all(xpath);
        std::sort(values.begin(), values.end());
        return values;
    }

private:
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc_;
};

// The styles the reachability plug-in declares: one path model in two
// colours of two meanings, and a dashed one.
const xeqhost::PictureStyles kStyles{{{"ra_next_hop_path", "#29BE33", false, true, "next hop"},
                                      {"ra_next_hop_path", "#FF0000", false, true, "IGP trace"},
                                      {"ra_shortcut_path", "#7048E8", true, true, "BGP shortcut"}},
                                     {"Reachability_Info_Config"}};

// Four nodes and a path of each kind: next hops in the declared green and
// red and in a blue nobody declared, a shortcut in the style's own colour,
// and a path of a model without a style.
const char* const kPathsModel = R"({"format": "xeq-model", "version": 1, "name": "paths", "objects": [
    {"name": "top.hub", "type": "node", "position": [400, 300]},
    {"name": "top.a", "type": "node", "position": [100, 300]},
    {"name": "top.b", "type": "node", "position": [700, 300]},
    {"name": "top.c", "type": "node", "position": [400, 0]},
    {"name": "top.green", "type": "path", "route": ["top.a", "top.hub"],
     "attributes": {"model": "ra_next_hop_path", "color": 2735667, "name": "ospf: a -> hub"}},
    {"name": "top.red", "type": "path", "route": ["top.b", "top.hub"],
     "attributes": {"model": "ra_next_hop_path", "color": 16711680, "name": "ospf: b -> hub"}},
    {"name": "top.blue", "type": "path", "route": ["top.c", "top.hub"],
     "attributes": {"model": "ra_next_hop_path", "color": 255, "name": "static: c -> hub"}},
    {"name": "top.short", "type": "path", "route": ["top.c", "top.a"],
     "attributes": {"model": "ra_shortcut_path", "name": "bgp: c -> a"}},
    {"name": "top.plain", "type": "path", "route": ["top.a", "top.b"], "attributes": {"model": "probe_path"}}]})";

const char* const kDrawnPaths = "//s:g[@class='path' or @class='path selected']";

// Every path has a label; only the selected ones show it unless all
// are asked for; the others are left to the page, which shows them on
// hover from what their path carries (their text and a place on or by the
// path, with a leader line's anchor when off it), and every path carries
// its name in its tooltip for a picture seen without the page.
TEST(ModelPicture, LabelsShowForTheSelectedPathsOrAll) {
    using xeqhost::PathLabels;
    struct Case {
        const char* what;
        PathLabels labels;
        std::vector<std::string> selected, shown;
    };
    const std::vector<std::string> named = {"top.blue", "top.green", "top.plain", "top.red", "top.short"};
    const Case cases[] = {
        {"nothing selected: every label waits for the pointer", PathLabels::hover, {}, {}},
        {"the selected paths keep theirs",
         PathLabels::hover,
         {"top.red", "top.short"},
         {"top.red", "top.short"}},
        {"all asked for", PathLabels::all, {}, named},
        {"all asked for, one selected", PathLabels::all, {"top.green"}, named},
    };
    for (const Case& c : cases) {
        ModelFixture m(kPathsModel);
        for (const std::string& name : c.selected) Xeq_Obj_Selected_Status_Set(m.obj(name.c_str()), 1);
        const Svg svg(
            xeqhost::model_picture_svg(m.model(), xeqhost::model_layout(m.model()), kStyles, c.labels));
        EXPECT_EQ(svg.sorted("//s:g[@class='path-label']/@data-object"), c.shown) << c.what;
        EXPECT_EQ(svg.sorted("//s:g[@class='path selected']/@data-object"), c.selected) << c.what;
        EXPECT_EQ(svg.all("//s:g[@class='path selected']/s:polyline[@class='highlight']").size(),
                  c.selected.size())
            << c.what;
        for (const std::string& path : named) {
            const std::string name = text_attr(m.obj(path.c_str()), "name");
            const std::string at = "[@data-object='" + path + "']";
            const auto title = svg.all(std::string(kDrawnPaths) + at + "/s:title");
            ASSERT_EQ(title.size(), 1u) << path;
            EXPECT_EQ(title[0].substr(0, name.size() + 1), name + "\n") << path;
            const bool shown = std::count(c.shown.begin(), c.shown.end(), path) > 0;
            if (!shown) {
                EXPECT_EQ(svg.all(std::string(kDrawnPaths) + at + "/@data-label"),
                          std::vector<std::string>{name});
                const auto place = svg.all(std::string(kDrawnPaths) + at + "/@data-label-at");
                ASSERT_EQ(place.size(), 1u) << path;
                std::istringstream numbers(place[0]);
                std::vector<double> xy{std::istream_iterator<double>(numbers),
                                       std::istream_iterator<double>()};
                EXPECT_TRUE(numbers.eof() && (xy.size() == 2 || xy.size() == 4)) << path << ": " << place[0];
                continue;
            }
            EXPECT_TRUE(svg.all(std::string(kDrawnPaths) + at + "/@data-label").empty()) << path;
            EXPECT_EQ(svg.all("//s:g[@class='path-label']" + at + "/s:text"), std::vector<std::string>{name});
            EXPECT_EQ(svg.all("//s:g[@class='path-label']" + at + "/s:text/@fill"),
                      svg.all(std::string(kDrawnPaths) + at + "/s:polyline[not(@class)]/@stroke"))
                << path << ": a label in its path's colour";
        }
    }
}

// The page's picture carries each hover text as data where a file's has a
// title: the same texts for the same objects, line breaks kept, and no
// title left to parse. Its links, the paths not selected and the badges
// are one shape per style, whose metadata names the object of each subpath
// in order, drawn where the file draws that object; a selected path stays
// an element, and a badged node names its icon.
TEST(ModelPicture, ThePagesPictureCarriesTheFilesHoverTextsAsData) {
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "tips", "objects": [
        {"name": "top.a", "type": "node", "position": [100, 100], "attributes": {"model": "ip_router"}},
        {"name": "top.b", "type": "node", "position": [400, 100], "attributes": {"model": "<hub> & \"co\""}},
        {"name": "top.c", "type": "node", "position": [400, 400]},
        {"name": "top.settings", "type": "node", "attributes": {"model": "Reachability_Info_Config"}},
        {"name": "top.ab", "type": "link", "ends": [{"node": "top.a", "interface": "a-b"}, {"node": "top.b", "interface": "b-a"}]},
        {"name": "top.bc", "type": "link", "ends": [{"node": "top.b", "interface": "b-c"}, {"node": "top.c", "interface": "c-b"}]},
        {"name": "top.p", "type": "path", "route": ["top.a", "top.ab", "top.b"],
         "attributes": {"model": "ra_next_hop_path", "name": "ospf: a -> b",
                        "tooltip": "Destination: 10.0.0.0\nNext Hop:\t10.1.0.2 <&>\n"}},
        {"name": "top.q", "type": "path", "route": ["top.b", "top.bc", "top.c"],
         "attributes": {"model": "ra_next_hop_path", "name": "ospf: b -> c", "tooltip": "to c"}},
        {"name": "top.r", "type": "path", "route": ["top.c", "top.a"], "attributes": {"model": "ra_shortcut_path"}}]})");
    Xeq_Nt_Object_Overlay_Icon_Name_Set(m.obj("top.a"), "O");
    Xeq_Nt_Object_Overlay_Icon_Name_Set(m.obj("top.b"), "Q");
    Xeq_Obj_Selected_Status_Set(m.obj("top.q"), 1);
    const auto picture = [&](xeqhost::PictureFor picture_for) {
        return Svg(xeqhost::model_picture_svg(m.model(), xeqhost::model_layout(m.model()), kStyles,
                                              xeqhost::PathLabels::hover, picture_for));
    };
    const Svg file = picture(xeqhost::PictureFor::file), page = picture(xeqhost::PictureFor::page);
    const std::vector<std::string> elements = {"s:g[@class='node']", "s:g[@class='node configuration']",
                                               "s:g[@class='path selected']"};
    for (const std::string& part : elements) {
        const auto titles = file.all("//" + part + "/s:title");
        EXPECT_FALSE(titles.empty()) << part;
        EXPECT_EQ(page.all("//" + part + "/@data-tip"), titles) << part;
        EXPECT_TRUE(file.all("//" + part + "/@data-tip").empty()) << part;
    }
    EXPECT_TRUE(page.all("//s:title").empty());

    // Each object of a shape: its name, its hover text, its line.
    struct Drawn {
        std::string tip, points, label;
        bool operator==(const Drawn&) const = default;
    };
    const auto drawn_in_file = [&](const std::string& element, const std::string& name) {
        const std::string at = "//" + element + "[@data-object='" + name + "']";
        const auto tip = file.all(at + "/s:title"), label = file.all(at + "/@data-label");
        const auto points = file.all(at + "/@points | " + at + "/s:polyline[not(@class)]/@points");
        return Drawn{tip.empty() ? "" : tip[0], points.empty() ? "" : points[0],
                     label.empty() ? "" : label[0]};
    };
    const auto shapes = [&](const char* kind) {
        std::map<std::string, Drawn> drawn;
        const std::string at = std::string("//s:path[@class='") + kind + "']";
        const auto outlines = page.all(at + "/@d"), metadata = page.all(at + "/s:metadata");
        EXPECT_EQ(outlines.size(), metadata.size()) << kind;
        for (size_t i = 0; i < std::min(outlines.size(), metadata.size()); ++i) {
            std::vector<std::string> lines;
            std::istringstream in(outlines[i]);
            for (std::string word; in >> word;) {
                if (word[0] == 'M') lines.emplace_back();
                EXPECT_FALSE(lines.empty()) << outlines[i];
                if (lines.empty()) break;
                lines.back() += (lines.back().empty() ? "" : " ") + word.substr(1);
            }
            const auto parts = nlohmann::json::parse(metadata[i]);
            EXPECT_EQ(parts.size(), lines.size()) << kind << ": " << metadata[i];
            for (size_t j = 0; j < std::min(parts.size(), lines.size()); ++j)
                drawn[parts[j].at("object")] = {parts[j].at("tip"), lines[j], parts[j].value("label", "")};
        }
        return drawn;
    };
    const std::map<std::string, Drawn> links = shapes("links"), paths = shapes("paths");
    EXPECT_EQ(links, (std::map<std::string, Drawn>{{"top.ab", drawn_in_file("s:polyline", "top.ab")},
                                                   {"top.bc", drawn_in_file("s:polyline", "top.bc")}}));
    EXPECT_EQ(paths, (std::map<std::string, Drawn>{{"top.p", drawn_in_file("s:g", "top.p")},
                                                   {"top.r", drawn_in_file("s:g", "top.r")}}));
    EXPECT_EQ(paths.at("top.p").tip, "ospf: a -> b\nDestination: 10.0.0.0\nNext Hop:\t10.1.0.2 <&>\n");
    EXPECT_EQ(paths.at("top.p").label, "ospf: a -> b");
    EXPECT_EQ(page.all("//s:path[@class='paths']/@stroke-dasharray").size(), 1u)
        << "the shortcut's own shape";
    EXPECT_TRUE(
        page.all("//s:polyline[@class='link'] | //s:g[@class='path'] | //s:g[@class='badge']").empty());

    // The badges: each icon's circles naming their nodes, and its letters,
    // one where each circle is.
    const std::map<std::string, Drawn> badges = shapes("badges");
    EXPECT_EQ(badges.size(), 2u);
    for (const char* node : {"top.a", "top.b"}) {
        const std::string at = std::string("//s:g[@data-object='") + node + "']";
        ASSERT_EQ(badges.count(node), 1u) << node;
        EXPECT_EQ(file.all(at + "/s:g[@class='badge']/s:title"),
                  std::vector<std::string>{badges.at(node).tip});
        EXPECT_EQ(page.all(at + "/@data-icon"), file.all(at + "/s:g[@class='badge']/@data-icon")) << node;
        const auto cx = file.all(at + "/s:g[@class='badge']/s:circle/@cx");
        const auto letter = file.all(at + "/s:g[@class='badge']/s:text");
        ASSERT_EQ(cx.size(), 1u);
        const std::string shape =
            "//s:path[@class='badges'][s:metadata[contains(., '\"" + std::string(node) + "\"')]]";
        EXPECT_EQ(page.all(shape + "/@data-letter"), letter) << node;
        EXPECT_EQ(page.all(shape + "/following-sibling::s:text[1]/@x"), cx)
            << node << ": one badge of its icon";
        EXPECT_EQ(page.all(shape + "/following-sibling::s:text[1]"), letter) << node;
    }
    EXPECT_EQ(page.all("//s:g[@class='path selected']/@data-object"), std::vector<std::string>{"top.q"});
}

// Sixteen routers round a hub, each with two paths to it (a shortcut and
// a next hop, side by side): the labels all shown, no two of them cover
// each other, and none covers a node. The boxes are a little smaller than
// the labels, so that a near miss passes.
TEST(ModelPicture, ShownLabelsDoNotPileUp) {
    constexpr int kRouters = 16;
    constexpr double kHub = 400, kRadius = 220;
    std::string objects = R"({"name": "top.hub", "type": "node", "position": [400, 400]})";
    std::vector<std::pair<double, double>> nodes = {{kHub, kHub}};
    const auto path = [&](const std::string& router, const char* kind, const std::string& name) {
        objects += R"j(, {"name": "top.)j" + name + R"j(", "type": "path", "route": ["top.)j" + router +
                   R"j(", "top.hub"], "attributes": {"model": ")j" + kind + R"j(", "name": ")j" + name +
                   "\"}}";
    };
    for (int i = 0; i < kRouters; ++i) {
        const double angle = 2 * M_PI * i / kRouters;
        const long x = std::lround(kHub + kRadius * std::cos(angle)),
                   y = std::lround(kHub + kRadius * std::sin(angle));
        nodes.emplace_back(x, y);
        const std::string r = "r" + std::to_string(i);
        objects += R"(, {"name": "top.)" + r + R"(", "type": "node", "position": [)" + std::to_string(x) +
                   ", " + std::to_string(y) + "]}";
        path(r, "ra_shortcut_path", "bgp " + r + " to hub via hub-ge0");
        path(r, "ra_next_hop_path", "ospf " + r + " to hub via hub-ge1");
    }
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "star", "objects": [)" + objects + "]}");
    const Svg svg(xeqhost::model_picture_svg(m.model(), xeqhost::model_layout(m.model()), kStyles,
                                             xeqhost::PathLabels::all));
    struct Box {
        double x0, y0, x1, y1;
        bool covers(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    const auto xs = svg.all("//s:g[@class='path-label']/s:text/@x");
    const auto ys = svg.all("//s:g[@class='path-label']/s:text/@y");
    const auto texts = svg.all("//s:g[@class='path-label']/s:text");
    ASSERT_EQ(texts.size(), static_cast<size_t>(2 * kRouters));
    std::vector<Box> labels;
    for (size_t i = 0; i < texts.size(); ++i) {
        const double half = static_cast<double>(texts[i].size()) * 9 * 0.5 / 2;
        const double x = std::stod(xs[i]), y = std::stod(ys[i]);
        labels.push_back({x - half, y - 7, x + half, y + 1});
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].covers(labels[j])) << texts[i] << " and " << texts[j];
        for (const auto& [x, y] : nodes)
            EXPECT_FALSE(labels[i].covers({x - 16, y - 16, x + 16, y + 16})) << texts[i] << " on a node";
    }
}

// The legend lists each kind of path drawn as it is drawn (colour, dashes)
// under its declared name, a path of an undeclared colour under its
// model's first style, one no plug-in styles under its model; and the
// badges shown, in the colours of the badges on the nodes.
TEST(ModelPicture, LegendAgreesWithTheDrawing) {
    ModelFixture m(kPathsModel);
    Xeq_Nt_Object_Overlay_Icon_Name_Set(m.obj("top.a"), "S");
    Xeq_Nt_Object_Overlay_Icon_Name_Set(m.obj("top.b"), "B");
    Xeq_Nt_Object_Overlay_Icon_Name_Set(m.obj("top.c"), "Q");
    const Svg svg(xeqhost::model_picture_svg(m.model(), xeqhost::model_layout(m.model()), kStyles,
                                             xeqhost::PathLabels::hover));
    struct Kind {
        std::string legend, color;
        bool dashed;
        bool operator==(const Kind&) const = default;
    };
    const std::vector<Kind> expected = {{"next hop", "#0000FF", false},
                                        {"next hop", "#29BE33", false},
                                        {"IGP trace", "#FF0000", false},
                                        {"BGP shortcut", "#7048E8", true},
                                        {"probe_path", "#1C7ED6", false}};
    const auto names = svg.all("//s:g[@class='legend-path']/s:text");
    const auto colors = svg.all("//s:g[@class='legend-path']/s:line/@stroke");
    ASSERT_EQ(names.size(), expected.size());
    ASSERT_EQ(colors.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string line = "//s:g[@class='legend-path'][" + std::to_string(i + 1) + "]/s:line";
        EXPECT_EQ((Kind{names[i], colors[i], !svg.all(line + "/@stroke-dasharray").empty()}), expected[i])
            << expected[i].legend;
        const std::string drawn = std::string(kDrawnPaths) + "/s:polyline[@stroke='" + colors[i] + "']";
        EXPECT_FALSE(svg.all(drawn).empty()) << colors[i] << ": no path is drawn in it";
        EXPECT_EQ(svg.all(drawn + "/@stroke-dasharray").empty(), !expected[i].dashed) << colors[i];
    }
    EXPECT_EQ(svg.all("//s:g[@class='legend-badge']/s:text[last()]"),
              (std::vector<std::string>{"bgp", "static", "Q"}))
        << "in the table's order, an unknown icon last";
    for (const std::string meaning : {"bgp", "static", "Q"})
        EXPECT_EQ(svg.all("//s:g[@class='legend-badge'][s:text[last()]='" + meaning + "']/s:circle/@fill"),
                  svg.all("//s:g[@class='badge'][s:title='" + meaning + "']/s:circle/@fill"))
            << meaning;
    const auto legend_x = svg.all("//s:g[@class='legend']/s:rect/@x");
    ASSERT_EQ(legend_x.size(), 1u);
    EXPECT_GT(std::stod(legend_x[0]), 700 + 16) << "beside the model, not over it";
}

// Routers a and b with c between them, linked round c and through the
// switch sw below it: a path keeps to the corners of the links it runs
// along, whichever way it runs; one between a and b without a link goes
// through the switch both are linked to, as the packets do; none crosses
// c; and paths along the same links keep apart.
TEST(ModelPicture, PathsRunAlongTheLinksTheyFollow) {
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "bends", "objects": [
        {"name": "top.a", "type": "node", "position": [0, 0], "attributes": {"IP Routing Parameters": [
          {"Interface Information": [{"Name": "a-b", "Address": "10.0.0.1/30"}, {"Name": "a-sw", "Address": "10.1.0.1/24"}]}]}},
        {"name": "top.b", "type": "node", "position": [200, 0], "attributes": {"IP Routing Parameters": [
          {"Interface Information": [{"Name": "b-a", "Address": "10.0.0.2/30"}, {"Name": "b-sw", "Address": "10.1.0.2/24"}]}]}},
        {"name": "top.c", "type": "node", "position": [100, 0], "attributes": {"IP Routing Parameters": [{}]}},
        {"name": "top.sw", "type": "node", "position": [100, 200]},
        {"name": "top.a-b", "type": "link", "ends": [{"node": "top.a", "interface": "a-b"}, {"node": "top.b", "interface": "b-a"}]},
        {"name": "top.a-sw", "type": "link", "ends": [{"node": "top.a", "interface": "a-sw"}, {"node": "top.sw", "interface": "p1"}]},
        {"name": "top.b-sw", "type": "link", "ends": [{"node": "top.b", "interface": "b-sw"}, {"node": "top.sw", "interface": "p2"}]},
        {"name": "top.there", "type": "path", "route": ["top.a", "top.a-b", "top.b"]},
        {"name": "top.back", "type": "path", "route": ["top.b", "top.a-b", "top.a"]},
        {"name": "top.switched", "type": "path", "route": ["top.a", "top.b"]}]})");
    xeqhost::ModelLayout layout = xeqhost::model_layout(m.model());
    layout.bends[m.obj("top.a-b")] = {{0, -100}, {200, -100}};
    const Svg svg(xeqhost::model_picture_svg(m.model(), layout, {}, xeqhost::PathLabels::hover));
    const auto line = [&](const char* path) {
        const auto points = svg.all(std::string("//s:g[@data-object='") + path + "']/s:polyline/@points");
        std::vector<xeqhost::Point> out;
        std::istringstream in(points.empty() ? "" : points[0]);
        for (double x, y; in >> x && in.ignore(1) >> y;) out.push_back({x, y});
        return out;
    };
    const auto near = [](xeqhost::Point p, xeqhost::Point q, double within) {
        return std::hypot(p.x - q.x, p.y - q.y) <= within;
    };
    // The first path on the link lies on it; the arrow ends at b's rim.
    const std::vector<xeqhost::Point> there = line("top.there");
    EXPECT_EQ(there, (std::vector<xeqhost::Point>{{0, 0}, {0, -100}, {200, -100}, {200, -20}}));
    // The way back runs the corners the other way round, beside the first.
    const std::vector<xeqhost::Point> back = line("top.back");
    ASSERT_EQ(back.size(), 4u);
    EXPECT_TRUE(near(back[1], {200, -100}, 10) && near(back[2], {0, -100}, 10))
        << back[1].x << "," << back[1].y;
    EXPECT_FALSE(near(back[1], {200, -100}, 3)) << "drawn over the first";
    const std::vector<xeqhost::Point> switched = line("top.switched");
    ASSERT_EQ(switched.size(), 3u);
    EXPECT_EQ(switched[1], (xeqhost::Point{100, 200})) << "through the switch";
    for (const auto& drawn : {there, back, switched})
        for (size_t i = 1; i < drawn.size(); ++i) {
            const xeqhost::Point p = drawn[i - 1], q = drawn[i];
            for (double t = 0; t <= 1; t += 0.05)
                EXPECT_FALSE(near({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t}, {100, 0}, 16))
                    << "through c";
        }
}

// The arrowheads are one shape per colour, a triangle for each path of a
// style with arrows: its tip just past the path's end, outside the node it
// points to and nearer to it, its base across the path's last step.
TEST(ModelPicture, ArrowheadsAreOneShapePerColourAtThePathsEnds) {
    const xeqhost::PictureStyles styles{{{"ra_next_hop_path", "#29BE33", false, true, "next hop"},
                                         {"probe_path", "#112233", true, false, "probe"}},
                                        {}};
    ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "arrows", "objects": [
        {"name": "top.hub", "type": "node", "position": [400, 300]},
        {"name": "top.a", "type": "node", "position": [100, 300]},
        {"name": "top.c", "type": "node", "position": [400, 0]},
        {"name": "top.from_a", "type": "path", "route": ["top.a", "top.hub"], "attributes": {"model": "ra_next_hop_path"}},
        {"name": "top.from_c", "type": "path", "route": ["top.c", "top.hub"], "attributes": {"model": "ra_next_hop_path"}},
        {"name": "top.probe", "type": "path", "route": ["top.a", "top.c"], "attributes": {"model": "probe_path"}}]})");
    const Svg svg(xeqhost::model_picture_svg(m.model(), xeqhost::model_layout(m.model()), styles,
                                             xeqhost::PathLabels::hover));
    EXPECT_EQ(svg.all("//s:path[@class='arrows']/@fill"), std::vector<std::string>{"#29BE33"});
    const auto shape = svg.all("//s:path[@class='arrows']/@d");
    ASSERT_EQ(shape.size(), 1u);
    std::vector<std::vector<xeqhost::Point>> heads;
    std::istringstream in(shape[0]);
    for (std::string word; in >> word;) {
        if (word == "z") continue;
        if (word[0] == 'M') heads.emplace_back();
        ASSERT_FALSE(heads.empty()) << shape[0];
        std::istringstream xy(word.substr(1));
        xeqhost::Point p;
        char comma = 0;
        ASSERT_TRUE(xy >> p.x >> comma >> p.y && comma == ',') << word;
        heads.back().push_back(p);
    }
    ASSERT_EQ(heads.size(), 2u) << shape[0];
    const xeqhost::Point hub{400, 300};
    const auto distance = [](xeqhost::Point p, xeqhost::Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
    for (const char* path : {"top.from_a", "top.from_c"}) {
        const auto points = svg.all(std::string("//s:g[@data-object='") + path + "']/s:polyline/@points");
        ASSERT_EQ(points.size(), 1u) << path;
        std::istringstream line(points[0]);
        std::vector<xeqhost::Point> drawn;
        for (double x, y; line >> x && line.ignore(1) >> y;) drawn.push_back({x, y});
        ASSERT_GE(drawn.size(), 2u) << path;
        const xeqhost::Point end = drawn.back();
        const auto head = std::find_if(heads.begin(), heads.end(), [&](const auto& h) {
            return h.size() == 3 && distance(h[0], end) < 4;
        });
        ASSERT_NE(head, heads.end()) << path << ": " << shape[0];
        const xeqhost::Point tip = (*head)[0],
                             base{((*head)[1].x + (*head)[2].x) / 2, ((*head)[1].y + (*head)[2].y) / 2};
        EXPECT_GT(distance(tip, hub), 16) << path << ": hidden under the node";
        EXPECT_LT(distance(tip, hub), distance(end, hub)) << path << ": pointing away";
        const xeqhost::Point before = drawn[drawn.size() - 2];
        const double across =
            std::abs((end.x - before.x) * (base.y - before.y) - (end.y - before.y) * (base.x - before.x)) /
            distance(before, end);
        EXPECT_LT(across, 0.1) << path << ": the base's middle off the path";
        EXPECT_GT(distance((*head)[1], (*head)[2]), 4) << path;
    }
    EXPECT_EQ(svg.all("//s:g[@class='legend-path']/s:path").size(), 1u) << "the next hop's sample alone";
}

// A node of a declared configuration model is a settings card; without
// the declaration it is a device like any other.
TEST(ModelPicture, ConfigurationNodeIsACardWhereDeclared) {
    struct Case {
        const char* what;
        xeqhost::PictureStyles styles;
        const char* node_class;
        size_t cards;
    };
    const Case cases[] = {{"declared", kStyles, "node configuration", 1}, {"not declared", {}, "node", 0}};
    for (const Case& c : cases) {
        ModelFixture m(R"({"format": "xeq-model", "version": 1, "name": "config", "objects": [
            {"name": "top.Config_Reachability_Analysis", "type": "node",
             "attributes": {"model": "Reachability_Info_Config"}}]})");
        const Svg svg(xeqhost::model_picture_svg(m.model(), xeqhost::model_layout(m.model()), c.styles,
                                                 xeqhost::PathLabels::hover));
        const std::string node = "//s:g[@data-object='top.Config_Reachability_Analysis']";
        EXPECT_EQ(svg.all(node + "/@class"), std::vector<std::string>{c.node_class}) << c.what;
        EXPECT_EQ(svg.all(node + "/s:rect[@class='card']").size(), c.cards) << c.what;
        EXPECT_EQ(svg.all(node + "/s:rect[@fill='#868E96']").size(), 1 - c.cards)
            << c.what << ": a grey device";
    }
}

} // namespace
