/*
 * Keeps a reference to the caller's network, which must outlive the process; run_round leaves the
 * round's output as it was.
 */
#include "bgp.hpp"

namespace routesim {

BgpProcess::BgpProcess(const Network& network) : network_(network) {}

void BgpProcess::run_round(const RoundContext&, RoundOutput&) {}

} // namespace routesim
