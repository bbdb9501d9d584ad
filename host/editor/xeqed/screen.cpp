// The screen's windows and the C calls plug-ins make on them: dialogs,
// controls, tables, colours, prompts, choosers, blocking.
#include "screen.hpp"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "model.hpp"
#include "xeq_host.h"

namespace xeq::ui {
namespace {

// Holds every window, keyed by id. Ids only grow, so walking the map gives windows in opening
// order. next_id starts at 1, so no handle made from an id is ever null. resolver turns export
// names into addresses. event_loop runs the user's next act and returns false once input has
// ended.
struct Screen {
    std::map<uint64_t, std::unique_ptr<Window>> windows; // by id: opening order
    uint64_t next_id = 1;
    std::function<void*(const std::string&)> resolver;
    std::function<bool()> event_loop;
};

// The editor's one screen, used from its user-interface thread only.
Screen& screen() {
    static Screen s;
    return s;
}

// Control handles keep the control's position in the low 16 bits and the window id above them.
constexpr uint64_t kControlBits = 16;

// Joins lines with " / " between them, for one-line event text: {"Find", "in all"} gives "Find /
// in all".
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " / ") + line;
    return text;
}

// A null list gives no texts, and a null entry becomes "", so the result always has one string per
// list entry.
std::vector<std::string> texts_of(const QovT_Ll_Desc* list) {
    std::vector<std::string> texts;
    for (int i = 0; list && i < kpl_list_size(list); ++i) {
        const char* text = static_cast<const char*>(kpl_list_access(list, i));
        texts.emplace_back(text ? text : "");
    }
    return texts;
}

// The text a control's value reads as; none for a table.
std::optional<std::string> value_text(const Control& c) {
    // A popup with nothing selected reads as "" rather than as no text. A label whose text was
    // never set reads as the label of its definition.
    switch (c.def.kind) {
    case ControlKind::Edit:
        return c.text;
    case ControlKind::Label:
        return c.text.empty() ? c.def.label : c.text;
    case ControlKind::Toggle:
        return std::string(c.value ? "1" : "0");
    case ControlKind::Popup:
        return c.selected >= 0 ? c.entries[c.selected] : std::string();
    case ControlKind::Button:
        return c.def.label;
    case ControlKind::Table:
        break;
    }
    return std::nullopt;
}

// A prompt on the screen, its lines and fields below its title, said in
// the host's events as it opens.
XeqT_Dbox open_prompt(std::unique_ptr<Window> window) {
    // Height grows 18 per text line and 28 per field. Two lines and one field give 60 + 36 + 28 =
    // 124.
    constexpr int kLine = 18, kField = 28;
    window->kind = DialogKind::Prompt;
    window->name = "prompt";
    const int lines = static_cast<int>(window->prompt.lines.size());
    window->bounds = {200, 160, 460, 60 + kLine * lines + kField * static_cast<int>(window->controls.size())};
    // The event text is built before the window is moved into the screen, because `window` is
    // empty after the move.
    std::vector<std::string> said = window->prompt.lines;
    for (Control& field : window->controls) {
        field.def.at = {10, 10 + kLine * lines, 440, kField - 6};
        said.push_back(field.def.label + ": \"" + field.text + "\"");
    }
    std::string event = "prompt: " + window->title + ": " + joined_lines(said);
    for (const std::string& b : window->prompt.buttons) event += " [" + b + "]";
    // The event is added only after the window is open, so the prompt already has its handle when
    // the event goes out.
    const XeqT_Dbox dbox = open_window(std::move(window)).handle();
    Xeq_Host_Event_Add(event.c_str());
    return dbox;
}

// The text a prompt asking for one was answered with: kept in the answer
// its asker waits for (the prompt's state), on OK only.
int text_answered(XeqT_Dbox prompt, int status) {
    // The state is null once ask_text has given up waiting, and then the answer is not written.
    // Status 0 is the first button, "OK". ask_text always gives the prompt exactly one field, so
    // front() is that field.
    auto* answer = static_cast<std::optional<std::string>*>(Xeq_Dbox_State_Get(prompt));
    const Window* w = window_of(prompt);
    if (answer && w && status == 0) *answer = w->controls.front().text;
    return 1;
}

