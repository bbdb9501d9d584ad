// Dialogs loaded by name from their definition files on the dialog path
// (format in host/DIALOG_FORMAT.md). A definition is checked whole before
// anything is shown, so a malformed file never leaves half a dialog.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kpllib.h"
#include "vyqlib.h"
#include "xeq_ui.hpp"

namespace {

using Json = nlohmann::ordered_json;
using xeq::ui::ControlDefinition;
using xeq::ui::ControlKind;
using xeq::ui::DialogDefinition;

// Thrown by Reader::fail and caught in Xeq_Dbox_Load, where message is shown as the warning as it
// stands; it already holds the file path, the control being read, if any, and the reason.
struct DefinitionError {
    std::string message;
};

// The text of a control's "kind" is compared exactly against these, so "Edit" or "Toggle" is an
// unknown kind.
const std::pair<const char*, ControlKind> kControlKinds[] = {
    {"edit", ControlKind::Edit},     {"toggle", ControlKind::Toggle}, {"popup", ControlKind::Popup},
    {"button", ControlKind::Button}, {"table", ControlKind::Table},   {"label", ControlKind::Label},
};

// Which control keys each kind takes, beyond name, kind, label and at.
struct KeyRule {
    const char* key;
    std::initializer_list<ControlKind> kinds;
};
// A key that is neither one of the four common keys nor listed here is rejected by check_key. A
// listed key on a kind it does not name is rejected too: "columns" on a popup fails, and a label
// takes "text" but no action key.
const KeyRule kControlKeys[] = {
    {"text", {ControlKind::Edit, ControlKind::Label}},
    {"value", {ControlKind::Toggle}},
    {"entries", {ControlKind::Popup}},
    {"selected", {ControlKind::Popup}},
    {"on_press", {ControlKind::Button}},
    {"help", {ControlKind::Button}},
    {"on_change", {ControlKind::Edit, ControlKind::Toggle, ControlKind::Popup}},
    {"columns", {ControlKind::Table}},
};

// Reads one parsed definition, throwing DefinitionError at the first problem. control_ names the
// control being read so that every failure points at it; it is cleared once a control is read
// whole, so dialog-level errors carry only the file.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Example: file "d/find.json" with control_ "ok" gives "d/find.json: control 'ok': missing
    // \"name\""; with control_ empty the control part is left out.
    [[noreturn]] void fail(const std::string& what) const {
        throw DefinitionError{file_ + (control_.empty() ? "" : ": control '" + control_ + "'") + ": " + what};
    }

    // An absent optional key gives an empty text, so callers cannot tell absent from "" (an empty
    // "selected" means no selection). A key that is present but not a string fails even when it is
    // optional.
    std::string text(const Json& j, const char* key, bool required) const {
        if (!j.contains(key)) {
            if (required) fail(std::string("missing \"") + key + "\"");
            return {};
        }
        if (!j[key].is_string()) fail(std::string("\"") + key + "\" must be a text");
        return j[key].get<std::string>();
    }

