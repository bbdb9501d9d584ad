// The analysis window's controller and the exports its pages are bound to
// in their dialog definitions (plugins/nbx/dialogs/ra/).
#include "reach/ra_gui.hpp"

#include <cstdio>
#include <cstring>

#include "reach/ra_bt_tree.hpp"
#include "reach/ra_reach.hpp"
#include "reach/ra_tree_read.hpp"
#include "xml/nbx_xml.hpp"

NBX_POOL_DEFINE(RaGui, 1)

namespace {

// The object that holds the window's preferences as attributes. The path names an object called
// kUtilityName under the top level, so an object created on a miss is found again the next time.
constexpr char kUtilityHname[] = "top.Config_Reachability_Analysis";
constexpr char kUtilityModel[] = "Reachability_Info_Config";
constexpr char kUtilityName[] = "Config_Reachability_Analysis";
// A plug-in's object the user sees in the model (xeqed.h).
constexpr int kUiStatusShown = 1;

// Reads a text control into a preference buffer. A text longer than the
// buffer (longer than any valid text) is not taken (false, buffer
// untouched): cut short, a network would be kept as another network
// ("192.168.100.0/24" as "192.168.100.0/2").
template <size_t N>
bool read_preference_text(VyqT_Control ctl, char (&buffer)[N]) {
    QOV_FRAME("read_preference_text(ctl, buffer)");
    char* whole = Xeq_Ctl_Value_Dyn_Str_Get(ctl);
    // The length must be under N to leave room for the terminator: with N = 20, a 19-character
    // text fits and a 20-character one does not.
    const bool fits = whole != nullptr && std::strlen(whole) < N;
    if (fits) std::memcpy(buffer, whole, std::strlen(whole) + 1);
    // The host's copy is freed whether or not it was taken.
    kpl_mem_free(whole);
    return fits;
}

} // namespace

// No tree and no pages yet. The preference fields stay zero until PopulateRaPreferences reads them
// from the utility object.
RaGui::RaGui()
    : tree(nullptr), utility_object(0), bounds{}, dest_dbox(nullptr), node_dbox(nullptr), conf_dbox(nullptr),
      ospf_dbox(nullptr), report_dbox(nullptr), file_time{}, file_path(nullptr), closing(false),
      export_info(0), aggregates(0), next_hops(0), ip_report(0),
      default_route(0), ip_network{}, ip_address{} {
    QOV_FRAME("RaGui::RaGui()");
}

RaGui::~RaGui() { QOV_FRAME("RaGui::~RaGui()"); }

// The "find network" item is offered only while a tree is loaded, and the OSPF item is never
// listed. The list exists only for the call to Xeq_Ctl_Entries_Set.
void RaGui::SetPopupList(VyqT_Control popup_ctl, const char* item) {
    QOV_FRAME("RaGui::SetPopupList(popup_ctl, item)");
    QovT_Ll_Desc entries;
    kpl_list_init(&entries);
    if (tree != nullptr) kpl_list_insert(&entries, const_cast<char*>(ItemC_PopupDest), KPLC_LISTPOS_TAIL);
    kpl_list_insert(&entries, const_cast<char*>(ItemC_PopupNode), KPLC_LISTPOS_TAIL);
    kpl_list_insert(&entries, const_cast<char*>(ItemC_PopupConf), KPLC_LISTPOS_TAIL);
    Xeq_Ctl_Entries_Set(popup_ctl, &entries);
    Xeq_Ctl_Selected_String_Set(popup_ctl, item);
    kpl_list_free(&entries);
}

// Every page opens at the bounds HideMainDbox saved last, so switching pages keeps the window
// where the user left it. A page that was never loaded is ignored.
void RaGui::ShowAtBounds(XeqT_Dbox dbox) {
    QOV_FRAME("RaGui::ShowAtBounds(dbox)");
    if (dbox == nullptr) return;
    Xeq_Dbox_Bounds_Set(dbox, &bounds);
    Xeq_Dbox_Show(dbox);
}

void RaGui::ShowDestDbox() {
    QOV_FRAME("RaGui::ShowDestDbox()");
    ShowAtBounds(dest_dbox);
}

void RaGui::ShowNodeDbox() {
    QOV_FRAME("RaGui::ShowNodeDbox()");
    ShowAtBounds(node_dbox);
}

void RaGui::ShowConfDbox() {
    QOV_FRAME("RaGui::ShowConfDbox()");
    ShowAtBounds(conf_dbox);
}

