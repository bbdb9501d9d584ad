// tovra: route files for the external AS nodes of a model, written from a
// directory of router BGP table listings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bounded_text.hpp"
#include "hespr.h"
#include "import.hpp"
#include "kpllib.h"
#include "qovlib.h"
#include "vyqlib.h"
#include "xeq_owners.hpp"
#include "xeq_plugin.h"

XEQ_IMPORT_RELEASE_MARKER(This_File_Was_Compiled_With_XEQ_Release_90A);
XEQ_IMPORT_RELEASE_MARKER(This_File_Was_Compiled_With_VALDRIC_Release_90A);

// Declared ahead of its definition at the end because propose_model_directory passes it to the
// prompt as the callback that receives the user's answer.
XEQ_EXPORT int bgp_generic_dbox_select_status_get(XeqT_Dbox dbox, int status);

namespace {

using tools::copy_text;
using tovra::kDirectorySize;
using tovra::kFileNameSize;
using tovra::kRouterIdSize;

// One record per route file this run created. The router ID and the AS (from the first AS of the
// file's first route) are what take_record matches, and file_name becomes a neighbour row's Route
// File. Records are allocated with kpl_mem_alloc and kept in ImportRecord::route_files.
struct RouteFileRecord {
    char router_id[kRouterIdSize];
    int as_number;
    char file_name[kFileNameSize];
};

// The dialog's state, from the menu item until the dialog closes.
struct ImportRecord {
    // bgp_route_file_assign checks only route_files for a failed creation before going on.
    ImportRecord()
        : route_files(kpl_list_create()), external_as_nodes(Xeq_Obj_List_Create()),
          routers(Xeq_Obj_List_Create()) {}
    ~ImportRecord() {
        kpl_list_destroy(route_files, 1);
        Xeq_Obj_List_Destroy(external_as_nodes);
        Xeq_Obj_List_Destroy(routers);
    }
    // Not copyable, because the destructor destroys the three lists and a copy would destroy them
    // a second time.
    ImportRecord(const ImportRecord&) = delete;
    ImportRecord& operator=(const ImportRecord&) = delete;