    // An absent key gives value-initialised bounds. Each element is range-checked as int64 before
    // get<int>, so the conversion cannot overflow. [10, 20, 200000, 50] fails on its third
    // element, and 1.5 fails as not whole.
    XeqT_Dbox_Bounds bounds(const Json& j, const char* key) const {
        if (!j.contains(key)) return {};
        const Json& b = j[key];
        if (!b.is_array() || b.size() != 4)
            fail(std::string("\"") + key + "\" must be [x, y, width, height]");
        int v[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!b[i].is_number_integer() || b[i].get<int64_t>() < -100000 || b[i].get<int64_t>() > 100000)
                fail(std::string("\"") + key + "\" must hold whole numbers");
            v[i] = b[i].get<int>();
        }
        return {v[0], v[1], v[2], v[3]};
    }

    // An absent key gives an empty list; a single non-text element fails the whole list.
    std::vector<std::string> texts(const Json& j, const char* key) const {
        std::vector<std::string> out;
        if (!j.contains(key)) return out;
        if (!j[key].is_array()) fail(std::string("\"") + key + "\" must be a list of texts");
        for (const Json& t : j[key]) {
            if (!t.is_string()) fail(std::string("\"") + key + "\" must be a list of texts");
            out.push_back(t.get<std::string>());
        }
        return out;
    }

    // control_ is first set to the position, so a control that fails before its name is known is
    // named by its place, e.g. "control '#3'" for the third. It switches to the name once one is
    // read. kind is read before the keys are checked because whether a key applies depends on it.
    // selected is checked after entries are read, and the action comes from on_press for buttons
    // and from on_change for every other kind.
    ControlDefinition control(const Json& j, int index) {
        // Appended rather than "#" + ...: GCC 12's restrict check misreads the
        // concatenation as overlapping copies in Release builds.
        control_ = "#";
        control_ += std::to_string(index + 1);
        if (!j.is_object()) fail("a control is an object of keys");
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            fail("a control needs a \"name\"");
        ControlDefinition c;
        c.name = j["name"].get<std::string>();
        control_ = c.name;
        c.kind = kind(j);
        for (const auto& [key, _] : j.items()) check_key(key, c.kind);
        c.label = text(j, "label", false);
        c.at = bounds(j, "at");
        c.text = text(j, "text", false);
        if (j.contains("value")) {
            if (!j["value"].is_boolean()) fail("\"value\" must be true or false");
            c.value = j["value"].get<bool>() ? 1 : 0;
        }
        c.entries = texts(j, "entries");
        c.selected = text(j, "selected", false);
        if (!c.selected.empty() &&
            std::find(c.entries.begin(), c.entries.end(), c.selected) == c.entries.end())
            fail("\"selected\" is not one of the entries");
        c.action = c.kind == ControlKind::Button ? text(j, "on_press", false) : text(j, "on_change", false);
        c.help = text(j, "help", false);
        c.columns = texts(j, "columns");
        control_.clear();
        return c;
    }

    DialogDefinition dialog(const Json& j, const std::string& wanted_name) {
        if (!j.is_object()) fail("a dialog definition is a JSON object");
        for (const auto& [key, _] : j.items())
            if (key != "format" && key != "version" && key != "name" && key != "title" && key != "bounds" &&
                key != "handler" && key != "table_display" && key != "table_decoration" && key != "controls")
                fail("unknown key \"" + key + "\"");
        if (text(j, "format", true) != "xeq-dialog") fail("\"format\" must be \"xeq-dialog\"");
        // A missing version and any value other than 1 both fail the same way.
        if (!j.contains("version") || j["version"] != 1) fail("unsupported \"version\" (this host reads 1)");
        DialogDefinition d;
        d.name = text(j, "name", true);
        // The name inside the file must equal the name it was looked up by: a file found as "find"
        // that holds "name": "replace" fails.
        if (d.name != wanted_name)
            fail("\"name\" is \"" + d.name + "\", but the file is found as \"" + wanted_name + "\"");
        d.title = text(j, "title", false);
        d.bounds = bounds(j, "bounds");
        d.handler = text(j, "handler", false);
        d.display = text(j, "table_display", false);
        d.decoration = text(j, "table_decoration", false);
        if (!j.contains("controls") || !j["controls"].is_array()) fail("\"controls\" must be a list");
        // An empty controls list is accepted. Names are compared against every earlier control.
        // control_ is set again before these failures because control() cleared it on success.
        for (size_t i = 0; i < j["controls"].size(); ++i) {
            ControlDefinition c = control(j["controls"][i], static_cast<int>(i));
            for (const ControlDefinition& earlier : d.controls)
                if (earlier.name == c.name) {
                    control_ = c.name;
                    fail("a second control of that name");
                }
            // Checked per control, so the error names the first table in the list.
            if (c.kind == ControlKind::Table && d.display.empty()) {
                control_ = c.name;
                fail("a table needs the dialog's \"table_display\"");
            }
            d.controls.push_back(std::move(c));
        }
        return d;
    }

