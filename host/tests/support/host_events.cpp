/*
 * Copies each entry of the host's event log, by index from zero, into a vector of lines.
 */
#include "host_events.hpp"

#include "xeq_host.h"

std::vector<std::string> events() {
    std::vector<std::string> lines;
    for (int i = 0; i < Xeq_Host_Event_Count(); ++i) lines.emplace_back(Xeq_Host_Event_Get(i));
    return lines;
}
