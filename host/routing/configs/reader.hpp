// Reading router configurations: the dialect recognised from the text, and
// the files of one router read line by line into its RouterConfig, every
// line read, skipped with its reason, or named as unreadable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "router_config.hpp"

namespace routeconfigs {

struct ConfigFile {
    std::string path; // as the user named it, for reports
    std::string text;
};

// The dialect a text is written in; nothing when it is no router
// configuration of either (no line a configuration starts with).
std::optional<Dialect> recognise(std::string_view text);
// The dialect of one router's files, weighed together.
std::optional<Dialect> recognise(const std::vector<ConfigFile>& files);

// The files of one router, read in order as one configuration (FRR's
// per-daemon files: zebra.conf, staticd.conf, ospfd.conf, bgpd.conf).
RouterConfig read_router(const std::vector<ConfigFile>& files, Dialect dialect);

} // namespace routeconfigs
