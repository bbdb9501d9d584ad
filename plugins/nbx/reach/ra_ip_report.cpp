// The IP report dialog "ra/ip_report", its table handlers and the CSV
// export.
#include "reach/ra_ip_report.hpp"

#include <cstdio>
#include <cstring>
#include <utility>

#include "ipspace/gip_entry.hpp"
#include "ipspace/pool.hpp"
#include "reach/ra_csv.hpp"

namespace {

// The dialog is loaded once per report, with the report attached as its state, and every handler
// below reads that state back through report_of.
constexpr char kDialogName[] = "ra/ip_report";
constexpr char kTableName[] = "tbl_ip_report";
// This is the background of rows whose record is a secondary address. It is turned into a color on
// each decoration call.
constexpr char kSecondaryColor[] = "#FFFFCC";
constexpr const char* kHeaders[] = {"Node Name", "Interface", "Address"};
// The count comes from the header array, so it is 3. The display handler's column check and the
// width loop both rely on it matching the three cases of the display switch: 0, 1, and the default
// case for the address.
constexpr int kColumnCount = sizeof kHeaders / sizeof kHeaders[0];
// Xeq_Ctl_Table_Column_Max_Width_Compute: count the header too.
constexpr int kWidthWithHeader = 1;
// Xeq_File_Chooser_Save_Create: choose a file.
constexpr int kChooseFile = 0;

// The report dialog's state: the records it shows, whether it releases
// their list, and what its table and export need between calls.
class RaIpReport {
public:
    // owned_flag decides whether the destructor releases the list. chooser starts null, so the
    // first export has no earlier chooser to show.
    RaIpReport(QovT_Ll_Desc* entries_ptr, bool owned_flag)
        : entries(entries_ptr), owned(owned_flag), chooser(nullptr), address_text{} {
        QOV_FRAME("RaIpReport::RaIpReport(entries_ptr, owned_flag)");
    }
    // A chooser still waiting for a path would otherwise write a list that
    // is gone: it is cancelled with the report.
    ~RaIpReport() {
        QOV_FRAME("RaIpReport::~RaIpReport()");
        Xeq_Dbox_Destroy(chooser);
        // A borrowed list is left untouched, so it stays with its caller after the dialog is gone.
        if (owned) kpl_list_destroy(entries, 0);
    }
    RaIpReport(const RaIpReport&) = delete;
    RaIpReport& operator=(const RaIpReport&) = delete;

    // This is the number of table rows. Both entry and the display handler bound rows by it.
    int size() const { return kpl_list_size(entries); }
    // The record of a table row, or null for a row outside the list.
    const NbxGipEntry* entry(int row) const {
        QOV_FRAME("RaIpReport::entry(row)");
        // This rejects negative rows, such as the header row -1 passed to the decoration handler,
        // as well as rows past the last record.
        if (row < 0 || row >= size()) return nullptr;
        return static_cast<const NbxGipEntry*>(kpl_list_access(entries, row));
    }

    QovT_Ll_Desc* entries;
    bool owned;
    XeqT_Dbox chooser;                            // the export's, while it waits
    // The display handler returns a pointer into this buffer. Each address cell therefore
    // overwrites the text of the previous one.
    char address_text[KPLC_IP_ADDRESS_TEXT_SIZE]; // the last address cell handed out

