// The stand-in host's routing simulation: every router's routing table
// computed from a loaded model's routing configuration (connected and static
// routes, OSPFv2, BGP-4, redistribution), and the routing export file
// (".atv.xml") the reachability analysis reads.
//
// The configuration it reads and the rules it follows are described in
// host/MODEL_FORMAT.md ("Routing configuration"); how the protocols meet in
// a run, in README.md beside this header.
#pragma once

#include <string>

#include "core/rounds.hpp"
#include "xeqed.h"

namespace routesim {

// Runs the simulation on model. Never fails: what cannot be honoured is
// left out and reported in the result's warnings.
Result simulate(XeqT_Model_Handle model, const Options& options = {}, const Progress& progress = {});

// Outcome of write_export_file.
enum class ExportStatus { Written, OpenFailed, WriteFailed };

// Writes the routing export file: byte for byte what the analysis side's
// writer writes for the same tables (export.cpp says what goes where). The
// file is written beside path under a temporary name and renamed over it,
// so a failed write leaves an earlier file as it was.
ExportStatus write_export_file(const Result& result, const std::string& path);

} // namespace routesim