int clamp_component(double c) {
    // The negated test catches NaN as well as anything at or below 0.
    if (!(c > 0.0)) return 0; // NaN too
    if (c >= 1.0) return 255;
    // Rounds to the nearest step: 0.5 gives lround(127.5) = 128.
    return static_cast<int>(std::lround(c * 255.0));
}

} // namespace

Control* Window::control(std::string_view control_name) {
    for (Control& c : controls)
        if (c.def.name == control_name) return &c;
    return nullptr;
}

Window* window_of(XeqT_Dbox dbox) {
    auto& windows = screen().windows;
    // A handle is the window id itself. Once the window is removed, the lookup fails and the
    // handle yields null.
    auto it = windows.find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(dbox)));
    return it == windows.end() ? nullptr : it->second.get();
}

Window& open_window(std::unique_ptr<Window> window) {
    // The id is assigned before the unique_ptr is moved. The reference stays valid afterwards
    // because the map owns the same heap object.
    window->id = screen().next_id++;
    Window& w = *window;
    screen().windows.emplace(w.id, std::move(window));
    return w;
}

void remove_window(XeqT_Dbox dbox) {
    // Destroys the Window, so any Window* or Control* taken from it earlier must not be used
    // again. An unknown handle changes nothing.
    screen().windows.erase(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(dbox)));
}

VyqT_Control control_handle(const Window& window, size_t index) {
    // The index is stored plus one, so 0 in the low bits never names a control. For window 3 and
    // control 2 the handle is (3 << 16) | 3 = 196611.
    return reinterpret_cast<VyqT_Control>(static_cast<uintptr_t>((window.id << kControlBits) | (index + 1)));
}

Control* control_of(VyqT_Control ctl, Window** window_out) {
    const auto raw = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ctl));
    const uint64_t index = raw & ((uint64_t{1} << kControlBits) - 1);
    Window* window = window_of(reinterpret_cast<XeqT_Dbox>(static_cast<uintptr_t>(raw >> kControlBits)));
    // Index 0, an index past the window's controls, or a closed window all give null. window_out
    // is written only on success.
    if (!window || index == 0 || index > window->controls.size()) return nullptr;
    if (window_out) *window_out = window;
    return &window->controls[index - 1];
}

void* export_for(const std::string& export_name, const std::string& what, std::string* error) {
    // resolve_export gives null for an empty name or an unset resolver, so those also end up in
    // the warning path.
    void* address = resolve_export(export_name);
    if (!address) {
        const std::string message = "no loaded plug-in has the export '" + export_name + "' (" + what + ")";
        // Each failed lookup is both said in the host's events and, when asked for, handed back in
        // *error.
        Xeq_Host_Event_Add(("warning: " + message).c_str());
        if (error) *error = message;
    }
    return address;
}

int table_columns(const Control& table) {
    // Counts whichever is larger: the widths a plug-in set or the columns the definition names.
    return static_cast<int>(std::max(table.widths.size(), table.def.columns.size()));
}

std::string table_cell(const Window& window, const Control& table, int row, int column) {
    // Without a display export every cell is empty. The export is looked up again on each call, so
    // a warning is added each time it cannot be found.
    if (window.display.empty()) return {};
    auto display = reinterpret_cast<XeqT_Table_Display_Handler>(
        export_for(window.display, "table '" + table.def.name + "' of '" + window.name + "'", nullptr));
    if (!display) return {};
    // Row -1 is passed through unchanged, as Xeq_Ctl_Table_Column_Max_Width_Compute asks for it
    // when bit 1 of its flags is set. A null answer becomes "".
    const char* text = display(window.handle(), table.def.name.c_str(), row, column, window.state);
    return text ? text : "";
}

std::optional<XeqT_Color> table_background(const Window& window, const Control& table, int row) {
    if (window.decoration.empty()) return std::nullopt;
    auto decorate = reinterpret_cast<XeqT_Table_Decoration_Handler>(
        export_for(window.decoration, "table '" + table.def.name + "' of '" + window.name + "'", nullptr));
    if (!decorate) return std::nullopt;
    // Zeroed first, so a handler that writes nothing leaves the flags clear and gives no
    // background.
    XeqT_Table_Decoration decoration{0, 0};
    // Column 0 is always passed, since the background is asked for per row only.
    decorate(window.handle(), table.def.name.c_str(), row, 0, &decoration);
    if (!(decoration.flags & XEQC_TABLE_DECORATION_BACKGROUND)) return std::nullopt;
    return decoration.background;
}