    // Filled by the directory chooser, and again from the edit controls when OK is pressed. Each
    // holds at most kDirectorySize - 1 characters.
    char source[kDirectorySize] = "";
    char target[kDirectorySize] = "";
    QovT_Ll_Desc* route_files;
    // Set by bgp_selected_directory_update_handler just before it opens the chooser.
    // directory_chosen reads it to pick the field and edit control that receive the chosen path.
    int chooser_target = -1; // 0 source, 1 target
    // Set by settle_target. When it is still false after an import that produced route files,
    // run_import offers to add the target to "mod_dirs".
    bool target_in_model_directories = false;
    // Each node that has "IP Routing Parameters" and a nonzero "External AS Node" value. The same
    // node is also in routers.
    XeqT_Obj_List external_as_nodes;
    // Each node that has "IP Routing Parameters"; assign_neighbor searches these for the peer of
    // an external neighbour.
    XeqT_Obj_List routers;
};

// The target directory between the "mod_dirs" prompt and its answer.
std::unique_ptr<std::string> pending_directory;

// The state pointer handed to Xeq_Dbox_Load. Every handler below returns without acting when it is
// null.
ImportRecord* record_of(XeqT_Dbox dbox) { return static_cast<ImportRecord*>(Xeq_Dbox_State_Get(dbox)); }

// An attribute path with one row number filled in.
struct RowPath {
    // The format must hold exactly one %d. For example, ("BGP Parameters [0].Neighbor Information
    // [%d].IP Address", 3) gives "...Information [3].IP Address". Text past 255 characters is cut.
    RowPath(const char* format, int row) { std::snprintf(text, sizeof text, format, row); }
    operator const char*() const { return text; }
    char text[256];
};

// ---- finding routers -------------------------------------------------------------
void collect_routers(ImportRecord& record) {
    const XeqT_Model_Handle model = Xeq_Model_Current_Get(0);
    const int nodes = Xeq_Topo_Object_Count_Get(model, XEQC_OBJ_NODE);
    // The progress bar appears only above 20 nodes. It advances by 10 after every tenth node, so
    // for 25 nodes it reaches 20 of 25 before it ends.
    const bool bar = nodes > 20;
    if (bar)
        Xeq_Progress_Bar_Start("Checking for existence of routers and external AS nodes in this network...",
                               nodes);
    for (int i = 0; i < nodes; ++i) {
        const XeqT_Obj_Handle node = Xeq_Topo_Object_Get(model, XEQC_OBJ_NODE, i);
        if (Xeq_Obj_Attr_Exists(node, "IP Routing Parameters") == 1) {
            Xeq_Obj_List_Insert(record.routers, node, -1);
            int external = 0;
            // Only a node with routing parameters is checked for the flag, so an unreadable or
            // missing flag leaves the node out of external_as_nodes.
            if (Xeq_Obj_Attr_Get(node, "External AS Node", &external) == 1 && external != 0)
                Xeq_Obj_List_Insert(record.external_as_nodes, node, -1);
        }
        if (bar && (i + 1) % 10 == 0) Xeq_Progress_Bar_Advance(10);
    }
    if (bar) Xeq_Progress_Bar_End();
}

// ---- model directories ---------------------------------------------------------
xeq::OwnedList model_directories() {
    xeq::OwnedList directories(kpl_list_create());
    // A null result means "mod_dirs" could not be read, which callers keep apart from an empty
    // list.
    if (!kpl_env_attr_value_get(1, "mod_dirs", directories.get())) return nullptr;
    return directories;
}

bool is_model_directory(const QovT_Ll_Desc* directories, const char* directory) {
    for (int i = 0; i < kpl_list_size(directories); ++i)
        if (std::strcmp(static_cast<const char*>(kpl_list_access(directories, i)), directory) == 0)
            return true;
    return false;
}

// An existing target counts as a model directory only when "mod_dirs" holds
// it as typed; any other target becomes the first model directory.
void settle_target(ImportRecord& record) {
    const xeq::OwnedList directories = model_directories();
    // When the typed target is not an existing directory, it is replaced by the first "mod_dirs"
    // entry. If there is no entry, or the entry does not fit the field, the target stays as typed
    // and the flag stays false.
    if (kpl_path_name_is_dir(record.target)) {
        record.target_in_model_directories =
            directories && is_model_directory(directories.get(), record.target);
    } else if (directories && kpl_list_size(directories.get()) > 0 &&
               copy_text(record.target, static_cast<const char*>(kpl_list_access(directories.get(), 0)))) {
        record.target_in_model_directories = true;
    }
}

void propose_model_directory(const char* target) {
    // The answer arrives later in bgp_generic_dbox_select_status_get, so the target is kept here.
    // A second proposal made before that answer replaces the first.
    pending_directory = std::make_unique<std::string>(target);
    const xeq::Textlist lines(Qov_Textlist_Create());
    // "The directory " is 14 characters; with a target of up to 1023 characters and the
    // terminator, the line fits in kDirectorySize + 16.
    char first[kDirectorySize + 16];
    std::snprintf(first, sizeof first, "The directory %s", target);
    const char* const text[] = {
        first,
        "in which the BGP route files are saved is not a member of model directories.",
        "This directoy should be included in the mod_dirs environment preference for",
        "simulation to be able to read these route files.\n",
        "\n",
        "Click \"OK\" to add this directory to mod_dirs."};
    for (const char* line : text) Qov_Textlist_Append(lines.get(), line, -1);
    Xeq_Prompt_Dbox_Generic_Create("Warning...!", lines.get(), bgp_generic_dbox_select_status_get, 1);
}

// ---- assignment --------------------------------------------------------------------
// Takes the first record of that router and AS out of the list; null when none.
RouteFileRecord* take_record(QovT_Ll_Desc* records, const char* router_id, int as_number) {
    for (int i = 0; i < kpl_list_size(records); ++i) {
        // Records are removed as they are taken, so each route file goes to at most one neighbour
        // row. A second row matching the same router and AS gets the next such record, if there is
        // one.
        const auto* record = static_cast<const RouteFileRecord*>(kpl_list_access(records, i));
        if (record->as_number == as_number && std::strcmp(record->router_id, router_id) == 0)
            return static_cast<RouteFileRecord*>(kpl_list_remove(records, i));
    }
    return nullptr;
}

// Gives neighbour row k of external AS node E the route file that its peer
// router R (the router of that remote AS holding the neighbour's address)
// listed for E's AS. Returns the count assigned.
int assign_neighbor(ImportRecord& record, XeqT_Obj_Handle external, int k) {
    char address[XEQC_ATTR_TEXT_SIZE];
    int remote_as = 0;
    // A row whose address or remote AS cannot be read is skipped and counts as 0.
    if (!Xeq_Obj_Attr_Get(external, RowPath("BGP Parameters [0].Neighbor Information [%d].IP Address", k),
                          address) ||
        !Xeq_Obj_Attr_Get(external, RowPath("BGP Parameters [0].Neighbor Information [%d].Remote AS", k),
                          &remote_as))
        return 0;
    int assigned = 0;
    for (int r = 0; r < Xeq_Obj_List_Size(record.routers); ++r) {
        const XeqT_Obj_Handle router = Xeq_Obj_List_Object_Get(record.routers, r);
        int as_number = 0, interfaces = 0;
        if (!Xeq_Obj_Attr_Get(router, "IP Routing Parameters [0].Autonomous System Number", &as_number) ||
            as_number != remote_as ||
            !Xeq_Obj_Attr_Get(router, "IP Routing Parameters [0].Interface Information.count", &interfaces))
            continue;
        for (int m = 0; m < interfaces; ++m) {
            char interface_address[XEQC_ATTR_TEXT_SIZE];
            char router_id[XEQC_ATTR_TEXT_SIZE];
            int external_as = 0;
            if (!Xeq_Obj_Attr_Get(router,
                                  RowPath("IP Routing Parameters [0].Interface Information [%d].Address", m),
                                  interface_address) ||
                std::strcmp(interface_address, address) != 0 ||
                !Xeq_Obj_Attr_Get(router, "IP Routing Parameters [0].Router ID", router_id) ||
                !Xeq_Obj_Attr_Get(external, "IP Routing Parameters [0].Autonomous System Number",
                                  &external_as))
                continue;
            // The match uses E's own AS, because a listing's records are keyed by the first AS of
            // their routes, and routes learned from E start with E's AS.
            const xeq::HostBlock<RouteFileRecord> file(
                take_record(record.route_files, router_id, external_as));
            if (!file) continue;
            Xeq_Obj_Attr_Set(external, RowPath("BGP Parameters [0].Neighbor Information [%d].Route File", k),
                             static_cast<const char*>(file->file_name));
            ++assigned;
        }
    }
    return assigned;
}

void assign_route_files(ImportRecord& record) {
    const int nodes = Xeq_Obj_List_Size(record.external_as_nodes);
    // Whether the bar shows depends on the router count, not the external node count. It advances
    // once per external node.
    const bool bar = Xeq_Obj_List_Size(record.routers) > 10;
    if (bar) Xeq_Progress_Bar_Start("Populating external AS nodes with route file names...", nodes);
    int assigned = 0;
    for (int e = 0; e < nodes; ++e) {
        const XeqT_Obj_Handle external = Xeq_Obj_List_Object_Get(record.external_as_nodes, e);
        int neighbors = 0;
        // The result is not checked: when the count cannot be read, neighbors stays 0 and the node
        // is passed over.
        Xeq_Obj_Attr_Get(external, "BGP Parameters [0].Neighbor Information.count", &neighbors);
        for (int k = 0; k < neighbors; ++k) assigned += assign_neighbor(record, external, k);
        if (bar) Xeq_Progress_Bar_Advance(1);
    }
    if (bar) Xeq_Progress_Bar_End();
    // The longest message is 24 + 11 + 22 characters, so 64 bytes hold it for any int.
    char message[64];
    std::snprintf(message, sizeof message, "Route files assigned to %d external AS neighbors", assigned);
    Xeq_Msg_Info(0, assigned > 0 ? message
                                 : "Route file assignments not performed on any of the external AS nodes");
}

// ---- the import -----------------------------------------------------------------------
// False when memory ran out: the route file was written but cannot be
// assigned.
bool add_record(ImportRecord& record, const char* router_id, const char* first_as, const char* name) {
    xeq::HostBlock<RouteFileRecord> file(
        static_cast<RouteFileRecord*>(kpl_mem_alloc(sizeof(RouteFileRecord))));
    if (!file) return false;
    // The parser's router IDs and the route file names fit their fields.
    if (!copy_text(file->router_id, router_id) || !copy_text(file->file_name, name)) return true;
    // The first AS is kept as a number for take_record's comparison. A text that is not a number
    // gives 0, which matches no real AS.
    file->as_number = std::atoi(first_as);
    if (!kpl_list_insert(record.route_files, file.get(), -1)) return false;
    // The list holds the record from here on, so file must stop holding it. On a failed insert,
    // file keeps it.
    file.release();
    return true;
}

void warn_out_of_memory(const char* what) {
    Xeq_Msg_Warning(0, "Not enough memory to import the BGP route files:", what, nullptr);
}

void warn_lost_routes(long lost, const char* target) {
    char count[96];
    // The fixed text plus any long value fits in 96 bytes.
    std::snprintf(count, sizeof count, "%ld route(s) could not be written; they are in no route file.", lost);
    Xeq_Msg_Warning(0, "Some BGP routes could not be written to the route files in", target, count);
}

void run_import(ImportRecord& record) {
    // Counts the route files whose record could not be kept. Those files exist on disk, but no
    // neighbour can be given them.
    int unrecorded = 0;
    const tovra::ImportResult result = tovra::import_listings(
        record.source, record.target, [&](const char* router_id, const char* first_as, const char* name) {
            if (!add_record(record, router_id, first_as, name)) ++unrecorded;
        });
    // When the source directory cannot be listed, no file was written and nothing else is
    // reported.
    if (!result.listed) {
        Xeq_Msg_Warning(0, "The directory of BGP route listings could not be read:", record.source, nullptr);
        return;
    }
    if (result.lost > 0) warn_lost_routes(result.lost, record.target);
    if (unrecorded > 0) warn_out_of_memory("some route files were written but are assigned to no node.");
    // Empty both when no listing produced a route file and when every record failed to be kept.
    if (kpl_list_size(record.route_files) == 0) {
        Xeq_Msg_Confirm(0, "Warning...",
                        "The specified source directory did not contain any files with valid ",
                        "BGP routing table output information. No Route file assignments were",
                        "made to the external AS nodes.");
        return;
    }
    assign_route_files(record);
    // The prompt is offered only after the assignments. Its answer comes later, through
    // bgp_generic_dbox_select_status_get.
    if (!record.target_in_model_directories) propose_model_directory(record.target);
}

// ---- the directory chooser -----------------------------------------------------------
int directory_chosen(void* state, const char* path) {
    // The state passed to Xeq_File_Chooser_Open_Create is the dialog itself.
    const auto dbox = static_cast<XeqT_Dbox>(state);
    ImportRecord* record = record_of(dbox);
    if (!record) return 0;
    const bool source = record->chooser_target == 0;
    // A path that does not fit leaves both the field and the edit control unchanged, and the
    // chooser gets 0.
    if (!copy_text(source ? record->source : record->target, path)) {
        Xeq_Msg_Warning(0, "The directory path is too long:", path, nullptr);
        return 0;
    }
    Xeq_Ctl_Value_Str_Set(Xeq_Dbox_Ctl_Get(dbox, source ? "src_edit" : "tar_edit"), path);
    return 1;
}

void directory_not_chosen(void*) {}

} // namespace

