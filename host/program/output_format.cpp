/*
 * Turns --format into text (also when empty) or JSON, and prints a report as JSON indented by two
 * spaces, with invalid UTF-8 bytes replaced rather than failing.
 */
#include "output_format.hpp"

#include <cstdio>

#include "plugin_loader.hpp"

namespace xeqhost {

OutputFormat output_format(const Args& args) {
    const std::string format = args.optional("format");
    if (format.empty() || format == "text") return OutputFormat::Text;
    if (format == "json") return OutputFormat::Json;
    throw HostError("--format must be text or json");
}

void print_json(const nlohmann::ordered_json& value) {
    std::printf("%s\n", value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

} // namespace xeqhost