void RaGui::ShowOspfDbox() {
    QOV_FRAME("RaGui::ShowOspfDbox()");
    ShowAtBounds(ospf_dbox);
}

void RaGui::ResetMainPopup(XeqT_Dbox dbox, const char* item) {
    QOV_FRAME("RaGui::ResetMainPopup(dbox, item)");
    Xeq_Ctl_Selected_String_Set(Xeq_Dbox_Ctl_Get(dbox, CtlC_PopupDialogSelector), item);
}

void RaGui::HideMainDbox(XeqT_Dbox dbox) {
    QOV_FRAME("RaGui::HideMainDbox(dbox)");
    // The bounds are saved before hiding so that the page shown next takes the same place.
    Xeq_Dbox_Bounds_Get(dbox, &bounds);
    if (!Xeq_Dbox_Hide(dbox)) std::printf("Dbox hide failed\n");
}

// Each page has its own selector. Choosing "Find Node" on the network page leaves that page's
// selector on "Find Node", so the target page's selector is reset to its own item before the page
// is shown.
void RaGui::ShowMainDbox(VyqT_Control popup_ctl) {
    QOV_FRAME("RaGui::ShowMainDbox(popup_ctl)");
    struct Page {
        const char* item;
        XeqT_Dbox RaGui::*dbox;
        void (RaGui::*show)();
    };
    static constexpr Page kPages[] = {
        {ItemC_PopupDest, &RaGui::dest_dbox, &RaGui::ShowDestDbox},
        {ItemC_PopupNode, &RaGui::node_dbox, &RaGui::ShowNodeDbox},
        {ItemC_PopupConf, &RaGui::conf_dbox, &RaGui::ShowConfDbox},
        {ItemC_PopupOspf, &RaGui::ospf_dbox, &RaGui::ShowOspfDbox},
    };
    char selected[SelectedTextSize];
    // With nothing selected or an unknown item, no page is shown; the caller has already hidden
    // the current one.
    if (!Xeq_Ctl_Selected_String_Get(popup_ctl, selected)) return;
    for (const Page& page : kPages) {
        if (std::strcmp(selected, page.item) != 0) continue;
        ResetMainPopup(this->*page.dbox, page.item);
        (this->*page.show)();
        return;
    }
}

void RaGui::SetDestPrefs() {
    QOV_FRAME("RaGui::SetDestPrefs()");
    Xeq_Ctl_Value_Str_Set(Xeq_Dbox_Ctl_Get(dest_dbox, CtlC_NetworkEditIpNetwork), ip_network);
    Xeq_Ctl_Value_Int_Set(Xeq_Dbox_Ctl_Get(dest_dbox, CtlC_NetworkChkAggregate), aggregates);
    Xeq_Ctl_Value_Int_Set(Xeq_Dbox_Ctl_Get(dest_dbox, CtlC_NetworkChkDrawPath), next_hops);
}

void RaGui::SetNodePrefs() {
    QOV_FRAME("RaGui::SetNodePrefs()");
    Xeq_Ctl_Value_Str_Set(Xeq_Dbox_Ctl_Get(node_dbox, CtlC_NodeEditIpAddress), ip_address);
    Xeq_Ctl_Value_Int_Set(Xeq_Dbox_Ctl_Get(node_dbox, CtlC_NodeChkReport), ip_report);
}

// The setting is read fresh from the utility object rather than from export_info. The Enabled and
// Disabled controls always get opposite values.
void RaGui::SetConfPrefs() {
    QOV_FRAME("RaGui::SetConfPrefs()");
    int enabled = 0;
    Xeq_Obj_Attr_Get(utility_object, AttrC_Export, &enabled);
    Xeq_Ctl_Value_Int_Set(Xeq_Dbox_Ctl_Get(conf_dbox, CtlC_ConfChkEnabled), enabled != 0);
    Xeq_Ctl_Value_Int_Set(Xeq_Dbox_Ctl_Get(conf_dbox, CtlC_ConfChkDisabled), enabled == 0);
}

// The OSPF page keeps no preferences.
void RaGui::SetOspfPrefs() { QOV_FRAME("RaGui::SetOspfPrefs()"); }

