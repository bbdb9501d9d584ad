// --format text|json of the commands that print a report: text for a
// person, one JSON document for a program.
#pragma once

#include <nlohmann/json.hpp>

#include "commands.hpp"

namespace xeqhost {

enum class OutputFormat { Text, Json };

// --format's value, text when not given; HostError for any other.
OutputFormat output_format(const Args& args);

// value as one JSON document on standard output, two spaces a level. A
// text from a file that is not UTF-8 has each faulty byte replaced (U+FFFD):
// a report never fails for a name.
void print_json(const nlohmann::ordered_json& value);

} // namespace xeqhost
