// Routing tables captured on real routers (the text a router prints for its
// routing table, or the JSON forms of it), read into the tables the routing
// export file holds, so that the analysis runs on a network as it runs and
// not only as it was designed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/routing_table.hpp"

namespace routeimport {

// A line the reader passed over, and why (one short reason from a fixed
// set per layout, so that a report can count them).
struct SkippedLine {
    size_t line = 0; // 1-based
    std::string reason;
};

// What one capture gave.
struct Capture {
    std::string format;              // the layout found, as the report names it
    std::vector<std::string> tables; // every table found, in file order
    std::string table;               // the one read
    // Its selected routes with their used next hops, one per prefix. A
    // next hop without an address (an interface, a discard) is 0.0.0.0;
    // NextHop::time is the route's age in seconds where the capture gives
    // one, else negative.
    std::vector<routesim::Route> routes;
    std::vector<SkippedLine> skipped;
};

// A capture that cannot be read: where, and why. Nothing of it is used.
struct CaptureError {
    size_t line = 0; // 1-based; 0 for the whole file
    std::string reason;
};

struct ReadOptions {
    // The table to read; empty: the default one (a table named "default",
    // the unnamed global table, or "inet.0").
    std::string table;
    // A line of a text layout that the reader does not understand refuses
    // the capture; otherwise it is skipped with its reason.
    bool strict = false;
};

using CaptureResult = std::variant<Capture, CaptureError>;

// One layout: whether a text is written in it, and its reader.
struct Layout {
    const char* name;
    bool (*recognises)(std::string_view text);
    CaptureResult (*read)(std::string_view text, const ReadOptions& options);
};

// Reads text in the layout its content shows.
CaptureResult read_capture(std::string_view text, const ReadOptions& options = {});

// Far above any routing table a router prints (a million routes take a
// few hundred megabytes in the widest layout).
inline constexpr std::size_t kMostCaptureBytes = std::size_t{4} << 30;

// A capture file read whole, or why it was not ("cannot read 'PATH': ...").
struct CaptureFile {
    std::string text;
    std::string refusal; // empty when read
};
// Reads a capture from a regular file or a pipe (a named one, a shell's
// process substitution). Anything else (a device such as /dev/zero, a
// directory) is refused, and so is a capture of more than most_bytes,
// before it is read into memory or as soon as a pipe has given more.
CaptureFile read_capture_file(const std::string& path, std::size_t most_bytes = kMostCaptureBytes);

} // namespace routeimport
