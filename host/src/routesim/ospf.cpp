/*
 * OspfProcess keeps an empty State behind a unique pointer, and run_round leaves the round's
 * output as it was.
 */
#include "ospf.hpp"

namespace routesim {

struct OspfProcess::State {};

OspfProcess::OspfProcess(const Network&, Warnings&) : state_(std::make_unique<State>()) {}
// Defaulted here, where State is a complete type, so the unique pointer can destroy it.
OspfProcess::~OspfProcess() = default;

void OspfProcess::run_round(const RoundContext&, RoundOutput&) {}

} // namespace routesim
