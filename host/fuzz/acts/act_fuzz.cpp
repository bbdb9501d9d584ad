// libFuzzer target: the browser page's act bodies (xeqhost serve's POST
// /api/act) carried out on a session over a small model, no plug-in, in a
// folder of its own. Before each body the windows a plug-in would open
// are opened afresh: a dialog with a control of each kind, a prompt, a
// save chooser and a popup menu; "@DIALOG@", "@PROMPT@" and "@CHOOSER@"
// in the body stand for the windows' ids, which the page learns from its
// state. Every body is answered: a JSON object whose "error" is
// empty exactly when the act was done, with the status that says so; a
// failure of the host (status 500) is a fault. Run with run_fuzz.sh
// beside this file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "kpllib.h"
#include "qovlib.h"
#include "scratch_folder.hpp"
#include "web_server.hpp"
#include "xeq_host.h"
#include "xeq_ui.hpp"
#include "xeqed_gui.h"

namespace {

namespace fs = std::filesystem;

const char kModel[] =
    R"({"format": "xeq-model", "version": 1, "name": "m", "objects": [)"
    R"({"name": "top.a", "type": "node", "attributes": {"X": 1}}, {"name": "top.b", "type": "node"}]})";

// A fresh folder, made the current one, with the model and a file an
// export could replace; removed at exit.
struct Folder {
    Folder() : scratch("act_fuzz"), path(scratch.path()) {
        fs::current_path(path);
        std::ofstream(path / "model.json") << kModel;
        std::ofstream(path / "other.csv") << "a,b\n";
    }
    fuzz::ScratchFolder scratch;
    fs::path path;
};

// The session and its acts, made once: a model in a fresh folder, which is
// the start folder the acts may see, so that a "save" or a chosen path
// touches nothing else.
xeqhost::PageActs& page() {
    static const Folder folder;
    static const int quiet = (Xeq_Host_Echo_Set(0), 0); // the page shows the windows, not standard error
    (void)quiet;
    static xeqhost::Session session({(folder.path / "model.json").string(), {}});
    static xeqhost::PageActs acts(session);
    return acts;
}

int answered(XeqT_Dbox, int) { return 0; }
int chosen(void*, const char*, const char*) { return 1; }
void chooser_closed(void*, int) {}
void menu_picked(void*, int, const char*) {}

std::string id(XeqT_Dbox dbox) { return std::to_string(reinterpret_cast<std::uintptr_t>(dbox)); }

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

xeq::ui::ControlDefinition control(const char* name, xeq::ui::ControlKind kind) {
    xeq::ui::ControlDefinition c;
    c.name = name;
    c.kind = kind;
    return c;
}

xeq::ui::DialogDefinition every_kind() {
    using xeq::ui::ControlKind;
    xeq::ui::DialogDefinition d;
    d.name = "fuzz/every_kind";
    d.title = "Every kind";
    d.bounds = {10, 10, 300, 200};
    d.controls = {control("edt_text", ControlKind::Edit),    control("chk_flag", ControlKind::Toggle),
                  control("pop_choice", ControlKind::Popup), control("btn_ok", ControlKind::Button),
                  control("tbl_cells", ControlKind::Table),  control("lbl_note", ControlKind::Label)};
    d.controls[2].entries = {"first", "second"};
    d.controls[2].selected = "first";
    d.controls[3].help = "Helps.";
    d.controls[4].columns = {"Name", "Address"};
    return d;
}

// The windows of the last body closed, the four opened again: the body
// with their ids in place.
std::string with_fresh_windows(std::string body) {
    for (XeqT_Dbox d : xeq::ui::dialogs()) Xeq_Dbox_Destroy(d);
    if (xeq::ui::popup_menu()) xeq::ui::dismiss_popup();
    static const xeq::ui::DialogDefinition definition = every_kind();
    const XeqT_Dbox dialog = xeq::ui::create_dialog(definition, nullptr);
    QovT_Textlist* lines = Qov_Textlist_Create();
    Qov_Textlist_Append(lines, "Really?", -1);
    const XeqT_Dbox prompt = Xeq_Prompt_Dbox_Generic_Create("Question", lines, answered, 1);
    Qov_Textlist_Destroy(lines);
    QovT_Ll_Desc* types = kpl_list_create();
    kpl_list_insert(types, const_cast<char*>("(*.csv)"), KPLC_LISTPOS_TAIL);
    const XeqT_Dbox chooser =
        Xeq_File_Chooser_Save_Create("Export", 0, ".", types, chosen, chooser_closed, nullptr);
    QovT_Ll_Desc* items = kpl_list_create();
    kpl_list_insert(items, const_cast<char*>("One"), KPLC_LISTPOS_TAIL);
    Xeq_Nt_Popup_Menu_Open(items, menu_picked, nullptr);
    kpl_list_destroy(items, 0);
    kpl_list_destroy(types, 0);
    replace_all(body, "@DIALOG@", id(dialog));
    replace_all(body, "@PROMPT@", id(prompt));
    replace_all(body, "@CHOOSER@", id(chooser));
    return body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xeqhost::PageActs& acts = page();
    const auto [status, body] =
        acts.act(with_fresh_windows(std::string(reinterpret_cast<const char*>(data), size)));
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (!reply.is_object() || !reply.contains("error") || !reply["error"].is_string()) std::abort();
    const bool done = reply["error"].get<std::string>().empty();
    if (status != 200 && status != 400 && status != 409 && status != 422) std::abort(); // the host failed
    if (done != (status == 200)) std::abort(); // a failure reported as success, or the reverse
    return 0;
}