void set_export_resolver(std::function<void*(const std::string&)> resolve) {
    screen().resolver = std::move(resolve);
}

void* resolve_export(const std::string& name) {
    return screen().resolver && !name.empty() ? screen().resolver(name) : nullptr;
}

void set_event_loop(std::function<bool()> next_act) { screen().event_loop = std::move(next_act); }

std::vector<XeqT_Dbox> dialogs() {
    std::vector<XeqT_Dbox> handles;
    // Dialogs, prompts and choosers are all listed, in opening order.
    for (const auto& [id, window] : screen().windows) handles.push_back(window->handle());
    return handles;
}

XeqT_Dbox create_dialog(const DialogDefinition& definition, void* state) {
    auto window = std::make_unique<Window>();
    window->kind = DialogKind::Dialog;
    window->name = definition.name;
    window->title = definition.title;
    window->state = state;
    window->bounds = definition.bounds;
    window->handler = definition.handler;
    window->display = definition.display;
    window->decoration = definition.decoration;
    for (const ControlDefinition& def : definition.controls) {
        Control c;
        c.def = def;
        c.text = def.text;
        c.value = def.value;
        c.entries = def.entries;
        // There is no break, so when several entries equal def.selected, the last of them is
        // selected. When none match, selected stays -1.
        for (size_t i = 0; i < c.entries.size(); ++i)
            if (c.entries[i] == def.selected) c.selected = static_cast<int>(i);
        window->controls.push_back(std::move(c));
    }
    // The window is put on the screen before the create message is sent, so the handler can
    // already find the dialog and its controls by handle.
    const XeqT_Dbox dbox = open_window(std::move(window)).handle();
    if (!definition.handler.empty()) {
        auto handler = reinterpret_cast<XeqT_Dbox_Handler>(
            export_for(definition.handler, "default handler of '" + definition.name + "'", nullptr));
        if (handler) handler(dbox, XEQC_DBOX_MSG_CREATE, 0, nullptr, nullptr);
    }
    return dbox;
}

std::optional<std::string> ask_text(std::string_view title, const std::vector<std::string>& lines,
                                    std::string_view label, std::string_view text) {
    std::optional<std::string> answer;
    auto window = std::make_unique<Window>();
    window->title = std::string(title);
    // The state points at `answer`, a local of this frame. text_answered writes into it while
    // Xeq_Dbox_Block below keeps this frame alive.
    window->state = &answer;
    window->prompt.lines = lines;
    window->prompt.buttons = {"OK", "Cancel"};
    window->prompt.callback = text_answered;
    Control field;
    field.def.name = kPromptField;
    field.def.kind = ControlKind::Edit;
    field.def.label = std::string(label);
    field.text = std::string(text);
    window->controls.push_back(std::move(field));
    const XeqT_Dbox prompt = open_prompt(std::move(window));
    // The user's input ended with the prompt still open: an answer given
    // later, when the screen closes, has no asker left to take it.
    if (Xeq_Dbox_Block(prompt) == 0)
        if (Window* open = window_of(prompt)) open->state = nullptr;
    // The answer stays empty on Cancel, and also when the input ended before any answer was given.
    return answer;
}

} // namespace xeq::ui

using namespace xeq::ui;

