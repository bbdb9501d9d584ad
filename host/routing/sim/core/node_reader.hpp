// Reading one router's attributes by path, as every protocol's
// configuration is read: texts, integers with their ranges and toggles,
// each value that cannot be used reported with its path.
#pragma once

#include <optional>
#include <string>

#include "network.hpp"
#include "warnings.hpp"

namespace routesim {

// "table [row]", the path of a row of a compound attribute.
std::string row_path(const std::string& table, int row);

// The routing group of a router, and the path of its own parameters.
inline const std::string kIpRouting = "IP Routing Parameters [0]";

class NodeReader {
public:
    NodeReader(const Router& router, Warnings& warnings) : router_(router), warnings_(warnings) {}

    bool exists(const std::string& path) const;
    // The rows of a compound attribute; 0 when it has none.
    int count(const std::string& compound) const;
    std::optional<std::string> text(const std::string& path) const;
    // An integer attribute; a present value that is no integer is reported
    // and reads as missing.
    std::optional<int> integer(const std::string& path) const;
    // An integer within [low, high], else its default (reported).
    int integer_in(const std::string& path, int low, int high, int fallback) const;
    bool toggle(const std::string& path) const { return integer(path).value_or(0) != 0; }

    void warn(std::string text) const { warnings_.push_back({router_.name, std::move(text)}); }
    // Where warnings of other readers this one calls go (route files).
    Warnings& warnings() const { return warnings_; }
    const Router& router() const { return router_; }

private:
    const Router& router_;
    Warnings& warnings_;
};

} // namespace routesim
