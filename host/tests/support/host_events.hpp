// The host's event log (xeq_host.h) as lines.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> events();
