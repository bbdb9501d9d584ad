// The codes legend a router prints above its routes ("Codes: L - local,
// C - connected, ..."): the protocol each route code stands for, read from
// the capture itself, since makers give one letter different meanings.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/routing_table.hpp"

namespace routeimport {

// The protocol a description names ("OSPF inter area": ospf, "eBGP": bgp,
// "mobile": none).
routesim::Protocol protocol_named(std::string_view description);

class Legend {
public:
    // defaults: the legend the layout prints most often, for captures cut
    // without one.
    explicit Legend(std::string_view defaults);

    // Whether line (trimmed) is a line of a legend: "Codes: ..." or, right
    // after one, more "CODE - description" items. Reads its codes.
    bool read_line(std::string_view line);
    // Ends a legend (at a line that is not one).
    void end() { open_ = false; }

    // The protocol of a route's code field ("B", "O E1", "i*L2", "B E");
    // none for a code the legend does not hold.
    routesim::Protocol protocol(std::string_view code);

private:
    void read_items(std::string_view items);
    routesim::Protocol look_up(std::string_view code) const;

    std::map<std::string, routesim::Protocol, std::less<>> codes_;
    // Code fields as printed, looked up once: a capture repeats a few of
    // them on millions of lines.
    std::map<std::string, routesim::Protocol, std::less<>> seen_;
    bool open_ = false;
};

} // namespace routeimport