    NBX_POOLED
};

NBX_POOL_DEFINE(RaIpReport, 4)

RaIpReport* report_of(XeqT_Dbox dbox) { return static_cast<RaIpReport*>(Xeq_Dbox_State_Get(dbox)); }

// The stored address is rendered through its value form into text, which must hold
// KPLC_IP_ADDRESS_TEXT_SIZE characters.
void format_address(const NbxGipEntry& entry, char (&text)[KPLC_IP_ADDRESS_TEXT_SIZE]) {
    kpl_ip_address_value_to_string(kpl_ip_address_value_get(entry.ip_address), text);
}

// Each line holds the node name, the interface and the address. A record with no interface writes
// an empty field, so every line has three fields and two commas.
void write_csv_line(std::FILE* file, const NbxGipEntry& entry) {
    QOV_FRAME("write_csv_line(file, entry)");
    char address[KPLC_IP_ADDRESS_TEXT_SIZE];
    format_address(entry, address);
    ra::csv_field_write(file, Xeq_Obj_Hname_Get(entry.obj_hndl, 0));
    std::fputc(',', file);
    ra::csv_field_write(file, entry.intf_name != nullptr ? entry.intf_name : "");
    std::fputc(',', file);
    ra::csv_field_write(file, address);
    std::fputc('\n', file);
}

// The row count is set before any width is computed. Each column then gets the widest of its
// cells, with the header counted (flag 1).
void size_table(XeqT_Dbox dbox) {
    QOV_FRAME("size_table(dbox)");
    VyqT_Control table = Xeq_Dbox_Ctl_Get(dbox, kTableName);
    Xeq_Ctl_Table_Row_Count_Set(table, report_of(dbox)->size());
    int widths[kColumnCount];
    for (int column = 0; column < kColumnCount; ++column)
        widths[column] = Xeq_Ctl_Table_Column_Max_Width_Compute(table, column, kWidthWithHeader);
    Xeq_Ctl_Table_Column_Widths_Set(table, kColumnCount, widths);
}

} // namespace

// Both failure paths release an owned list. An allocation failure frees it directly, while a
// failed load deletes the report, whose destructor frees it.
void ra_ip_report_open(QovT_Ll_Desc* entries, const char* title, bool owned) {
    QOV_FRAME("ra_ip_report_open(entries, title, owned)");
    auto* report = new RaIpReport(entries, owned);
    if (report == nullptr) {
        std::printf("IP report: out of memory\n");
        if (owned) kpl_list_destroy(entries, 0);
        return;
    }
    // The report becomes the dialog's state, which every handler reads back.
    XeqT_Dbox dbox = Xeq_Dbox_Load(kDialogName, report);
    if (dbox == nullptr) { // the host has said why
        delete report;
        return;
    }
    Xeq_Dbox_Title_Set(dbox, title);
    Xeq_Dbox_Show(dbox);
}

XEQ_EXPORT void ra_load_ip_report_dbox(QovT_Ll_Desc* data_lptr, const char* title) {
    QOV_FRAME("ra_load_ip_report_dbox(data_lptr, title)");
    // The list is passed with owned set to false, so the caller keeps it and must keep it alive
    // while the dialog is open.
    ra_ip_report_open(data_lptr, title, false);
}

XEQ_EXPORT void ra_ip_report_default_handler(XeqT_Dbox dbox_ptr, int message, int /*submessage*/,
                                             const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_ip_report_default_handler(dbox_ptr, message, submessage, control, data)");
    // A dialog without state has nothing to size or release.
    if (report_of(dbox_ptr) == nullptr) return;
    // On close the state is deleted. Its destructor also destroys a waiting chooser and, when the
    // report owns the list, the list.
    if (message == XEQC_DBOX_MSG_CREATE)
        size_table(dbox_ptr);
    else if (message == XEQC_DBOX_MSG_CLOSE)
        delete report_of(dbox_ptr);
}

XEQ_EXPORT const char* ra_ip_report_table_display_handler(XeqT_Dbox dbox_ptr, const char* /*control_name*/,
                                                          int row, int column, void* /*state_ptr*/) {
    QOV_FRAME("ra_ip_report_table_display_handler(dbox_ptr, control_name, row, column, state_ptr)");
    RaIpReport* report = report_of(dbox_ptr);
    // A missing report or an out-of-range row gives an empty cell, while row -1 passes through as
    // the header. For example, with 5 records, rows -1 to 4 have text and row 5 gives "".
    if (report == nullptr || row >= report->size() || row < -1) return "";
    // The column is checked before the header row, so a bad column gives null even for row -1.
    if (column < 0 || column >= kColumnCount) return nullptr;
    if (row == -1) return kHeaders[column];
    // entry is not null here, because the checks above keep row within 0 to size()-1.
    const NbxGipEntry* entry = report->entry(row);
    switch (column) {
    case 0:
        return Xeq_Obj_Hname_Get(entry->obj_hndl, 0);
    case 1:
        return entry->intf_name != nullptr ? entry->intf_name : "";
    default:
        // Column 2 reformats the address into the shared buffer on each call.
        format_address(*entry, report->address_text);
        return report->address_text;
    }
}

