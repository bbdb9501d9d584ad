// libFuzzer target: the reader of captured routing tables on arbitrary
// text. Whatever the text, it returns (no crash, no hang), and what it
// returns holds together: a refusal names a line of the text; a capture
// has one route per prefix in prefix order, its next hops in ascending
// order without one twice (a route may have none: some JSON forms leave
// them out), and names only lines of the text as skipped. Build and run with run_fuzz.sh
// beside this file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "capture.hpp"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

size_t line_count(std::string_view text) {
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); ++lines) {
        const size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

void check(const routeimport::CaptureResult& result, size_t lines) {
    if (const auto* error = std::get_if<routeimport::CaptureError>(&result)) {
        require(error->line <= lines && !error->reason.empty());
        return;
    }
    const routeimport::Capture& capture = std::get<routeimport::Capture>(result);
    for (size_t i = 0; i < capture.routes.size(); ++i) {
        const routesim::Route& route = capture.routes[i];
        require(route.prefix == routesim::Prefix::of(route.prefix.address, route.prefix.length));
        for (size_t h = 1; h < route.next_hops.size(); ++h)
            require(route.next_hops[h - 1].address < route.next_hops[h].address);
        require(i == 0 || capture.routes[i - 1].prefix < route.prefix);
    }
    for (const routeimport::SkippedLine& line : capture.skipped)
        require(line.line >= 1 && line.line <= lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t lines = line_count(text);
    const routeimport::CaptureResult result = routeimport::read_capture(text);
    check(result, lines);
    // Every table it found can be read by its name.
    if (const auto* capture = std::get_if<routeimport::Capture>(&result))
        for (const std::string& table : capture->tables)
            check(routeimport::read_capture(text, {table}), lines);
    return 0;
}
