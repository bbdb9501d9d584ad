// Reading a model file's objects as written, for the checks that look at
// what a person wrote rather than at what the host made of it.
#pragma once

#include <optional>
#include <string>

#include "json_in_order.hpp"

namespace xeqhost {

using xeq::json::Json;

// A compound attribute's rows, short or long form; null for any other value.
const Json* rows_in(const Json& value);
// A compound's rows by its name; null when it is missing or no compound.
const Json* rows_of(const Json& attributes, const std::string& name);
// A text attribute, short or long form.
std::optional<std::string> text_of(const Json& attributes, const std::string& name);
// "compound [row]".
std::string row_path(const std::string& compound, size_t row);
// "\"text\"".
std::string in_quotes(const std::string& text);
// Whether an object is a node: its type by name, or by its code.
bool is_node(const Json& object);

} // namespace xeqhost
