#include "capture.hpp"

#include "json_capture.hpp"
#include "layouts.hpp"

namespace routeimport {

namespace {

// Tried in order: the first layout that recognises a text reads it, so a
// layout whose marks another's text may hold comes after that one.
const Layout* const kLayouts[] = {
    &kJsonPrefixEntries, &kJsonVrfRoutes,       &kJsonYangRib,     &kViaLinesLayout,
    &kTableBlocksLayout, &kSelectedMarksLayout, &kVrfBlocksLayout, &kClassicLayout,
};

std::string expected_layouts() {
    std::string names;
    for (const Layout* layout : kLayouts) names += std::string(names.empty() ? "" : ", ") + layout->name;
    return names;
}

} // namespace

CaptureResult read_capture(std::string_view text, const ReadOptions& options) {
    // Captures saved by editors on some systems start with a byte order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    for (const Layout* layout : kLayouts)
        if (layout->recognises(text)) return layout->read(text, options);
    return CaptureError{0, "not a routing table in a known layout (" + expected_layouts() + ")"};
}

} // namespace routeimport
