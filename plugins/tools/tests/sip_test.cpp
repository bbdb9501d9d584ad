// The SIP proxy list and the read-only click handler as the attribute
// editor of `xeqhost ui` meets them, through the plug-ins' definitions.
#include <gtest/gtest.h>

#include <string>

#include "session.hpp"
#include "expect_in_order.hpp"

namespace {

// Each session opens a fixture model with the NIRT and ROQA plug-ins. The script's output is
// returned and the exit status is written to *status.
std::string run(const char* model, const std::string& script, int* status) {
    return xeqhost::run_session({std::string(FIXTURE_DIR "/") + model, {NIRT_PLUGIN, ROQA_PLUGIN}}, script,
                                status);
}

TEST(SipProxies, TheChoicesAreTheServingProxiesAddressesInOrderDuplicatesKept) {
    int status = -1;
    const std::string out = run("sip_proxies.json",
                                "choices top.ua SIP UAC Parameters [0].Proxy Server Address\n"
                                "edit top.ua \"SIP UAC Parameters [0].Proxy Server Address\" 10.0.0.9\n",
                                &status);
    EXPECT_EQ(status, 0) << out;
    // Not listed: a proxy not in service, one "Auto Assigned", one without an address.
    expect_in_order(
        out,
        {"top.ua: SIP UAC Parameters [0].Proxy Server Address choices: [10.0.0.3] [10.0.0.3] [10.0.0.9]\n",
         "top.ua: SIP UAC Parameters [0].Proxy Server Address = 10.0.0.9"});
}

TEST(SipProxies, AModelWithoutProxiesHasNoChoices) {
    int status = -1;
    const std::string out =
        run("no_sip_proxies.json", "choices top.ua SIP UAC Parameters [0].Proxy Server Address\n", &status);
    EXPECT_EQ(status, 0) << out;
    // With no serving proxy the list is empty and reported as "none", and the session still exits
    // with 0.
    expect_in_order(out, {"choices: none"});
}

TEST(ReadOnlyAttribute, ItsClickHandlerRefusesTheEditAndTheValueStays) {
    int status = -1;
    const std::string out = run("sip_proxies.json",
                                "edit top.p1 \"SIP Proxy Server Parameters [0].Proxy Service\" 0\n"
                                "attr top.p1 SIP Proxy Server Parameters [0].Proxy Service\n"
                                "choices top.p1 Server Address\n",
                                &status);
    // The refused edit and the missing choices provider are errors, so the session exits with 1.
    EXPECT_EQ(status, 1) << out;
    // roqa's handler returns 1 on every call, and the editor reports the attribute as read-only.
    // "Proxy Service" then still shows its old value 1, not the 0 that was typed.
    expect_in_order(out, {"error: 'SIP Proxy Server Parameters [0].Proxy Service' of 'top.p1' is read-only: "
                          "it cannot be edited in place",
                          "Proxy Service = 1", "error: no plug-in gives the choices of 'Server Address'"});
}

} // namespace
