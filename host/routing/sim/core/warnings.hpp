// Warnings of a run: configuration the simulation cannot honour, each
// naming the object it concerns.
#pragma once

#include <string>
#include <vector>

namespace routesim {

struct Warning {
    std::string object; // hierarchical name of the node (or the model)
    std::string text;   // what is wrong and what the simulation did about it

    bool operator==(const Warning&) const = default;
};

using Warnings = std::vector<Warning>;

} // namespace routesim