// A text too long for the field leaves both the field and the attribute at their earlier value,
// while the two check boxes are always stored.
void RaGui::SaveDestPrefs() {
    QOV_FRAME("RaGui::SaveDestPrefs()");
    if (read_preference_text(Xeq_Dbox_Ctl_Get(dest_dbox, CtlC_NetworkEditIpNetwork), ip_network))
        Xeq_Obj_Attr_Set(utility_object, AttrC_IpNetwork, ip_network);
    aggregates = Xeq_Ctl_Value_Int_Get(Xeq_Dbox_Ctl_Get(dest_dbox, CtlC_NetworkChkAggregate));
    next_hops = Xeq_Ctl_Value_Int_Get(Xeq_Dbox_Ctl_Get(dest_dbox, CtlC_NetworkChkDrawPath));
    Xeq_Obj_Attr_Set(utility_object, AttrC_Aggregates, aggregates);
    Xeq_Obj_Attr_Set(utility_object, AttrC_NextHops, next_hops);
}

void RaGui::SaveNodePrefs() {
    QOV_FRAME("RaGui::SaveNodePrefs()");
    if (read_preference_text(Xeq_Dbox_Ctl_Get(node_dbox, CtlC_NodeEditIpAddress), ip_address))
        Xeq_Obj_Attr_Set(utility_object, AttrC_IpAddress, ip_address);
    ip_report = Xeq_Ctl_Value_Int_Get(Xeq_Dbox_Ctl_Get(node_dbox, CtlC_NodeChkReport));
    Xeq_Obj_Attr_Set(utility_object, AttrC_IpReport, ip_report);
}

void RaGui::SaveOspfPrefs() { QOV_FRAME("RaGui::SaveOspfPrefs()"); }

// Keeping the preferences in the model as attributes of one object lets them survive between
// windows. The object is looked up by path, created when it is missing, and then read.
void RaGui::FindUtilityObject() {
    QOV_FRAME("RaGui::FindUtilityObject()");
    XeqT_Model_Handle model = Xeq_Model_Current_Get(0);
    utility_object = Xeq_Obj_From_Hname_Get(model, kUtilityHname);
    if (Xeq_Obj_Invalid(utility_object)) {
        utility_object = Xeq_Obj_Create(XEQC_OBJ_NODE);
        Xeq_Obj_Attr_Set(utility_object, "model", kUtilityModel);
        Xeq_Obj_Attr_Set(utility_object, "name", kUtilityName);
        Xeq_Obj_Install(utility_object, Xeq_Topo_Top_Get(model));
        Xeq_Obj_UI_Status_Set(utility_object, kUiStatusShown);
    }
    PopulateRaPreferences();
}

void RaGui::PopulateRaPreferences() {
    QOV_FRAME("RaGui::PopulateRaPreferences()");
    Xeq_Obj_Attr_Get(utility_object, AttrC_Export, &export_info);
    Xeq_Obj_Attr_Get(utility_object, AttrC_Aggregates, &aggregates);
    Xeq_Obj_Attr_Get(utility_object, AttrC_NextHops, &next_hops);
    Xeq_Obj_Attr_Get(utility_object, AttrC_IpReport, &ip_report);
    Xeq_Obj_Attr_Get(utility_object, AttrC_IpNetwork, ip_network);
    Xeq_Obj_Attr_Get(utility_object, AttrC_IpAddress, ip_address);
    Xeq_Obj_Attr_Get(utility_object, AttrC_IncDefault, &default_route);
}

// Destroying a page sends it a close message, which comes back here through page_default_handler.
// The closing flag stops that nested call from destroying pages again, and the page being closed
// is skipped because it is already going.
void RaGui::CloseDboxes(XeqT_Dbox dbox) {
    QOV_FRAME("RaGui::CloseDboxes(dbox)");
    if (closing) return;
    closing = true;
    // Each page destroyed forgets itself here (ForgetDbox), so the fields
    // are read afresh for every page.
    for (XeqT_Dbox* page : Dboxes())
        if (*page != nullptr && *page != dbox) Xeq_Dbox_Destroy(*page);
    // The report shows what this window displayed; one the user closed
    // before is no dialog any more, and destroying it does nothing.
    Xeq_Dbox_Destroy(report_dbox);
}

// The window keeps its own copy of the tree's path for UpdateTree's stamp check. A null tree
// leaves the earlier path in place.
void RaGui::SetTree(RaBtTree* tree_ptr) {
    QOV_FRAME("RaGui::SetTree(tree_ptr)");
    tree = tree_ptr;
    if (tree != nullptr) file_path = xeq::copy_text(tree->get_file_path());
}

