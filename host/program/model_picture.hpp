// A picture of a model as the editor shows it: nodes at their positions
// with their names, subnets around their nodes, links, drawn paths in their
// colour and thickness and their model's style, with their names as labels
// and their tooltips on hover, overlay icons as lettered badges, the
// selection highlighted and the zoom target framed. SVG, so that a browser shows it and standard
// converters turn it into PNG.
#pragma once

#include <functional>
#include <string>

#include "auto_layout.hpp"
#include "xeqed.h"

namespace xeqhost {

// How path objects of one model ("model" attribute) are drawn: in their
// "color" attribute, else in color; dashed or solid; with an arrow at the
// end or without. Plug-ins declare them for the paths they draw.
struct PathStyle {
    std::string object_model;
    std::string color = "#1C7ED6";
    bool dashed = false;
    bool arrow = true;
};

// The style of the paths of an object model.
using PathStyles = std::function<const PathStyle&(const std::string& object_model)>;

// The picture of the model with its objects where layout puts them
// (auto_layout.hpp).
std::string model_picture_svg(XeqT_Model_Handle model, const ModelLayout& layout, const PathStyles& styles);

} // namespace xeqhost