extern "C" {

void* Xeq_Dbox_State_Get(XeqT_Dbox dbox) {
    Window* w = window_of(dbox);
    return w ? w->state : nullptr;
}

VyqT_Control Xeq_Dbox_Ctl_Get(XeqT_Dbox dbox, const char* name) {
    Window* w = window_of(dbox);
    if (!w || !name) return nullptr;
    // The first control with that name wins.
    for (size_t i = 0; i < w->controls.size(); ++i)
        if (w->controls[i].def.name == name) return control_handle(*w, i);
    return nullptr;
}

int Xeq_Dbox_Show(XeqT_Dbox dbox) {
    Window* w = window_of(dbox);
    if (!w) return 0;
    w->visible = true;
    return 1;
}

int Xeq_Dbox_Hide(XeqT_Dbox dbox) {
    Window* w = window_of(dbox);
    if (!w) return 0;
    w->visible = false;
    return 1;
}

int Xeq_Dbox_Bounds_Get(XeqT_Dbox dbox, XeqT_Dbox_Bounds* bounds) {
    Window* w = window_of(dbox);
    if (!w || !bounds) return 0;
    *bounds = w->bounds;
    return 1;
}

int Xeq_Dbox_Bounds_Set(XeqT_Dbox dbox, const XeqT_Dbox_Bounds* bounds) {
    Window* w = window_of(dbox);
    if (!w || !bounds) return 0;
    // Position is always taken. Width and height are kept unless the new ones are positive, so a
    // bounds of {x, y, 0, 0} only moves the window.
    w->bounds.x = bounds->x;
    w->bounds.y = bounds->y;
    if (bounds->width > 0) w->bounds.width = bounds->width;
    if (bounds->height > 0) w->bounds.height = bounds->height;
    return 1;
}

int Xeq_Dbox_Title_Set(XeqT_Dbox dbox, const char* title) {
    Window* w = window_of(dbox);
    if (!w || !title) return 0;
    w->title = title;
    return 1;
}

void Xeq_Dbox_Destroy(XeqT_Dbox dbox) {
    Window* w = window_of(dbox);
    // `destroying` makes a second Destroy from inside the close handler return at once, so the
    // handler runs only once and the window is removed only once.
    if (!w || w->destroying) return;
    w->destroying = true;
    // Only dialogs with a handler export get the close message. Prompts and choosers are just
    // removed.
    if (w->kind == DialogKind::Dialog && !w->handler.empty()) {
        auto handler = reinterpret_cast<XeqT_Dbox_Handler>(
            export_for(w->handler, "default handler of '" + w->name + "'", nullptr));
        if (handler) handler(dbox, XEQC_DBOX_MSG_CLOSE, 0, nullptr, nullptr);
    }
    remove_window(dbox);
}

int Xeq_Dbox_Block(XeqT_Dbox dbox) {
    Window* w = window_of(dbox);
    if (!w) return 1;
    // Nested blocks each wait for their own level. With two blocks, the outer one waits at level 1
    // and the inner one at level 2. One Unblock brings blocks to 1, so only the inner call
    // returns.
    const int level = ++w->blocks;
    while (true) {
        // The window is looked up again on every turn, because the event loop may have destroyed
        // it. A closed window ends the wait with 1.
        w = window_of(dbox);
        if (!w || w->blocks < level) return 1;
        // No event loop, or one that reports no more input, leaves the loop. The result is then 0.
        if (!screen().event_loop || !screen().event_loop()) break;
    }
    // Drops this call's level so outer waiters keep waiting. Nothing is changed if an Unblock has
    // already lowered it.
    if ((w = window_of(dbox)) != nullptr && w->blocks >= level) w->blocks = level - 1;
    return 0;
}

int Xeq_Dbox_Unblock(XeqT_Dbox dbox) {
    Window* w = window_of(dbox);
    // Returns 0 when no block is waiting, so blocks never goes below zero.
    if (!w || w->blocks == 0) return 0;
    --w->blocks;
    return 1;
}

int Xeq_Ctl_Value_Str_Get_N(VyqT_Control ctl, char* buffer, size_t size) {
    Control* c = control_of(ctl);
    if (!c || !buffer || size == 0) return 0;
    const std::optional<std::string> text = value_text(*c);
    // Only tables have no value text, so they alone fail here.
    if (!text) return 0;
    xeq::copy_bounded(*text, buffer, size);
    return 1;
}

int Xeq_Ctl_Value_Str_Set(VyqT_Control ctl, const char* text) {
    Control* c = control_of(ctl);
    if (!c || !text) return 0;
    switch (c->def.kind) {
    case ControlKind::Edit:
    case ControlKind::Label:
        c->text = text;
        return 1;
    case ControlKind::Toggle:
        // Any text that atoi reads as nonzero switches the toggle on. "2" gives on; "abc" and "0"
        // give off.
        c->value = std::atoi(text) != 0;
        return 1;
    case ControlKind::Popup:
        // The text must equal an entry. Unmatched text fails and leaves the selection as it was.
        return Xeq_Ctl_Selected_String_Set(ctl, text);
    default:
        return 0;
    }
}

char* Xeq_Ctl_Value_Dyn_Str_Get(VyqT_Control ctl) {
    Control* c = control_of(ctl);
    const std::optional<std::string> text = c ? value_text(*c) : std::nullopt;
    if (!text) return nullptr;
    // The copy includes the terminating zero, and its memory comes from kpl_mem_alloc. Null is
    // returned when allocation fails.
    char* copy = static_cast<char*>(kpl_mem_alloc(text->size() + 1));
    if (copy) std::memcpy(copy, text->c_str(), text->size() + 1);
    return copy;
}

int Xeq_Ctl_Value_Int_Get(VyqT_Control ctl) {
    Control* c = control_of(ctl);
    if (!c) return 0;
    switch (c->def.kind) {
    case ControlKind::Toggle:
        return c->value;
    case ControlKind::Popup:
        // -1 when nothing is selected.
        return c->selected;
    case ControlKind::Edit: {
        char* end = nullptr;
        const long n = std::strtol(c->text.c_str(), &end, 10);
        // The whole text must be a decimal integer that fits in 32 bits. "42" gives 42, while
        // "42x", "" and "99999999999" all give 0.
        const bool whole = !c->text.empty() && end && *end == '\0' && n >= INT32_MIN && n <= INT32_MAX;
        return whole ? static_cast<int>(n) : 0;
    }
    default:
        return 0;
    }
}

int Xeq_Ctl_Value_Int_Set(VyqT_Control ctl, int value) {
    Control* c = control_of(ctl);
    if (!c) return 0;
    switch (c->def.kind) {
    case ControlKind::Toggle:
        c->value = value != 0;
        return 1;
    case ControlKind::Popup:
        // -1 is accepted and clears the selection. Anything else must index an entry.
        if (value < -1 || value >= static_cast<int>(c->entries.size())) return 0;
        c->selected = value;
        return 1;
    case ControlKind::Edit:
        c->text = std::to_string(value);
        return 1;
    default:
        return 0;
    }
}

int Xeq_Ctl_Entries_Set(VyqT_Control ctl, const QovT_Ll_Desc* entries) {
    Control* c = control_of(ctl);
    if (!c || c->def.kind != ControlKind::Popup) return 0;
    c->entries = texts_of(entries);
    // New entries reset the selection, since an old index would now name an entry that may no
    // longer be there.
    c->selected = -1;
    return 1;
}

int Xeq_Ctl_Selected_String_Get_N(VyqT_Control ctl, char* buffer, size_t size) {
    Control* c = control_of(ctl);
    if (!c || c->def.kind != ControlKind::Popup || c->selected < 0 || !buffer || size == 0) return 0;
    xeq::copy_bounded(c->entries[c->selected], buffer, size);
    return 1;
}

int Xeq_Ctl_Selected_String_Set(VyqT_Control ctl, const char* text) {
    Control* c = control_of(ctl);
    if (!c || c->def.kind != ControlKind::Popup || !text) return 0;
    for (size_t i = 0; i < c->entries.size(); ++i)
        if (c->entries[i] == text) {
            c->selected = static_cast<int>(i);
            return 1;
        }
    return 0;
}

int Xeq_Ctl_Table_Row_Count_Set(VyqT_Control ctl, int rows) {
    Control* c = control_of(ctl);
    // 0 rows is allowed and empties the table.
    if (!c || c->def.kind != ControlKind::Table || rows < 0) return 0;
    c->rows = rows;
    return 1;
}

int Xeq_Ctl_Table_Column_Max_Width_Compute(VyqT_Control ctl, int column, int flags) {
    Window* w = nullptr;
    Control* c = control_of(ctl, &w);
    if (!c || c->def.kind != ControlKind::Table || column < 0) return 0;
    size_t widest = 0;
    // Bit 1 of flags also measures row -1. With 3 rows and the bit set, rows -1, 0, 1 and 2 are
    // asked for.
    for (int row = (flags & 1) ? -1 : 0; row < c->rows; ++row)
        widest = std::max(widest, table_cell(*w, *c, row, column).size());
    return static_cast<int>(widest);
}

int Xeq_Ctl_Table_Column_Widths_Set(VyqT_Control ctl, int count, const int* widths) {
    Control* c = control_of(ctl);
    // A count of 0 with null widths is accepted and clears the widths.
    if (!c || c->def.kind != ControlKind::Table || count < 0 || (count > 0 && !widths)) return 0;
    c->widths.assign(widths, widths + count);
    return 1;
}

XeqT_Color Xeq_Gui_Color_From_RGB(double red, double green, double blue) {
    // Packs the channels as 0xRRGGBB. (1, 0.5, 0) gives 255, 128, 0, which is 0xFF8000.
    return static_cast<XeqT_Color>(clamp_component(red) << 16 | clamp_component(green) << 8 |
                                   clamp_component(blue));
}

XeqT_Color Xeq_Gui_Color_From_String(const char* text) {
    static const std::pair<const char*, XeqT_Color> kNamed[] = {
        {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},
        {"green", 0x00FF00}, {"blue", 0x0000FF},  {"yellow", 0xFFFF00},
    };
    if (!text) return 0;
    for (const auto& [name, color] : kNamed)
        if (strcasecmp(text, name) == 0) return color;
    // Apart from the names, only "#" followed by exactly six hex digits is read. Anything else
    // gives 0.
    if (text[0] != '#' || std::strlen(text) != 7) return 0;
    uint32_t value = 0;
    for (const char* p = text + 1; *p; ++p) {
        const int digit =
            std::isxdigit(static_cast<unsigned char>(*p))
                ? (std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (std::tolower(*p) - 'a' + 10))
                : -1;
        if (digit < 0) return 0;
        // Each digit shifts in four bits: "#1a2B3c" gives 0x1A2B3C.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

XeqT_Dbox Xeq_Prompt_Dbox_Generic_Create(const char* title, const QovT_Textlist* lines,
                                         XeqT_Prompt_Callback callback, int flags) {
    // A null title opens no prompt and returns null.
    if (!title) return nullptr;
    auto window = std::make_unique<Window>();
    window->title = title;
    // A null text list gives a prompt with no lines.
    for (int i = 0; lines && i < Qov_Textlist_Count(lines); ++i)
        window->prompt.lines.emplace_back(Qov_Textlist_Line_Get(lines, i));
    window->prompt.buttons =
        flags == 1 ? std::vector<std::string>{"OK", "Cancel"} : std::vector<std::string>{"OK"};
    window->prompt.callback = callback;
    return open_prompt(std::move(window));
}

} // extern "C"

namespace {
XeqT_Dbox open_chooser(const char* title, int mode, const char* start_dir, const QovT_Ll_Desc* file_types,
                       ChooserPart part, void* state) {
    auto window = std::make_unique<Window>();
    window->kind = DialogKind::Chooser;
    window->name = "chooser";
    window->title = title ? title : "";
    window->state = state;
    // Bounds are fixed. Choosers are not sized from their content.
    window->bounds = {180, 120, 520, 360};
    part.mode = mode;
    // Without a start directory, "." is used.
    part.start_dir = start_dir ? start_dir : ".";
    part.file_types = texts_of(file_types);
    window->chooser = std::move(part);
    std::string event = std::string("chooser: ") + window->title + " (" +
                        (window->chooser.save ? "save " : "open ") + (mode == 1 ? "directory" : "file");
    for (const std::string& t : window->chooser.file_types) event += ", " + t;
    event += ")";
    // As in open_prompt, the event is built before the window is moved and added once it is open.
    const XeqT_Dbox dbox = open_window(std::move(window)).handle();
    Xeq_Host_Event_Add(event.c_str());
    return dbox;
}
} // namespace

extern "C" {

XeqT_Dbox Xeq_File_Chooser_Save_Create(const char* title, int mode, const char* start_dir,
                                       const QovT_Ll_Desc* file_types, XeqT_File_Chooser_Open_Proc open_proc,
                                       XeqT_File_Chooser_Close_Proc close_proc, void* state_ptr) {
    ChooserPart part;
    part.save = true;
    // The procs and state are only stored here. Nothing in this call invokes them.
    part.open_proc = open_proc;
    part.close_proc = close_proc;
    return open_chooser(title, mode, start_dir, file_types, std::move(part), state_ptr);
}

XeqT_Dbox Xeq_File_Chooser_Open_Create(const char* title, int mode, const char* start_dir,
                                       const QovT_Ll_Desc* file_types,
                                       XeqT_File_Chooser_Select_Proc select_proc,
                                       XeqT_File_Chooser_Cancel_Proc cancel_proc, void* state_ptr) {
    ChooserPart part;
    part.select_proc = select_proc;
    part.cancel_proc = cancel_proc;
    return open_chooser(title, mode, start_dir, file_types, std::move(part), state_ptr);
}

} // extern "C"