XEQ_EXPORT void bgp_route_file_assign() {
    // Held by unique_ptr so that every early return deletes the record. Only a successful
    // Xeq_Dbox_Load takes it over.
    auto record = std::make_unique<ImportRecord>();
    if (!record->route_files) {
        warn_out_of_memory("the import did not start.");
        return;
    }
    collect_routers(*record);
    if (Xeq_Obj_List_Size(record->external_as_nodes) == 0) {
        Xeq_Msg_Confirm(0, "Warning...No external AS nodes present in this network",
                        "Route files can only be associated with external AS nodes.",
                        "External AS nodes represent eBGP peering to routers that are not part of the",
                        "imported config set. XRT provides an option to create these nodes during import.");
        return;
    }
    // The dialog owns the record from here; its close releases it.
    if (Xeq_Dbox_Load("bgp/bgp_route_file_import", record.get())) record.release();
}

XEQ_EXPORT void bgp_route_file_default_handler(XeqT_Dbox dbox, int message, int, const char*, void*) {
    // The record's lists are destroyed with it, including any route file records never assigned.
    if (message == XEQC_DBOX_MSG_CLOSE) delete record_of(dbox);
}

XEQ_EXPORT void bgp_selected_directory_update_handler(XeqT_Dbox dbox, int, int, const char* control, void*) {
    ImportRecord* record = record_of(dbox);
    if (!record) return;
    // Any control other than "src_btn", including a null one, makes the chooser pick the target.
    const bool source = control && std::strcmp(control, "src_btn") == 0;
    record->chooser_target = source ? 0 : 1;
    Xeq_File_Chooser_Open_Create(source ? "Choose directory to read config files from"
                                        : "Choose directory to write config files to",
                                 1, nullptr, nullptr, directory_chosen, directory_not_chosen, dbox);
}

