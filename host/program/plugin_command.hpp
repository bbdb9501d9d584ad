// Commands of the xeqhost command line that plug-ins declare in their
// definitions (plugin_set.hpp): run in a session as a user would, printing
// the table the session then shows.
#pragma once

#include <string>

#include "commands.hpp"
#include "plugin_set.hpp"

namespace xeqhost {

// Runs the command of that name of the plug-ins given with --plugin, or of
// default_plugins(). Throws HostError when none of them offers it (naming
// the commands they do offer), for an option it does not take or a value
// its parameter refuses, and when an act of its script cannot be done.
// Exit status 0 when the table has rows, 1 when it has none, and
// kDamagedInput when a routing export file it read is damaged or does not
// match the model (what is wrong is said on standard error).
int run_plugin_command(const std::string& name, const Args& args);
constexpr int kDamagedInput = 3;

// The usage of such a command: its options with the forms of their values,
// what it does, and an example.
std::string plugin_command_usage(const CommandDefinition& command);

} // namespace xeqhost
