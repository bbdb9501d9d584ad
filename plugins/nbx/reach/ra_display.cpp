#include "reach/ra_display.hpp"

#include <cstdio>

#include "reach/ra_gui.hpp"
#include "reach/ra_reach.hpp"
#include "reach/ra_reach_report.hpp"
#include "xeq_owners.hpp"

namespace {

// The text is cut to what a prompt line shows; a fixed line keeps this path
// free of allocations that could fail.
void say_not_a_network(const char* text) {
    QOV_FRAME("say_not_a_network(text)");
    char typed[96] = "No IP network or address was typed.";
    if (text[0] != '\0')
        std::snprintf(typed, sizeof typed, "\"%.48s\" is not an IP network or address.", text);
    ra_prompt_and_wait("Invalid IP Network",
                       {typed, "Type a network as 10.1.0.0/16 or an address as 10.1.2.3."});
}

} // namespace

XEQ_EXPORT void ra_find_display_btn_handler(XeqT_Dbox dbox_ptr, int /*message*/, int /*submessage*/,
                                            const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_find_display_btn_handler(dbox_ptr, message, submessage, control, data)");
    const xeq::HostText text(
        Xeq_Ctl_Value_Dyn_Str_Get(Xeq_Dbox_Ctl_Get(dbox_ptr, RaGui::CtlC_NetworkEditIpNetwork)));
    const int next_hop = Xeq_Ctl_Value_Int_Get(Xeq_Dbox_Ctl_Get(dbox_ptr, RaGui::CtlC_NetworkChkDrawPath));
    const bool aggregate =
        Xeq_Ctl_Value_Int_Get(Xeq_Dbox_Ctl_Get(dbox_ptr, RaGui::CtlC_NetworkChkAggregate)) != 0;
    auto* gui = static_cast<RaGui*>(Xeq_Dbox_State_Get(dbox_ptr));
    ra_network_clear(Xeq_Model_Current_Get(0));
    if (gui == nullptr) return;

    gui->UpdateTree();
    RaBtTree* tree = gui->GetTree();
    KplT_IP_Address network;
    if (!ra_network_parse(text.get(), &network)) {
        // An empty report titled with the text would read as "no router
        // reaches it"; the report of an earlier display describes marks that
        // are gone now.
        Xeq_Dbox_Destroy(gui->GetReportDbox());
        gui->SetReportDbox(nullptr);
        if (text == nullptr) { // memory ran out: nothing was read to be refused
            std::printf("Display Reachability: out of memory\n");
            return;
        }
        say_not_a_network(text.get());
        return;
    }
    if (tree == nullptr) {
        gui->SetReportDbox(ra_reach_report_show(gui->GetReportDbox(), text.get(), nullptr));
        return;
    }
    RaReachAnswer answer(*tree, network, aggregate);
    answer.filter_by_selection();
    ra_mark_records(answer.records(), next_hop == 1);
    gui->SetReportDbox(ra_reach_report_show(gui->GetReportDbox(), text.get(), answer.records()));
}

XEQ_EXPORT void ra_find_clear_btn_handler(XeqT_Dbox dbox_ptr, int /*message*/, int /*submessage*/,
                                          const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_find_clear_btn_handler(dbox_ptr, message, submessage, control, data)");
    ra_network_clear(Xeq_Model_Current_Get(0));
    // The report describes marks that are gone now.
    if (const auto* gui = static_cast<const RaGui*>(Xeq_Dbox_State_Get(dbox_ptr)))
        Xeq_Dbox_Destroy(gui->GetReportDbox());
}
