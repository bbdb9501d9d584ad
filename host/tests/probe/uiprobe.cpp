// A plug-in that exercises the host's user interface the way real
// plug-ins do, reporting what its handlers receive as info messages, so
// that they appear in the session's output in the order they happen.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include "vyqlib.h"
#include "xeq_plugin.h"

XEQ_IMPORT_RELEASE_MARKER(This_File_Was_Compiled_With_XEQ_Release_90A);

namespace {

// Its value, 42, is what each handler prints as "state", which shows that the pointer given at
// load is the one handed back.
int g_state = 42; // the dialog state the probe hands the host

// Formats into a 256-byte buffer; vsnprintf cuts longer text at 255 bytes, possibly inside a
// multi-byte character, and always terminates it. The format attribute lets the compiler check the
// arguments against the format.
__attribute__((format(printf, 1, 2))) void report(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Xeq_Msg_Info(0, text);
}

// Builds a kpl list of the given strings, appended at the tail in order. The callers here destroy
// it with 0 as the second argument, while probe_widen, which allocates its item with
// kpl_mem_alloc, passes 1.
QovT_Ll_Desc* texts(std::initializer_list<const char*> items) {
    QovT_Ll_Desc* list = kpl_list_create();
    for (const char* item : items) kpl_list_insert(list, const_cast<char*>(item), KPLC_LISTPOS_TAIL);
    return list;
}

// Two rows of name and address, served by probe_table_display for the "tbl_cells" table.
const char* const kCells[2][2] = {{"alpha", "10.0.0.1"}, {"beta", "10.0.0.2"}};

// Reports the prompt's status and unblocks the prompt, which lets the Xeq_Dbox_Block call in
// probe_press return.
int prompt_answered(XeqT_Dbox prompt, int status) {
    report("probe: prompt answered %d", status);
    Xeq_Dbox_Unblock(prompt);
    return 2;
}

// Reads state as an int, so it must be given &g_state, as the btn_save branch does.
int save_chosen(void* state, const char* path, const char* type) {
    report("probe: save to %s as %s, state %d", path, type, *static_cast<int*>(state));
    return 1;
}
void save_closed(void*, int cancel) { report("probe: save chooser closed %d", cancel); }
// The dialog handle is passed in as state but is not used here.
int dir_chosen(void*, const char* path) {
    report("probe: directory %s", path);
    return 1;
}
void dir_cancelled(void*) { report("probe: directory chooser cancelled"); }
// The text may be null and is then reported as "(none)"; state must point to an int.
void menu_picked(void* state, int item, const char* text) {
    report("probe: menu item %d %s, state %d", item, text ? text : "(none)", *static_cast<int*>(state));
}

} // namespace

// The pointer passed here is what Xeq_Dbox_State_Get returns later in probe_press.
XEQ_EXPORT void probe_open() { Xeq_Dbox_Load("probe/main", &g_state); }

// A report of routes, as a plug-in's report table with a metric column has
// them: the metric a number as text, or "-" for none.
const char* const kMetrics[2][3] = {{"r1", "20", "ospf"}, {"r2", "-", "static"}};

XEQ_EXPORT void probe_metrics_open() { Xeq_Dbox_Load("probe/metrics", &g_state); }

// Sets two rows only on the create message, which matches the two rows of kMetrics.
XEQ_EXPORT void probe_metrics_handler(XeqT_Dbox dbox, int message, int, const char*, void*) {
    if (message == XEQC_DBOX_MSG_CREATE)
        Xeq_Ctl_Table_Row_Count_Set(Xeq_Dbox_Ctl_Get(dbox, "tbl_metrics"), 2);
}

// Row -1 asks for the header, and a column outside 0..2 gives null. A row past the data gives an
// empty cell: row 5, column 1 returns "".
XEQ_EXPORT const char* probe_metrics_display(XeqT_Dbox, const char*, int row, int column, void*) {
    static const char* const kHeader[3] = {"Router", "Metric", "Protocol"};
    if (column < 0 || column > 2) return nullptr;
    if (row == -1) return kHeader[column];
    return row >= 0 && row < 2 ? kMetrics[row][column] : "";
}
XEQ_EXPORT void probe_open_broken() { Xeq_Dbox_Load("probe/broken", &g_state); }

// Adds "/" to the model directories, as the route-file import's prompt adds
// the folder typed.
XEQ_EXPORT void probe_widen() {
    // Reads the current mod_dirs into a list and appends a "/" allocated in 2 bytes, the slash and
    // its terminator. It then writes the list back and destroys it with 1, which also releases the
    // allocated item.
    QovT_Ll_Desc* dirs = kpl_list_create();
    kpl_env_attr_value_get(1, "mod_dirs", dirs);
    char* root = static_cast<char*>(kpl_mem_alloc(2));
    std::strcpy(root, "/");
    kpl_list_insert(dirs, root, KPLC_LISTPOS_TAIL);
    kpl_env_attr_value_set("mod_dirs", dirs);
    kpl_list_destroy(dirs, 1);
    report("probe: mod_dirs widened");
}

// A handler that fails as a C++ plug-in can: by throwing.
XEQ_EXPORT void probe_fail() { throw std::runtime_error("the probe failed on purpose"); }