// The window first takes up whatever tree is now kept with the model, then reads the export file
// again only when its stamp differs from that of the last successful read.
void RaGui::UpdateTree() {
    QOV_FRAME("RaGui::UpdateTree()");
    RaBtTree* kept = ra_kept_tree();
    if (kept != tree) SetTree(kept);
    // Taken before the read: a file that changes during it is read again.
    NbxFileStamp stamp;
    // When no stamp can be had (no path or no file), the current tree stays in use.
    if (!NbxFileUtil::stamp_get(file_path.get(), &stamp) || stamp == file_time) return;
    // A read that gave nothing (memory ran out) keeps the tree in use, and
    // the file is read again at the next display.
    RaBtTree* read = ra_parse_xml();
    if (read == nullptr) return;
    // The tree that ra_keep_tree returns becomes the window's tree, rather than the one just read.
    SetTree(ra_keep_tree(read));
    file_time = stamp;
}

// The network page is shown first when a tree is loaded, otherwise the configuration page; the
// others stay hidden since their create step hid them. False means no page loaded at all, and the
// caller then deletes the window.
bool RaGui::ShowFirstDbox() {
    QOV_FRAME("RaGui::ShowFirstDbox()");
    XeqT_Dbox first = tree != nullptr ? dest_dbox : conf_dbox;
    if (first != nullptr) Xeq_Dbox_Show(first);
    for (XeqT_Dbox* page : Dboxes())
        if (*page != nullptr) return true;
    return false;
}

// Clears every field holding dbox and reports whether any page is left. For example, with the
// network and node pages loaded, closing the node page gives false and closing the network page
// after it gives true.
bool RaGui::ForgetDbox(XeqT_Dbox dbox) {
    QOV_FRAME("RaGui::ForgetDbox(dbox)");
    bool left = false;
    for (XeqT_Dbox* page : Dboxes()) {
        if (*page == dbox) *page = nullptr;
        left = left || *page != nullptr;
    }
    return !left;
}

// Blocks until ra_dummy_ok_callback unblocks the prompt. When no prompt could be created, the call
// returns at once.
void ra_prompt_and_wait(const char* title, std::initializer_list<const char*> lines) {
    QOV_FRAME("ra_prompt_and_wait(title, lines)");
    xeq::Textlist text(Qov_Textlist_Create());
    for (const char* line : lines) Qov_Textlist_Append(text.get(), line, -1);
    XeqT_Dbox prompt = Xeq_Prompt_Dbox_Generic_Create(title, text.get(), ra_dummy_ok_callback, 0);
    if (prompt != nullptr) Xeq_Dbox_Block(prompt);
}

namespace {

// What sets one page apart from the others on creation and close.
struct PageKind {
    // record stores the page's handle in the window, selector_item is the item its selector shows,
    // and fill copies the preferences into its controls.
    void (RaGui::*record)(XeqT_Dbox);
    const char* selector_item;
    void (RaGui::*fill)();
    void (RaGui::*save)(); // null: the page saves nothing on close
};

constexpr PageKind kDestPage{&RaGui::SetDestDbox, RaGui::ItemC_PopupDest, &RaGui::SetDestPrefs,
                             &RaGui::SaveDestPrefs};
constexpr PageKind kNodePage{&RaGui::SetNodeDbox, RaGui::ItemC_PopupNode, &RaGui::SetNodePrefs,
                             &RaGui::SaveNodePrefs};
// The configuration page stores its setting only through its Save button
// (ra_conf_save_btn_handler), never on close.
constexpr PageKind kConfPage{&RaGui::SetConfDbox, RaGui::ItemC_PopupConf, &RaGui::SetConfPrefs, nullptr};
// The OSPF page is not offered in the selector; it shows "Find Node".
constexpr PageKind kOspfPage{&RaGui::SetOspfDbox, RaGui::ItemC_PopupNode, &RaGui::SetOspfPrefs,
                             &RaGui::SaveOspfPrefs};

// On create, the page is recorded, filled and hidden; ShowFirstDbox later picks the page shown. On
// close, the page's preferences are saved while its handle is still recorded. CloseDboxes then
// destroys the other pages, whose own close messages save and forget them, so when this page
// forgets itself it is the last one and the window is deleted.
void page_default_handler(const PageKind& kind, XeqT_Dbox dbox, int message) {
    QOV_FRAME("page_default_handler(kind, dbox, message)");
    auto* gui = static_cast<RaGui*>(Xeq_Dbox_State_Get(dbox));
    if (gui == nullptr) return;
    if (message == XEQC_DBOX_MSG_CREATE) {
        (gui->*kind.record)(dbox);
        gui->SetPopupList(Xeq_Dbox_Ctl_Get(dbox, RaGui::CtlC_PopupDialogSelector), kind.selector_item);
        (gui->*kind.fill)();
        Xeq_Dbox_Hide(dbox);
    } else if (message == XEQC_DBOX_MSG_CLOSE) {
        if (kind.save != nullptr) (gui->*kind.save)();
        gui->CloseDboxes(dbox);
        // In the nested close of another page, ForgetDbox returns false because the outer page is
        // still recorded, so only the outermost close deletes the window.
        if (gui->ForgetDbox(dbox)) delete gui;
    }
}

} // namespace