XEQ_EXPORT void ra_ip_report_table_decoration_handler(XeqT_Dbox dbox_ptr, const char* /*control_name*/,
                                                      int row, int /*column*/,
                                                      XeqT_Table_Decoration* decoration) {
    QOV_FRAME("ra_ip_report_table_decoration_handler(dbox_ptr, control_name, row, column, decoration)");
    const XeqT_Color color = Xeq_Gui_Color_From_String(kSecondaryColor);
    const RaIpReport* report = report_of(dbox_ptr);
    const NbxGipEntry* entry = report == nullptr ? nullptr : report->entry(row);
    // Rows with no record, such as the header or rows past the end, keep the default decoration,
    // and so do primary addresses. Only the background flag is added, so any flags already set are
    // left as they are.
    if (entry == nullptr || !entry->secondary || decoration == nullptr) return;
    decoration->background = color;
    decoration->flags |= XEQC_TABLE_DECORATION_BACKGROUND;
}

XEQ_EXPORT void ra_ip_report_export_btn_handler(XeqT_Dbox dbox_ptr, int /*message*/, int /*submessage*/,
                                                const char* /*control*/, void* /*data*/) {
    QOV_FRAME("ra_ip_report_export_btn_handler(dbox_ptr, message, submessage, control, data)");
    RaIpReport* report = report_of(dbox_ptr);
    // An existing chooser that can still be shown is reused. A new one is made only when showing
    // fails, either because none exists yet or because the old one has gone.
    if (report == nullptr || Xeq_Dbox_Show(report->chooser)) return; // one chooser at a time
    QovT_Ll_Desc file_types;
    kpl_list_init(&file_types);
    // The filter list is needed only for the create call, so it is freed right after. Its one
    // entry is a string literal, hence the const_cast and no per-entry release.
    kpl_list_insert(&file_types, const_cast<char*>("(*.csv)"), KPLC_LISTPOS_TAIL);
    report->chooser = Xeq_File_Chooser_Save_Create("Export IP Report", kChooseFile, ".", &file_types,
                                                   ra_ip_report_export_open_handler,
                                                   ra_ip_report_export_close_handler, report->entries);
    kpl_list_free(&file_types);
}

XEQ_EXPORT int ra_ip_report_export_open_handler(void* client_state_ptr, const char* path,
                                                const char* /*file_type*/) {
    QOV_FRAME("ra_ip_report_export_open_handler(client_state_ptr, path, file_type)");
    // ra_ip_report_export_data returns 0 on success, which becomes the chooser's 1. A failure
    // warns the user and gives 0.
    if (ra_ip_report_export_data(static_cast<const QovT_Ll_Desc*>(client_state_ptr), path) == 0) return 1;
    Xeq_Msg_Warning(0, "The IP report could not be written to", path != nullptr ? path : "");
    return 0;
}

// Nothing is released here, because the client state is the report's list and its lifetime follows
// the report.
XEQ_EXPORT void ra_ip_report_export_close_handler(void* /*client_state_ptr*/, int /*cancel_flag*/) {
    QOV_FRAME("ra_ip_report_export_close_handler(client_state_ptr, cancel_flag)");
}

XEQ_EXPORT int ra_ip_report_export_data(const QovT_Ll_Desc* data_lptr, const char* path) {
    QOV_FRAME("ra_ip_report_export_data(data_lptr, path)");
    // A null path fails with 1, the same code as a file that cannot be opened.
    if (path == nullptr) return 1;
    // The stream is held in ra::File and passed by move to ra::csv_file_close, whose result is
    // returned as the write status.
    ra::File file(std::fopen(path, "w"));
    if (file == nullptr) return 1;
    const int count = kpl_list_size(data_lptr);
    // One line is written per record, in list order. An empty list leaves an empty, truncated
    // file.
    for (int i = 0; i < count; ++i)
        write_csv_line(file.get(), *static_cast<const NbxGipEntry*>(kpl_list_access(data_lptr, i)));
    return ra::csv_file_close(std::move(file));
}
