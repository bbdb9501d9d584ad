// A picture of a model as the editor shows it: nodes at their positions
// with their names, subnets around their nodes, links, drawn paths in their
// colour and thickness and their model's style with their tooltips on
// hover, overlay icons as lettered badges, the selection highlighted, the
// zoom target framed, and a legend of the path kinds and badges it shows.
// SVG, so that a browser shows it and standard converters turn it into PNG.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "auto_layout.hpp"
#include "xeqed.h"

namespace xeqhost {

// How path objects of one model ("model" attribute) are drawn: in their
// "color" attribute, else in color; dashed or solid; with an arrow at the
// end or without; and what the legend calls them. A plug-in that draws one
// model in several colours, each meaning a kind of its own, declares one
// style per colour.
struct PathStyle {
    std::string object_model;
    std::string color = "#1C7ED6";
    bool dashed = false;
    bool arrow = true;
    std::string legend; // empty: the legend names the object model
};

// What the loaded plug-ins declare about drawing their objects.
struct PictureStyles {
    std::vector<PathStyle> paths;
    // Object models of nodes that keep a plug-in's settings in the model
    // rather than stand for a device: drawn as a settings card.
    std::vector<std::string> configuration_models;
};

// Which paths show their name as a label: the selected ones, or all of
// them. A label not shown is not drawn: its path carries its text and place
// (data-label, data-label-at: "x y", and "x y ax ay" for one tied to the
// path at ax, ay by a leader line), for a face that shows it on hover.
enum class PathLabels { hover, all };

// "hover" or "all"; nothing for any other text.
std::optional<PathLabels> path_labels_named(const std::string& text);

// Whom the picture is for. A file's is whole in itself: every object an
// element of its own, with its hover text as an SVG title. The page's is
// as light as the browser can take on a model of 10,000 routers: hover
// texts as data-tip attributes (the page gives the object under the
// pointer its title then), and the links and the paths not selected drawn
// as one shape per style (class "links", "paths"), whose metadata lists the
// object of each of its subpaths in their order, as JSON: [{"object",
// "tip", and for a path its hidden label's "label" and "label-at"}]. The
// page finds the object under the pointer itself.
enum class PictureFor { file, page };

// The picture of the model with its objects where layout puts them
// (auto_layout.hpp).
std::string model_picture_svg(XeqT_Model_Handle model, const ModelLayout& layout, const PictureStyles& styles,
                              PathLabels labels, PictureFor picture_for = PictureFor::file);

} // namespace xeqhost
