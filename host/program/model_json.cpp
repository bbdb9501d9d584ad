/*
 * Reads a model file's attributes as they were written. A compound may be a bare array or an
 * object holding "rows", and a text may be a bare string or an object holding "value"; either form
 * is accepted. Also builds the row and quoted-text strings used to name them, e.g.
 * row_path("Interfaces", 2) gives "Interfaces [2]".
 */
#include "model_json.hpp"

#include "xeqed.h"

namespace xeqhost {

const Json* rows_in(const Json& value) {
    if (value.is_array()) return &value;
    if (value.is_object() && value.contains("rows") && value["rows"].is_array()) return &value["rows"];
    return nullptr;
}

const Json* rows_of(const Json& attributes, const std::string& name) {
    const auto at = attributes.find(name);
    return at == attributes.end() ? nullptr : rows_in(*at);
}

std::optional<std::string> text_of(const Json& attributes, const std::string& name) {
    const auto at = attributes.find(name);
    if (at == attributes.end()) return std::nullopt;
    if (at->is_string()) return at->get<std::string>();
    if (at->is_object() && at->contains("value") && (*at)["value"].is_string())
        return (*at)["value"].get<std::string>();
    return std::nullopt;
}

std::string row_path(const std::string& compound, size_t row) {
    return compound + " [" + std::to_string(row) + "]";
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

bool is_node(const Json& object) {
    if (!object.is_object() || !object.contains("type")) return false;
    const Json& type = object["type"];
    // The type may be the name "node" or the numeric object-type code; a missing or other type is
    // not a node.
    return type == "node" || type == XEQC_OBJ_NODE;
}

} // namespace xeqhost