// Reports every message it receives. On create, the row count is set before the column widths are
// computed, and the popup gets its entries before "second" is selected among them.
XEQ_EXPORT void probe_default_handler(XeqT_Dbox dbox, int message, int, const char*, void*) {
    report("probe: default handler message %d", message);
    if (message == XEQC_DBOX_MSG_CREATE) {
        VyqT_Control table = Xeq_Dbox_Ctl_Get(dbox, "tbl_cells");
        Xeq_Ctl_Table_Row_Count_Set(table, 2);
        int widths[2] = {Xeq_Ctl_Table_Column_Max_Width_Compute(table, 0, 1),
                         Xeq_Ctl_Table_Column_Max_Width_Compute(table, 1, 1)};
        Xeq_Ctl_Table_Column_Widths_Set(table, 2, widths);
        QovT_Ll_Desc* entries = texts({"first", "second"});
        Xeq_Ctl_Entries_Set(Xeq_Dbox_Ctl_Get(dbox, "pop_choice"), entries);
        // The entries list has been handed to the control by now and is destroyed here with 0 as
        // the second argument.
        kpl_list_destroy(entries, 0);
        Xeq_Ctl_Selected_String_Set(Xeq_Dbox_Ctl_Get(dbox, "pop_choice"), "second");
    }
}

XEQ_EXPORT const char* probe_table_display(XeqT_Dbox, const char*, int row, int column, void*) {
    static const char* const kHeader[2] = {"Name", "Address"};
    if (column < 0 || column > 1) return nullptr;
    if (row == -1) return kHeader[column];
    return row >= 0 && row < 2 ? kCells[row][column] : "";
}

// Only row 1, "beta", gets a background colour, with its flag bit set beside it; every other row
// leaves d as it came.
XEQ_EXPORT void probe_table_decoration(XeqT_Dbox, const char*, int row, int, XeqT_Table_Decoration* d) {
    if (row == 1) {
        d->background = Xeq_Gui_Color_From_String("#FFFFCC");
        d->flags |= XEQC_TABLE_DECORATION_BACKGROUND;
    }
}

// Dispatches on the control's name. The state reported comes from the dialog, which is &g_state as
// loaded by probe_open.
XEQ_EXPORT void probe_press(XeqT_Dbox dbox, int message, int, const char* control, void*) {
    report("probe: %s message %d, state %d", control, message, *static_cast<int*>(Xeq_Dbox_State_Get(dbox)));
    if (std::strcmp(control, "btn_ask") == 0) {
        QovT_Textlist* lines = Qov_Textlist_Create();
        Qov_Textlist_Append(lines, "Really?", -1);
        // The text list is destroyed right after the prompt is created. The block waits until
        // prompt_answered unblocks the prompt, and its result is then reported.
        XeqT_Dbox prompt = Xeq_Prompt_Dbox_Generic_Create("Question", lines, prompt_answered, 1);
        Qov_Textlist_Destroy(lines);
        const int unblocked = Xeq_Dbox_Block(prompt);
        report("probe: block returned %d", unblocked);
    } else if (std::strcmp(control, "btn_save") == 0) {
        QovT_Ll_Desc* types = texts({"(*.csv)"});
        // The file-type list is destroyed after the chooser is made. save_chosen and save_closed
        // receive &g_state.
        Xeq_File_Chooser_Save_Create("Export", 0, ".", types, save_chosen, save_closed, &g_state);
        kpl_list_destroy(types, 0);
    } else if (std::strcmp(control, "btn_dir") == 0) {
        Xeq_File_Chooser_Open_Create("Pick a directory", 1, nullptr, nullptr, dir_chosen, dir_cancelled,
                                     dbox);
    } else if (std::strcmp(control, "btn_menu") == 0) {
        QovT_Ll_Desc* items = texts({"One", "Two"});
        Xeq_Nt_Popup_Menu_Open(items, menu_picked, &g_state);
        kpl_list_destroy(items, 0);
    } else if (std::strcmp(control, "btn_close") == 0) {
        Xeq_Dbox_Destroy(dbox);
    } else if (std::strcmp(control, "btn_read") == 0) {
        // Value_Str_Get fills an 8-byte buffer, while the dynamic copy holds the whole text; that
        // copy is released with kpl_mem_free after the report.
        char text[8];
        Xeq_Ctl_Value_Str_Get(Xeq_Dbox_Ctl_Get(dbox, "edt_text"), text);
        char* whole = Xeq_Ctl_Value_Dyn_Str_Get(Xeq_Dbox_Ctl_Get(dbox, "edt_text"));
        report("probe: text '%s' (whole '%s'), toggle %d, popup %d", text, whole,
               Xeq_Ctl_Value_Int_Get(Xeq_Dbox_Ctl_Get(dbox, "chk_flag")),
               Xeq_Ctl_Value_Int_Get(Xeq_Dbox_Ctl_Get(dbox, "pop_choice")));
        kpl_mem_free(whole);
    }
}

XEQ_EXPORT void probe_changed(XeqT_Dbox, int message, int submessage, const char* control, void*) {
    report("probe: %s changed, message %d, submessage %d", control, message, submessage);
}

// Reports every click. Only click type 1 opens a one-item menu and returns 1; every other type
// returns 0.
XEQ_EXPORT int probe_click(XeqT_Obj_Handle obj, int click_type) {
    report("probe: clicked %s, type %d", Xeq_Obj_Hname_Get(obj, 0), click_type);
    if (click_type != 1) return 0;
    QovT_Ll_Desc* items = texts({"Inspect"});
    Xeq_Nt_Popup_Menu_Open(items, menu_picked, &g_state);
    kpl_list_destroy(items, 0);
    return 1;
}