XEQ_EXPORT void bgp_route_file_ok_handler(XeqT_Dbox dbox, int, int, const char*, void*) {
    ImportRecord* record = record_of(dbox);
    if (!record) return;
    Xeq_Ctl_Value_Str_Get(Xeq_Dbox_Ctl_Get(dbox, "src_edit"), record->source);
    // Only the source is checked. The target is left to settle_target, which may swap it for a
    // model directory.
    if (!kpl_path_name_is_dir(record->source)) {
        Xeq_Msg_Warning(0, "Please specify a valid directory to read in the", "BGP route config file.",
                        nullptr);
        return;
    }
    Xeq_Ctl_Value_Str_Get(Xeq_Dbox_Ctl_Get(dbox, "tar_edit"), record->target);
    settle_target(*record);
    run_import(*record);
    Xeq_Dbox_Destroy(dbox);
}

XEQ_EXPORT void bgp_route_file_cancel_handler(XeqT_Dbox dbox, int, int, const char*, void*) {
    Xeq_Dbox_Destroy(dbox);
}

XEQ_EXPORT int bgp_generic_dbox_select_status_get(XeqT_Dbox, int status) {
    // Moved out first so the pending directory is cleared on every answer, including a refusal.
    const std::unique_ptr<std::string> directory = std::move(pending_directory);
    if (status == 0 && directory) {
        xeq::OwnedListValue directories;
        if (kpl_env_attr_value_get(1, "mod_dirs", directories.get())) {
            // When the list already has entries, the target goes second so the first model
            // directory keeps its place. An empty list takes it first.
            const int at = kpl_list_size(directories.get()) > 0 ? 1 : 0;
            if (kpl_list_insert(directories.get(), const_cast<char*>(directory->c_str()), at)) {
                kpl_env_attr_value_set("mod_dirs", directories.get());
                kpl_list_remove(directories.get(), at); // the pending copy is not the list's
            }
        }
    }
    return 1;
}
