// The host's menu item "Trace Route": where packets from the selected
// router or host to an address typed in a prompt go, through the routing
// export file the analysis reads, each equal-cost branch drawn over the
// model as a path in the colour of its fate, along the links, switches and
// hubs it crosses, and said in the host's messages.
#pragma once

#include <string>
#include <vector>

#include "model_picture.hpp"
#include "xeqed.h"

namespace xeqhost {

// The text of the menu item.
inline constexpr char kTraceRouteItem[] = "Trace Route";
// The "model" of the paths it draws: a new trace removes those of the last.
inline constexpr char kTracePathModel[] = "trace_route_path";

// How its paths are drawn: one style per fate, named in the legend.
std::vector<PathStyle> trace_path_styles();

// The item on a model: it remembers the address last asked for, offered
// again in the next prompt.
class TraceRouteItem {
public:
    explicit TraceRouteItem(XeqT_Model_Handle model) : model_(model) {}
    // What the menu item does; it says what went wrong as a host message.
    void run();

private:
    XeqT_Model_Handle model_;
    std::string last_address_;
};

} // namespace xeqhost