private:
    // fail never returns, so a kind matching none of kControlKinds cannot fall off the end. dump()
    // prints the JSON value, quotes included, e.g. unknown kind "slider".
    ControlKind kind(const Json& j) const {
        if (!j.contains("kind") || !j["kind"].is_string()) fail("a control needs a \"kind\"");
        for (const auto& [name, k] : kControlKinds)
            if (j["kind"] == name) return k;
        fail("unknown kind " + j["kind"].dump());
    }

    void check_key(const std::string& key, ControlKind kind) const {
        if (key == "name" || key == "kind" || key == "label" || key == "at") return;
        for (const KeyRule& rule : kControlKeys)
            if (key == rule.key) {
                if (std::find(rule.kinds.begin(), rule.kinds.end(), kind) == rule.kinds.end())
                    fail("\"" + key + "\" does not apply to this kind of control");
                return;
            }
        fail("unknown key \"" + key + "\"");
    }

    std::string file_;
    std::string control_;
};

// Rejects empty names, names starting with '/', and any name containing "..", even inside a word
// such as "a..b". Inner slashes pass, so "sub/find" is looked up as <dir>/sub/find.json.
bool safe_name(const std::string& name) {
    return !name.empty() && name.front() != '/' && name.find("..") == std::string::npos;
}

// The directories of the dialog path, in the order they are searched.
std::vector<std::string> dialog_path() {
    // Directories from the "dbox_dirs" environment attribute come first, taken from the head of
    // the list. Each string is copied before it is freed with kpl_mem_free. After them come the
    // "dialogs" folder of each plug-in folder, in registration order.
    std::vector<std::string> dirs;
    QovT_Ll_Desc values;
    kpl_list_init(&values);
    if (kpl_env_attr_value_get(1, "dbox_dirs", &values))
        while (kpl_list_size(&values) > 0) {
            char* dir = static_cast<char*>(kpl_list_remove(&values, KPLC_LISTPOS_HEAD));
            dirs.emplace_back(dir);
            kpl_mem_free(dir);
        }
    kpl_list_free(&values);
    for (const std::string& folder : xeq::ui::plugin_folders()) dirs.push_back(folder + "/dialogs");
    return dirs;
}

// The first directory whose file opens for reading wins. An empty result means none was found.
std::string find_definition(const std::string& name) {
    for (const std::string& dir : dialog_path()) {
        const std::string path = dir + "/" + name + ".json";
        if (std::ifstream(path).good()) return path;
    }
    return {};
}

// If the file can no longer be read here, the text is empty and the parse fails, reaching the user
// as a definition error. The library's message is cut after the first "] ", leaving only its
// reason. No control is set yet, so the warning reads "path: reason".
DialogDefinition read_definition(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Reader reader(path);
    Json j;
    try {
        j = Json::parse(text.str());
    } catch (const Json::exception& e) { // malformed, or a number beyond a double
        const std::string what = e.what();
        const size_t cut = what.find("] ");
        reader.fail(cut == std::string::npos ? what : what.substr(cut + 2));
    }
    return reader.dialog(j, name);
}

} // namespace

// A null name becomes empty and is rejected by safe_name, and a rejected name gets the same
// warning as one not found. Each failure warns and returns nullptr. Definition errors keep their
// own text; any other std::exception, such as one from create_dialog, is prefixed with the path.
extern "C" XeqT_Dbox Xeq_Dbox_Load(const char* name, void* state_ptr) {
    const std::string wanted = name ? name : "";
    const std::string path = safe_name(wanted) ? find_definition(wanted) : std::string();
    if (path.empty()) {
        Xeq_Msg_Warning(0, ("no dialog definition '" + wanted + ".json' on the dialog path").c_str(), nullptr,
                        nullptr);
        return nullptr;
    }
    try {
        return xeq::ui::create_dialog(read_definition(path, wanted), state_ptr);
    } catch (const DefinitionError& e) {
        Xeq_Msg_Warning(0, e.message.c_str(), nullptr, nullptr);
    } catch (const std::exception& e) {
        Xeq_Msg_Warning(0, (path + ": " + e.what()).c_str(), nullptr, nullptr);
    }
    return nullptr;
}