XEQ_EXPORT void ra_load_find_dbox() {
    QOV_FRAME("ra_load_find_dbox()");
    auto* gui = new RaGui;
    if (gui == nullptr) {
        std::printf("Reachability Analysis: out of memory\n");
        return;
    }
    // The preferences and the tree are set before the pages load, because each page's create step
    // fills its controls from them, and the selector offers the network item only when a tree
    // exists.
    gui->FindUtilityObject();
    gui->SetTree(ra_model_tree());
    if (gui->GetTree() == nullptr)
        ra_prompt_and_wait("Feature Alert",
                           {"Reachability Analysis simulation export data not found.  Some",
                            "features will not be available until Reachability Analysis is",
                            "enabled and a simulation is run.  See the documentation for details."});
    // Each page gets the window as its state; the OSPF page is not loaded here.
    Xeq_Dbox_Load("ra/find_network", gui);
    Xeq_Dbox_Load("ra/configure", gui);
    Xeq_Dbox_Load("ra/find_node", gui);
    if (!gui->ShowFirstDbox()) delete gui; // the host has warned about each page
}

XEQ_EXPORT void ra_find_default_handler(XeqT_Dbox dbox_ptr, int message, int /*submessage*/,
                                        const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_find_default_handler(dbox_ptr, message, submessage, control, data)");
    page_default_handler(kDestPage, dbox_ptr, message);
}

XEQ_EXPORT void ra_node_default_handler(XeqT_Dbox dbox_ptr, int message, int /*submessage*/,
                                        const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_node_default_handler(dbox_ptr, message, submessage, control, data)");
    page_default_handler(kNodePage, dbox_ptr, message);
}

XEQ_EXPORT void ra_configure_default_handler(XeqT_Dbox dbox_ptr, int message, int /*submessage*/,
                                             const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_configure_default_handler(dbox_ptr, message, submessage, control, data)");
    page_default_handler(kConfPage, dbox_ptr, message);
}

XEQ_EXPORT void ra_ospf_default_handler(XeqT_Dbox dbox_ptr, int message, int /*submessage*/,
                                        const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_ospf_default_handler(dbox_ptr, message, submessage, control, data)");
    page_default_handler(kOspfPage, dbox_ptr, message);
}

// The current page is hidden, which saves its bounds, and the chosen page is shown in its place.
XEQ_EXPORT void ra_popup_dbox_selector_handler(XeqT_Dbox dbox_ptr, int /*message*/, int /*submessage*/,
                                               const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_popup_dbox_selector_handler(dbox_ptr, message, submessage, control, data)");
    auto* gui = static_cast<RaGui*>(Xeq_Dbox_State_Get(dbox_ptr));
    if (gui == nullptr) return;
    gui->HideMainDbox(dbox_ptr);
    gui->ShowMainDbox(Xeq_Dbox_Ctl_Get(dbox_ptr, RaGui::CtlC_PopupDialogSelector));
}

XEQ_EXPORT void ra_conf_save_btn_handler(XeqT_Dbox dbox_ptr, int /*message*/, int /*submessage*/,
                                         const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_conf_save_btn_handler(dbox_ptr, message, submessage, control, data)");
    const auto* gui = static_cast<const RaGui*>(Xeq_Dbox_State_Get(dbox_ptr));
    if (gui == nullptr) return;
    const int enabled = Xeq_Ctl_Value_Int_Get(Xeq_Dbox_Ctl_Get(dbox_ptr, RaGui::CtlC_ConfChkEnabled));
    // Any nonzero check value is stored as 1.
    Xeq_Obj_Attr_Set(gui->GetUtilityObject(), RaGui::AttrC_Export, enabled != 0 ? 1 : 0);
}

XEQ_EXPORT int ra_dummy_ok_callback(XeqT_Dbox dbox_ptr, int /*event*/) {
    QOV_FRAME("ra_dummy_ok_callback(dbox_ptr, event)");
    // Ends the wait in ra_prompt_and_wait's Xeq_Dbox_Block.
    Xeq_Dbox_Unblock(dbox_ptr);
    return 2;
}
