/*
 * Drives a model through typed commands, from a terminal or a script. Each line is split into
 * words, matched against a command table and carried out on the dialogs through xeq::ui or on the
 * model through the Xeq_ calls. After each act the host's new events are printed, and a snapshot
 * of what the user sees is compared with the previous one to print a "changed:" line. Session owns
 * the model, its plug-ins, its directory and the host's menu items; Loop is reentrant, because a
 * handler waiting on a prompt calls back into next_act. Tab completion reads the same table.
 */
#include "session.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iterator>
#include <set>
#include <sstream>

#include <editline/readline.h>

#include "model_directories.hpp"
#include "model_picture.hpp"
#include "name_list.hpp"
#include "plugin_set.hpp"
#include "replace_file.hpp"
#include "simulation_run.hpp"
#include "trace_route_item.hpp"
#include "utf8.hpp"
#include "xeq_attr_procs.h"
#include "xeq_host.h"
#include "xeq_ui.hpp"

namespace xeqhost {
namespace {

using xeq::ui::ControlKind;
using xeq::ui::DialogKind;
using Words = std::vector<std::string>;

// Splits a command line into words: blanks separate, double quotes group
// (a backslash inside quotes takes the next character as it is). Nullopt
// for an unclosed quote.
std::optional<Words> split_words(const std::string& line) {
    // Example: select "a b" c gives select, a b and c; quotes inside a word join text, so ab"c d"e
    // gives the one word abc de.
    Words words;
    std::string word;
    bool in_word = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size())
                word += line[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // in_word is set at the opening quote, so "" yields an empty word, which type uses to
            // empty an edit.
            quoted = in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) return std::nullopt;
    if (in_word) words.push_back(word);
    return words;
}

bool whole_number(const std::string& text, int* out) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // Text is rejected when empty, when anything follows the digits (as in 12px), or outside
    // ±100000, which also keeps the cast to int in range.
    if (text.empty() || *end != '\0' || n < -100000 || n > 100000) return false;
    *out = static_cast<int>(n);
    return true;
}

std::string joined(const Words& words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i) {
        if (i > from) text += ' ';
        text += words[i];
    }
    return text;
}

std::string hex_color(XeqT_Color color) {
    char text[8];
    // Only the low 24 bits are printed, as six hex digits: 0x12FF8000 prints as #FF8000. The
    // buffer holds the #, six digits and the terminator.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
    return text;
}

std::string bounds_text(const XeqT_Dbox_Bounds& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
}

void print_table(const xeq::ui::TableView& t, std::ostream& out) {
    // Column widths come from the header and every row; cells beyond the header's column count are
    // never printed.
    std::vector<size_t> widths(t.header.size(), 0);
    auto widen = [&](const std::vector<std::string>& cells) {
        for (size_t c = 0; c < cells.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], cells[c].size());
    };
    widen(t.header);
    for (const auto& row : t.rows) widen(row);
    auto line = [&](const char* mark, const std::vector<std::string>& cells, const std::string& note) {
        std::ostringstream text;
        text << "    " << mark << " ";
        for (size_t c = 0; c < widths.size(); ++c)
            text << (c ? " | " : "") << std::left << std::setw(static_cast<int>(widths[c]))
                 << (c < cells.size() ? cells[c] : "");
        std::string row = text.str();
        // Trailing padding of the last column is cut before the note is added; a row of blanks
        // only becomes empty, since npos + 1 wraps to 0.
        row.erase(row.find_last_not_of(' ') + 1);
        out << row << note << "\n";
    };
    line(" ", t.header, "");
    for (size_t r = 0; r < t.rows.size(); ++r) {
        // backgrounds is read at each row's index, so the view must give one entry per row; a set
        // colour marks the row with * and names the colour after it.
        const auto& background = t.backgrounds[r];
        line(background ? "*" : " ", t.rows[r],
             background ? "   (highlighted " + hex_color(*background) + ")" : "");
    }
}

void print_control(const xeq::ui::ControlView& c, std::ostream& out) {
    // kKind is indexed by the enumerator's value, so its order has to follow ControlKind's
    // declaration.
    static const char* const kKind[] = {"edit", "toggle", "popup", "button", "table", "label"};
    out << "  " << std::left << std::setw(22) << c.name << std::setw(7) << kKind[static_cast<int>(c.kind)]
        << " ";
    const std::string label = c.label.empty() ? "" : c.label + ": ";
    switch (c.kind) {
    case ControlKind::Edit:
        out << label << "\"" << c.text << "\"";
        break;
    case ControlKind::Toggle:
        out << label << (c.value ? "on" : "off");
        break;
    case ControlKind::Popup:
        out << label;
        // The chosen entry shows in parentheses, the rest in brackets: with value 1, entries a, b,
        // c print as [a] (b) [c].
        for (size_t i = 0; i < c.entries.size(); ++i)
            out << (i ? " " : "") << (static_cast<int>(i) == c.value ? "(" : "[") << c.entries[i]
                << (static_cast<int>(i) == c.value ? ")" : "]");
        if (c.entries.empty()) out << "(no entries)";
        break;
    case ControlKind::Button:
        out << "[" << c.label << "]" << (c.acts ? "" : " (does nothing)");
        break;
    case ControlKind::Label:
        out << (c.text.empty() ? c.label : c.text);
        break;
    case ControlKind::Table:
        // Only the row count goes on the control's line; the rows themselves follow under it from
        // print_table.
        out << label << c.table->rows.size() << " row(s)";
        break;
    }
    out << "\n";
    if (c.table) print_table(*c.table, out);
}

void print_window(const xeq::ui::DialogView& v, std::ostream& out) {
    switch (v.kind) {
    case DialogKind::Dialog:
        out << "dialog " << v.name << " \"" << v.title << "\" at " << bounds_text(v.bounds)
            << (v.visible ? "" : " (hidden)") << "\n";
        for (const auto& c : v.controls) print_control(c, out);
        break;
    case DialogKind::Prompt:
        out << "prompt \"" << v.title << "\"" << (v.blocked ? " (waits for an answer)" : "") << "\n";
        for (const auto& line : v.lines) out << "  " << line << "\n";
        for (const auto& c : v.controls) print_control(c, out);
        out << " ";
        for (const auto& b : v.buttons) out << " [" << b << "]";
        out << "\n";
        break;
    case DialogKind::Chooser:
        out << "chooser \"" << v.title << "\": " << (v.chooser_save ? "save " : "open ")
            << (v.chooser_mode == 1 ? "a directory" : "a file") << " from " << v.start_dir;
        for (const auto& t : v.file_types) out << " " << t;
        out << "\n";
        break;
    }
}

// What a user sees of the session that an act can change: the windows
// shown, the objects an analysis marked, the selection, the zoom and the
// drawn paths. Objects in model order, the selection in its own.
struct Screen {
    // handle is what identifies a window between two snapshots; the name and title only serve the
    // account's text.
    struct Window {
        XeqT_Dbox handle;
        std::string name, title;
        bool visible;
    };
    std::vector<Window> windows;                            // dialogs; prompts and choosers are events
    std::vector<std::pair<std::string, std::string>> marks; // object, overlay icon
    std::vector<std::string> selected;
    std::string zoom; // empty: the whole model
    std::vector<std::string> paths;
};

std::vector<std::string> selected_objects(XeqT_Model_Handle m) {
    std::vector<std::string> names;
    // The list is created for this call and destroyed once the names are copied out of it.
    XeqT_Obj_List selected = Xeq_Obj_List_Create();
    Xeq_Model_Selected_List_Get(m, selected);
    for (int i = 0; i < Xeq_Obj_List_Size(selected); ++i)
        names.emplace_back(Xeq_Obj_Hname_Get(Xeq_Obj_List_Object_Get(selected, i), 0));
    Xeq_Obj_List_Destroy(selected);
    return names;
}

std::vector<std::pair<std::string, std::string>> marked_objects(XeqT_Model_Handle m) {
    std::vector<std::pair<std::string, std::string>> marks;
    for (int i = 0; i < Xeq_Host_Model_Object_Count(m); ++i) {
        const XeqT_Obj_Handle obj = Xeq_Host_Model_Object_Get(m, i);
        char icon[XEQC_SYMBOL_SIZE] = "";
        // An object counts as marked only when it has an overlay icon with a non-empty name.
        if (Xeq_Nt_Object_Overlay_Icon_Name_Get(obj, icon, sizeof icon) && *icon)
            marks.emplace_back(Xeq_Obj_Hname_Get(obj, 0), icon);
    }
    return marks;
}

std::string zoom_target(XeqT_Model_Handle m) {
    const XeqT_Obj_Handle zoom = Xeq_Model_Zoom_Target_Get(m);
    return zoom ? Xeq_Obj_Hname_Get(zoom, 0) : "";
}

Screen screen_of(XeqT_Model_Handle m) {
    Screen screen;
    // Only windows of the Dialog kind are recorded, hidden ones included, so account can tell a
    // hidden window from a closed one.
    for (XeqT_Dbox d : xeq::ui::dialogs())
        if (const auto v = xeq::ui::view(d); v && v->kind == DialogKind::Dialog)
            screen.windows.push_back({d, v->name, v->title, v->visible});
    screen.marks = marked_objects(m);
    screen.selected = selected_objects(m);
    screen.zoom = zoom_target(m);
    // Drawn paths are the model's path objects, looked up through the topology by their object
    // type.
    for (int i = 0; i < Xeq_Topo_Object_Count_Get(m, XEQC_OBJ_PATH); ++i)
        screen.paths.emplace_back(Xeq_Obj_Hname_Get(Xeq_Topo_Object_Get(m, XEQC_OBJ_PATH, i), 0));
    return screen;
}

// A list of names for the account: a large model may mark thousands of
// routers at once, so a few are named and the rest counted.
std::string named(const std::vector<std::string>& names) { return xeq::text::name_list(names, 5); }

template <typename T, typename Key>
std::vector<T> missing_from(const std::vector<T>& items, const std::vector<T>& others, Key key) {
    // decltype does not evaluate items[0], so an empty items is fine. The result keeps the order
    // and duplicates of items; only the keys of others go into the set.
    std::set<decltype(key(items[0]))> present;
    for (const T& other : others) present.insert(key(other));
    std::vector<T> missing;
    for (const T& item : items)
        if (!present.count(key(item))) missing.push_back(item);
    return missing;
}

std::string plural(size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// What changed from before to after, in a line of clauses; empty when
// nothing did.
std::string account(const Screen& before, const Screen& after) {
    std::vector<std::string> clauses;
    auto add = [&](const std::string& verb, const std::vector<std::string>& names) {
        if (!names.empty()) clauses.push_back(verb + " " + named(names));
    };
    const auto shown = [](const std::vector<Screen::Window>& windows) {
        std::vector<Screen::Window> visible;
        std::copy_if(windows.begin(), windows.end(), std::back_inserter(visible),
                     [](const Screen::Window& w) { return w.visible; });
        return visible;
    };
    const auto handle = [](const Screen::Window& w) { return w.handle; };
    std::vector<std::string> opened, closed, hidden;
    // Opened means visible now but not before, matched by handle, so a hidden window that is shown
    // again also counts as opened.
    for (const Screen::Window& w : missing_from(shown(after.windows), shown(before.windows), handle))
        opened.push_back(w.name + " \"" + w.title + "\"");
    const auto gone = missing_from(before.windows, after.windows, handle);
    // A window visible before and not now is closed when its handle is gone from the snapshot
    // altogether, and hidden when it is still there: a dialog d that was visible and is now hidden
    // lands in hid d.
    for (const Screen::Window& w : missing_from(shown(before.windows), shown(after.windows), handle))
        (std::any_of(gone.begin(), gone.end(), [&](const Screen::Window& g) { return g.handle == w.handle; })
             ? closed
             : hidden)
            .push_back(w.name);
    add("opened", opened);
    add("closed", closed);
    add("hid", hidden);

    using Mark = std::pair<std::string, std::string>;
    std::vector<std::string> marked, unmarked;
    // New marks are matched on the whole pair, so an object whose icon changed is reported as
    // marked again with its new icon.
    for (const Mark& m : missing_from(after.marks, before.marks, [](const Mark& m) { return m; }))
        marked.push_back(m.first + " [" + m.second + "]");
    // Lost marks are matched on the object's name alone, so that same icon change does not also
    // read as unmarked.
    for (const Mark& m : missing_from(before.marks, after.marks, [](const Mark& m) { return m.first; }))
        unmarked.push_back(m.first);
    add("marked", marked);
    add("unmarked", unmarked);

    const auto same = [](const std::string& name) { return name; };
    // Selection changes name their objects; path changes below are only counted.
    add("selected", missing_from(after.selected, before.selected, same));
    add("deselected", missing_from(before.selected, after.selected, same));
    if (after.zoom != before.zoom)
        clauses.push_back("zoomed to " + (after.zoom.empty() ? "the whole model" : after.zoom));
    if (const auto drawn = missing_from(after.paths, before.paths, same); !drawn.empty())
        clauses.push_back("drew " + plural(drawn.size(), "path"));
    if (const auto removed = missing_from(before.paths, after.paths, same); !removed.empty())
        clauses.push_back("removed " + plural(removed.size(), "path"));

    std::string text;
    // Clauses keep the order they were added in and are joined with "; ", as in opened info
    // "Info"; selected r1.
    for (const std::string& clause : clauses) text += (text.empty() ? "" : "; ") + clause;
    return text;
}

// Where the last word of a command line typed so far starts: after the
// last blank outside quotes, as split_words splits.
size_t last_word_start(const std::string& line) {
    // Example: in type dlg "a b the blank inside the quotes does not count, so the word starts at
    // the quote, index 9; inside quotes a backslash skips the character after it.
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (quoted && line[i] == '\\')
            ++i;
        else if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && (line[i] == ' ' || line[i] == '\t'))
            start = i + 1;
    }
    return start;
}

// A word being typed as the command will read it: quotes and escapes
// taken away, an unclosed quote allowed.
std::string unquoted(const std::string& partial) {
    // Example: "my di gives my di, so candidates are compared with what the word will read as.
    std::string word;
    bool quoted = false;
    for (size_t i = 0; i < partial.size(); ++i) {
        if (quoted && partial[i] == '\\' && i + 1 < partial.size())
            word += partial[++i];
        else if (partial[i] == '"')
            quoted = !quoted;
        else
            word += partial[i];
    }
    return word;
}

// A word as it must be typed to be read back as it is.
std::string typed_form(const std::string& word, bool quote) {
    // A plain word goes back as it is. One that is empty or holds a blank, quote or backslash, or
    // any word when quote is set, is wrapped in quotes with its quotes and backslashes escaped:
    // a"b becomes "a\"b".
    if (!quote && !word.empty() && word.find_first_of(" \t\"\\") == std::string::npos) return word;
    std::string text = "\"";
    for (char c : word) text += (c == '"' || c == '\\' ? "\\" : "") + std::string(1, c);
    return text + "\"";
}

// The words of a command's usage after its name, as kinds of word:
// "[OBJECT...]" is OBJECT, repeated when it is the last.
std::vector<std::string> usage_words(const char* usage) {
    // show [DIALOG|all] splits into show and [DIALOG|all]; the command's name is dropped and the
    // brackets stripped, leaving DIALOG|all. A trailing ... is kept for complete to see.
    std::vector<std::string> words = split_words(usage).value_or(Words{});
    if (!words.empty()) words.erase(words.begin());
    for (std::string& word : words)
        word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '[' || c == ']'; }),
                   word.end());
    return words;
}

std::vector<std::string> alternatives(const std::string& kind) {
    std::vector<std::string> choices;
    // Everything from ... on is dropped before the split at bars: OBJECT... gives OBJECT, and
    // ENTRY|none gives ENTRY and none.
    std::istringstream in(kind.substr(0, kind.find("...")));
    for (std::string choice; std::getline(in, choice, '|');) choices.push_back(choice);
    return choices;
}

std::vector<std::string> shown_dialogs() {
    std::vector<std::string> names;
    for (XeqT_Dbox d : xeq::ui::dialogs())
        if (const auto v = xeq::ui::view(d); v && v->kind == DialogKind::Dialog && v->visible)
            names.push_back(v->name);
    return names;
}

std::vector<xeq::ui::ControlView> controls_of(const std::string& dialog) {
    // A dialog that is not open gives no controls, so its CONTROL words get no candidates.
    const XeqT_Dbox d = xeq::ui::find_dialog(dialog);
    const auto v = d ? xeq::ui::view(d) : std::nullopt;
    return v ? v->controls : std::vector<xeq::ui::ControlView>{};
}

std::vector<std::string> object_names(XeqT_Model_Handle m) {
    std::vector<std::string> names;
    for (int i = 0; i < Xeq_Host_Model_Object_Count(m); ++i)
        names.emplace_back(Xeq_Obj_Hname_Get(Xeq_Host_Model_Object_Get(m, i), 0));
    return names;
}

// readline calls its completion function with no context of its own, so
// the session that answers is kept here while its terminal loop runs.
const Session* completing_session = nullptr;

// Readline's matches: the common part first, then every candidate, in
// memory readline frees.
char** readline_matches(const std::vector<std::string>& words) {
    // Slot 0 is the text readline inserts, then come the candidates, then a null that calloc's
    // zeroed memory provides; hence two slots more than words. words must not be empty.
    auto** matches = static_cast<char**>(std::calloc(words.size() + 2, sizeof(char*)));
    if (!matches) return nullptr;
    std::string common = words[0];
    // The common part is cut to the prefix every word shares: save and select leave s. A single
    // word goes in slot 0 alone, which readline then completes outright.
    for (const std::string& word : words)
        common.resize(std::mismatch(common.begin(), common.end(), word.begin(), word.end()).first -
                      common.begin());
    matches[0] = strdup(words.size() == 1 ? words[0].c_str() : common.c_str());
    for (size_t i = 0; words.size() > 1 && i < words.size(); ++i) matches[i + 1] = strdup(words[i].c_str());
    return matches;
}

// Readline breaks words at blanks only; the session's word may start
// earlier, at a quote before blanks, so each candidate gives the part from
// readline's word on.
char** complete_for_terminal(const char* /*text*/, int start, int /*end*/) {
    // The session completes the text up to the cursor, not the whole line.
    const Session::Completion completion =
        completing_session->complete(std::string(rl_line_buffer, static_cast<size_t>(rl_point)));
    // Setting the flag keeps readline from falling back on its own file-name completion; it stays
    // clear for a PATH or FILE.svg word, and then readline also completes file names when no tail
    // is returned.
    rl_attempted_completion_over = completion.files ? 0 : 1;
    const size_t from = static_cast<size_t>(start);
    std::vector<std::string> tails;
    // Example: for type dlg "a b the session's word starts at the quote (9) but readline's after
    // the last blank (12), so the candidate "a bc" gives the tail bc". Candidates whose word
    // starts after readline's are skipped.
    for (const std::string& word : completion.words)
        if (from >= completion.word_start && word.size() >= from - completion.word_start)
            tails.push_back(word.substr(from - completion.word_start));
    return tails.empty() ? nullptr : readline_matches(tails);
}

// Tab completion at the terminal for the time a session's loop reads it.
class TerminalCompletion {
public:
    // Readline's globals and the previous completing session are saved here and put back in the
    // destructor, so a loop inside another restores the outer loop's completion when it ends.
    explicit TerminalCompletion(const Session& session)
        : previous_(completing_session), function_(rl_attempted_completion_function),
          breaks_(rl_basic_word_break_characters), completer_breaks_(rl_completer_word_break_characters) {
        completing_session = &session;
        rl_attempted_completion_function = complete_for_terminal;
        // Breaking at blanks only keeps a quote from ending readline's word; quotes are handled by
        // the session's complete.
        rl_basic_word_break_characters = kBlanks;
        rl_completer_word_break_characters = blanks_;
    }
    ~TerminalCompletion() {
        completing_session = previous_;
        rl_attempted_completion_function = function_;
        rl_basic_word_break_characters = breaks_;
        rl_completer_word_break_characters = completer_breaks_;
    }
    TerminalCompletion(const TerminalCompletion&) = delete;
    TerminalCompletion& operator=(const TerminalCompletion&) = delete;

private:
    static constexpr const char* kBlanks = " \t";
    // A writable copy of the blanks, since the completer's variable is a non-const char* while
    // kBlanks is const.
    char blanks_[3] = {' ', '\t', '\0'};
    const Session* previous_;
    rl_completion_func_t* function_;
    const char* breaks_;
    char* completer_breaks_;
};

} // namespace

// The command loop. It is reentrant: a handler that blocks on a prompt runs
// next_act(), which reads and carries out the following command inside it.
class Session::Loop {
public:
    Loop(Session& session, std::istream& in, std::ostream& out, bool interactive)
        : session_(session), in_(in), out_(out), interactive_(interactive) {}

    int run() {
        // Tab completion is set up only for a terminal; a script is read from in_ line by line.
        std::optional<TerminalCompletion> completion;
        if (interactive_) completion.emplace(session_);
        // The first snapshot is taken before any act, so the first account reports only what that
        // act changed.
        screen_ = screen_of(session_.model());
        // From here a handler that waits on a prompt runs next_act through xeq::ui, which nests
        // the next command inside the waiting one.
        xeq::ui::set_event_loop([this] { return next_act(); });
        if (interactive_)
            out_ << "xeqhost ui: type help for the commands (Tab completes them), quit to leave\n";
        // quit_ ends this loop and, through next_act, every nested one too.
        while (!quit_ && next_act()) {}
        xeq::ui::set_event_loop(nullptr);
        // Windows still waiting are reported before close_all removes them; in a script each is a
        // failure, giving status 1.
        report_waiting_windows();
        xeq::ui::close_all(); // the user leaves: every window closes, as its close box would
        // Any events raised while the windows closed are printed last.
        print_events();
        return failed_ ? 1 : 0;
    }

    // Reads and carries out one command; false when the input has ended.
    bool next_act() {
        std::string line;
        print_events(); // what the last act opened (a prompt that now waits)
        if (quit_ || !read_line(line)) return false;
        execute(line);
        print_events();
        // The account follows the events, so a transcript reads the host's messages first, then
        // what changed on the screen.
        print_account();
        out_.flush();
        return true;
    }

private:
    // run gets the whole word list with the command's name at index 0, so its first argument is
    // w[1].
    struct Command {
        const char* name;
        const char* usage;
        const char* help;
        std::function<std::string(Loop&, const Words&)> run;
        size_t min_words; // arguments, the command's own name not counted
        // The kind of control its CONTROL names; none: any.
        std::optional<ControlKind> controls = std::nullopt;
    };
    static const std::vector<Command>& commands();

public:
    static Completion complete(const Session& session, const std::string& line) {
        Completion completion;
        // Example: for press dlg o, before is press and dlg and partial is o; index 1 picks BUTTON
        // from DIALOG BUTTON, giving the button controls of dlg that start with o.
        completion.word_start = last_word_start(line);
        const Words before = split_words(line.substr(0, completion.word_start)).value_or(Words{});
        const std::string partial = line.substr(completion.word_start);
        const std::string typed = unquoted(partial);
        std::vector<std::string> candidates;
        // Command names are offered only for the first word.
        if (before.empty())
            for (const Command& c : commands()) candidates.emplace_back(c.name);
        const auto command = before.empty()
                                 ? commands().end()
                                 : std::find_if(commands().begin(), commands().end(),
                                                [&](const Command& c) { return before[0] == c.name; });
        if (command != commands().end()) {
            const std::vector<std::string> kinds = usage_words(command->usage);
            // index is the position of the word being completed among the arguments; past the last
            // kind it stays on that kind only when the usage ends in a repeating one, as select
            // OBJECT... does, and otherwise nothing is offered.
            const size_t index = before.size() - 1;
            const bool repeats = !kinds.empty() && kinds.back().find("...") != std::string::npos;
            if (index < kinds.size() || repeats)
                for (const std::string& kind : alternatives(kinds[std::min(index, kinds.size() - 1)]))
                    add_candidates(session, *command, kind, kinds, before, candidates, completion.files);
        }
        // A word begun with a quote keeps its candidates quoted, so completing does not drop the
        // quote the user typed.
        const bool quote = !partial.empty() && partial[0] == '"';
        for (const std::string& candidate : candidates) {
            const std::string word = typed_form(candidate, quote);
            // Candidates are filtered by prefix against the unquoted text typed so far, and a
            // typed form already offered is not added twice.
            if (candidate.rfind(typed, 0) == 0 &&
                std::find(completion.words.begin(), completion.words.end(), word) == completion.words.end())
                completion.words.push_back(word);
        }
        return completion;
    }

private:
    // What a word of kind may be, given the words before it.
    static void add_candidates(const Session& session, const Command& command, const std::string& kind,
                               const std::vector<std::string>& kinds, const Words& before,
                               std::vector<std::string>& out, bool& files) {
        const auto append = [&](const std::vector<std::string>& words) {
            out.insert(out.end(), words.begin(), words.end());
        };
        // after_dialog holds when the usage starts with DIALOG and a dialog name has been typed,
        // so before[1] names it.
        const bool after_dialog = !kinds.empty() && kinds[0] == "DIALOG" && before.size() >= 2;
        if (kind == "DIALOG") {
            append(shown_dialogs());
        } else if (kind == "CONTROL" || (kind == "BUTTON" && after_dialog)) {
            const std::optional<ControlKind> wanted =
                kind == "BUTTON" ? ControlKind::Button : command.controls;
            for (const auto& c : controls_of(before[1]))
                if (!wanted || c.kind == *wanted) out.push_back(c.name);
        } else if (kind == "BUTTON") {
            const XeqT_Dbox prompt = xeq::ui::find_dialog("prompt");
            if (const auto v = prompt ? xeq::ui::view(prompt) : std::nullopt) append(v->buttons);
        } else if (kind == "ENTRY" && after_dialog && before.size() >= 3) {
            for (const auto& c : controls_of(before[1]))
                if (c.name == before[2]) append(c.entries);
        } else if (kind == "ENTRY") {
            if (const auto items = xeq::ui::popup_menu()) append(*items);
        } else if (kind == "ITEM") {
            for (const auto& item : xeq::ui::menu()) out.push_back(item.text);
        } else if (kind == "OBJECT") {
            append(object_names(session.model()));
        } else if (kind == "PATH" || kind == "FILE.svg") {
            files = true;
        } else if (std::none_of(kind.begin(), kind.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            out.push_back(kind); // a word of its own: on, off, all, left, none
        }
    }

    bool read_line(std::string& line) {
        if (interactive_) {
            // The prompt text changes while a prompt waits, telling the user that the next command
            // runs inside the waiting one.
            const std::string prompt =
                waiting_prompt().empty() ? "xeqhost> " : "xeqhost (answer the prompt)> ";
            // readline returns null at the end of input, which ends the loop; the line it
            // allocated is freed once copied.
            char* text = readline(prompt.c_str());
            if (!text) return false;
            line = text;
            std::free(text);
            if (!line.empty()) add_history(line.c_str());
            return true;
        }
        if (!std::getline(in_, line)) return false;
        return true;
    }

public:
    // Carries out one command; why it could not be done, or empty.
    std::string perform(const Words& words) {
        // words must hold at least the command name, which execute and act make sure of; the first
        // table entry with that name is used.
        for (const Command& c : commands())
            if (words[0] == c.name) {
                // Too few arguments never reach run, which indexes words up to its minimum freely:
                // type dlg has one argument against the two required and gives the usage.
                if (words.size() - 1 < c.min_words) return std::string("usage: ") + c.usage;
                return c.run(*this, words);
            }
        return "unknown command '" + words[0] + "' (help lists the commands)";
    }

private:
    void execute(const std::string& line) {
        const auto words = split_words(line);
        if (!words) return fail("unclosed quote in: " + line);
        // Blank lines and lines whose first word starts with # are skipped without output.
        if (words->empty() || (*words)[0][0] == '#') return;
        // A script's commands are echoed with > so the transcript shows each one before its
        // output.
        if (!interactive_) out_ << "> " << line << "\n";
        if (const std::string error = perform(*words); !error.empty()) fail(error);
    }

    void fail(const std::string& message) {
        // Pending events are printed first, so the error follows the messages that led to it; only
        // a script's errors make the exit status 1.
        print_events();
        out_ << "error: " << message << "\n";
        if (!interactive_) failed_ = true;
    }

    // Every event but a progress bar's steps, which a transcript need not
    // repeat: its start and end show that it ran.
    void print_events() {
        // printed_events_ counts the host events already handled, so each event is printed once
        // even across nested loops.
        for (; printed_events_ < Xeq_Host_Event_Count(); ++printed_events_) {
            const std::string event = Xeq_Host_Event_Get(printed_events_);
            if (event.rfind("progress advance: ", 0) != 0) out_ << event << "\n";
        }
    }

    // After each act, what it changed on the screen, so that a press that
    // marks routers or opens a report says so without a show. An act that
    // blocks on a prompt has reported the acts inside it already.
    void print_account() {
        // Comparing with screen_ and then replacing it makes each account cover only what happened
        // since the last one.
        Screen now = screen_of(session_.model());
        if (const std::string changes = account(screen_, now); !changes.empty())
            out_ << "changed: " << changes << "\n";
        screen_ = std::move(now);
    }

    std::string waiting_prompt() const {
        for (XeqT_Dbox d : xeq::ui::dialogs())
            if (auto v = xeq::ui::view(d); v && v->blocked) return v->title;
        return {};
    }

    void report_waiting_windows() {
        for (XeqT_Dbox d : xeq::ui::dialogs()) {
            const auto v = xeq::ui::view(d);
            // Only prompts and choosers wait for an answer; an open Dialog is left for close_all.
            if (v->kind == DialogKind::Prompt)
                fail("the input ended while the prompt '" + v->title + "' waits for an answer");
            else if (v->kind == DialogKind::Chooser)
                fail("the input ended while the chooser '" + v->title + "' waits for a choice");
        }
    }

    // The dialog a command names: a definition name, "prompt" or "chooser".
    static XeqT_Dbox dialog_named(const std::string& name, std::string* error) {
        const XeqT_Dbox d = xeq::ui::find_dialog(name);
        // Example: prompt gives "no open prompt", while info gives "no open dialog 'info'".
        if (!d)
            *error = "no open " + (name == "prompt" || name == "chooser" ? name : "dialog '" + name + "'");
        return d;
    }

    template <typename Act>
    static std::string on_dialog(const std::string& name, Act act) {
        std::string error;
        const XeqT_Dbox d = dialog_named(name, &error);
        // act runs only on a found dialog; otherwise the lookup's message is returned as the
        // error.
        return d ? act(d) : error;
    }

    // ---- the commands ------------------------------------------------------
    std::string help(const Words&) {
        out_ << "commands (DIALOG: the name of an open dialog, as show lists it; quote texts with blanks):\n";
        // Each usage is padded to 34 columns so that the help texts line up.
        for (const Command& c : commands())
            out_ << "  " << std::left << std::setw(34) << c.usage << c.help << "\n";
        out_ << "routing tables for the analysis: menu \"" << kRunSimulationItem
             << "\" computes them from the model as it is now\n"
                "  and writes <model name>.atv.xml beside it when the model's routing-table export is on\n"
                "  (the analysis window's Configure page); run it again after a change\n"
             << "where packets go: select a router or host, menu \"" << kTraceRouteItem
             << "\", then type prompt " << xeq::ui::kPromptField
             << " A.B.C.D and answer OK:\n"
                "  each branch is drawn in the colour of its fate, which the messages say\n";
        return {};
    }

    std::string menu(const Words& w) {
        // The rest of the line is rejoined with single blanks, so an item with blanks can be named
        // unquoted; xeq::ui returns why it could not run.
        if (w.size() > 1) return xeq::ui::run_menu_item(joined(w, 1));
        if (xeq::ui::menu().empty()) out_ << "the menu is empty\n";
        for (const auto& item : xeq::ui::menu()) out_ << "  " << item.text << "\n";
        return {};
    }

    std::string show(const Words& w) {
        // show all lists hidden windows too, show NAME only that window, whether visible or not,
        // and a bare show the visible ones.
        const bool all = w.size() > 1 && w[1] == "all";
        XeqT_Dbox only = nullptr;
        if (w.size() > 1 && !all) {
            std::string error;
            if (!(only = dialog_named(w[1], &error))) return error;
        }
        bool any = false;
        for (XeqT_Dbox d : xeq::ui::dialogs()) {
            const auto v = xeq::ui::view(d);
            if (!v || (only && d != only) || (!only && !all && !v->visible)) continue;
            print_window(*v, out_);
            any = true;
        }
        // The popup menu is listed unless one window was named, numbered from 1 since popup also
        // takes an entry's number.
        if (auto items = xeq::ui::popup_menu(); items && !only) {
            out_ << "popup menu:";
            for (size_t i = 0; i < items->size(); ++i) out_ << " " << i + 1 << ") " << (*items)[i];
            out_ << "\n";
            any = true;
        }
        if (!any) out_ << "no window is open\n";
        return {};
    }

    std::string model(const Words&) {
        const XeqT_Model_Handle m = session_.model();
        const std::vector<std::string> selected = selected_objects(m);
        out_ << "selected:";
        for (const std::string& name : selected) out_ << " " << name;
        if (selected.empty()) out_ << " nothing";
        const std::string zoom = zoom_target(m);
        out_ << "\nzoomed to: " << (zoom.empty() ? "the whole model" : zoom) << "\n";
        for (const auto& [object, icon] : marked_objects(m))
            out_ << "marked: " << object << " [" << icon << "]\n";
        for (int i = 0; i < Xeq_Topo_Object_Count_Get(m, XEQC_OBJ_PATH); ++i) {
            const XeqT_Obj_Handle path = Xeq_Topo_Object_Get(m, XEQC_OBJ_PATH, i);
            char kind[XEQC_ATTR_TEXT_SIZE] = "";
            // The path's model attribute is printed as its kind; a failed read leaves it empty.
            Xeq_Obj_Attr_Value_Get(path, "model", XEQC_VALUE_TEXT, kind, sizeof kind);
            out_ << "path: " << Xeq_Obj_Hname_Get(path, 0) << " (" << kind << "):";
            XeqT_Obj_List route = Xeq_Obj_List_Create();
            // The route's objects are printed in order, with arrows between them.
            Xeq_Obj_Path_Route_Get(path, route);
            for (int r = 0; r < Xeq_Obj_List_Size(route); ++r)
                out_ << (r ? " -> " : " ") << Xeq_Obj_Hname_Get(Xeq_Obj_List_Object_Get(route, r), 0);
            Xeq_Obj_List_Destroy(route);
            out_ << "\n";
        }
        return {};
    }

    std::string select(const Words& w) {
        // The first name whose selection fails ends the command with an error; names before it
        // stay selected.
        for (size_t i = 1; i < w.size(); ++i) {
            const XeqT_Obj_Handle obj = Xeq_Obj_From_Hname_Get(session_.model(), w[i].c_str());
            if (!Xeq_Obj_Selected_Status_Set(obj, 1)) return "the model has no object '" + w[i] + "'";
        }
        return {};
    }

    std::string deselect(const Words& w) {
        const XeqT_Model_Handle m = session_.model();
        // With no names the whole current selection is cleared, through a list of it.
        if (w.size() == 1) {
            XeqT_Obj_List selected = Xeq_Obj_List_Create();
            Xeq_Model_Selected_List_Get(m, selected);
            for (int i = 0; i < Xeq_Obj_List_Size(selected); ++i)
                Xeq_Obj_Selected_Status_Set(Xeq_Obj_List_Object_Get(selected, i), 0);
            Xeq_Obj_List_Destroy(selected);
        }
        for (size_t i = 1; i < w.size(); ++i)
            if (!Xeq_Obj_Selected_Status_Set(Xeq_Obj_From_Hname_Get(m, w[i].c_str()), 0))
                return "the model has no object '" + w[i] + "'";
        return {};
    }

    std::string attr(const Words& w) {
        const XeqT_Obj_Handle obj = Xeq_Obj_From_Hname_Get(session_.model(), w[1].c_str());
        if (Xeq_Obj_Invalid(obj)) return "the model has no object '" + w[1] + "'";
        // The attribute path is the rest of the line rejoined, so a path with blanks need not be
        // quoted; its value is read as text.
        const std::string path = joined(w, 2);
        char value[XEQC_ATTR_TEXT_SIZE];
        if (!Xeq_Obj_Attr_Value_Get(obj, path.c_str(), XEQC_VALUE_TEXT, value, sizeof value))
            return "'" + w[1] + "' has no attribute '" + path + "'";
        out_ << w[1] << ": " << path << " = " << value << "\n";
        return {};
    }

    std::string save(const Words& w) {
        // With no PATH the model is saved over the path the host gives for it; on failure the
        // host's error text is returned.
        const std::string path = w.size() > 1 ? w[1] : Xeq_Host_Model_Path_Get(session_.model());
        char error[1024] = "";
        if (!Xeq_Host_Model_Save(session_.model(), path.c_str(), error, sizeof error)) return error;
        out_ << "saved " << path << "\n";
        return {};
    }

    std::string answer(const Words& w) {
        // Only the first word after answer names the button.
        return on_dialog("prompt", [&](XeqT_Dbox d) { return xeq::ui::answer(d, w[1]); });
    }

    std::string choose(const Words& w) {
        return on_dialog("chooser", [&](XeqT_Dbox d) { return xeq::ui::choose(d, joined(w, 1)); });
    }

    std::string cancel(const Words&) {
        return on_dialog("chooser", [](XeqT_Dbox d) { return xeq::ui::cancel(d); });
    }

    std::string popup(const Words& w) {
        // A bare popup or popup none dismisses the popup menu; otherwise the rest of the line
        // names an entry by its text or number.
        if (w.size() == 1 || w[1] == "none") return xeq::ui::dismiss_popup();
        return xeq::ui::pick_popup(joined(w, 1));
    }

    std::string draw(const Words& w) {
        // --labels is recognized only as the next-to-last of at least four words: draw a.svg
        // --labels all draws every label, while draw --labels all writes to a file named --labels
        // all.
        const bool labelled = w.size() > 3 && w[w.size() - 2] == "--labels";
        const auto labels = labelled ? path_labels_named(w.back()) : PathLabels::hover;
        // path_labels_named gives nothing for a word it does not know, which is refused here;
        // without --labels the default is hover.
        if (!labels) return "--labels is hover or all";
        const std::string path = joined(Words(w.begin(), w.end() - (labelled ? 2 : 0)), 1);
        if (const std::string error = session_.draw(path, *labels); !error.empty()) return error;
        out_ << "drew " << path << "\n";
        return {};
    }

    std::string echo(const Words& w) {
        out_ << joined(w, 1) << "\n";
        return {};
    }

    // ---- attributes that plug-ins give meaning to ----------------------------
    const AttributeDefinition* attribute_definition(XeqT_Obj_Handle obj, const std::string& path) const {
        char object_model[XEQC_ATTR_TEXT_SIZE] = "";
        // The plug-in's definition is looked up by the object's model attribute and the attribute
        // path; a failed read leaves the model empty.
        Xeq_Obj_Attr_Value_Get(obj, "model", XEQC_VALUE_TEXT, object_model, sizeof object_model);
        return session_.plugins_->attribute(object_model, path);
    }

    std::string choices(const Words& w) {
        const XeqT_Obj_Handle obj = Xeq_Obj_From_Hname_Get(session_.model(), w[1].c_str());
        if (Xeq_Obj_Invalid(obj)) return "the model has no object '" + w[1] + "'";
        const std::string path = joined(w, 2);
        const AttributeDefinition* definition = attribute_definition(obj, path);
        if (!definition || definition->choices.empty())
            return "no plug-in gives the choices of '" + path + "'";
        // The choices function is found among the plug-ins by the name the definition gives and
        // cast to the choices signature; only the object, path, model and list are passed, the six
        // other arguments null.
        const auto proc =
            reinterpret_cast<XeqT_Attr_Choices_Proc>(session_.plugins_->find(definition->choices));
        const std::unique_ptr<QovT_Textlist, void (*)(QovT_Textlist*)> list(Qov_Textlist_Create(),
                                                                            Qov_Textlist_Destroy);
        proc(obj, path.c_str(), session_.model(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             list.get());
        out_ << w[1] << ": " << path << " choices:";
        for (int i = 0; i < Qov_Textlist_Count(list.get()); ++i)
            out_ << " [" << Qov_Textlist_Line_Get(list.get(), i) << "]";
        out_ << (Qov_Textlist_Count(list.get()) == 0 ? " none\n" : "\n");
        return {};
    }

    std::string edit(const Words& w) {
        const XeqT_Obj_Handle obj = Xeq_Obj_From_Hname_Get(session_.model(), w[1].c_str());
        if (Xeq_Obj_Invalid(obj)) return "the model has no object '" + w[1] + "'";
        // Only the third word is the attribute, so an attribute with blanks must be quoted; the
        // value is the rest of the line.
        const std::string& path = w[2];
        const std::string value = joined(w, 3);
        if (const AttributeDefinition* definition = attribute_definition(obj, path);
            definition && !definition->click.empty()) {
            const auto click =
                reinterpret_cast<XeqT_Attr_Click_Proc>(session_.plugins_->find(definition->click));
            // When the plug-in's click function answers 1 for this attribute, the edit is refused
            // before any value is set.
            if (click(obj, path.c_str()) == 1)
                return "'" + path + "' of '" + w[1] + "' is read-only: it cannot be edited in place";
        }
        if (!Xeq_Obj_Attr_Value_Set(obj, path.c_str(), XEQC_VALUE_TEXT, value.c_str()))
            return "'" + w[1] + "' has no attribute '" + path + "' that takes '" + value + "'";
        out_ << w[1] << ": " << path << " = " << value << "\n";
        return {};
    }

    Session& session_;
    std::istream& in_;
    std::ostream& out_;
    bool interactive_;
    bool failed_ = false;
    bool quit_ = false;
    // Events raised before this Loop was built count as printed.
    int printed_events_ = Xeq_Host_Event_Count();
    Screen screen_; // as the last account left it
};

const std::vector<Session::Loop::Command>& Session::Loop::commands() {
    using L = Session::Loop;
    // Built once; its order is the order help lists and the order perform and complete search. The
    // number after each function is the minimum argument count, and the ControlKind, where given,
    // is what completion offers for CONTROL.
    static const std::vector<Command> table = {
        {"help", "help", "this list", &L::help, 0},
        {"menu", "menu [ITEM]", "list the host menu, or run an item", &L::menu, 0},
        {"show", "show [DIALOG|all]", "the open windows (all: hidden ones too) with every control", &L::show,
         0},
        {"type", "type DIALOG CONTROL TEXT", "type into a text edit (\"\" empties it)",
         [](L&, const Words& w) {
             // TEXT is the rest of the line; with only DIALOG and CONTROL given it is empty, so
             // the edit is emptied.
             return on_dialog(w[1], [&](XeqT_Dbox d) { return xeq::ui::type_text(d, w[2], joined(w, 3)); });
         },
         2, ControlKind::Edit},
        {"toggle", "toggle DIALOG CONTROL on|off", "set a toggle",
         [](L&, const Words& w) {
             // This check comes before the dialog lookup, so a wrong word fails even when the
             // dialog is missing.
             if (w[3] != "on" && w[3] != "off") return std::string("a toggle is set on or off");
             return on_dialog(w[1], [&](XeqT_Dbox d) { return xeq::ui::set_toggle(d, w[2], w[3] == "on"); });
         },
         3, ControlKind::Toggle},
        {"pick", "pick DIALOG CONTROL ENTRY", "pick an entry of a popup",
         [](L&, const Words& w) {
             return on_dialog(w[1], [&](XeqT_Dbox d) { return xeq::ui::pick_entry(d, w[2], joined(w, 3)); });
         },
         3, ControlKind::Popup},
        {"press", "press DIALOG BUTTON", "press a button",
         [](L&, const Words& w) {
             return on_dialog(w[1], [&](XeqT_Dbox d) { return xeq::ui::press(d, w[2]); });
         },
         2},
        {"move", "move DIALOG X Y", "drag a window to X, Y on the screen",
         [](L&, const Words& w) {
             int x = 0, y = 0;
             // Both coordinates must be whole numbers within ±100000.
             if (!whole_number(w[2], &x) || !whole_number(w[3], &y))
                 return std::string("X and Y are whole numbers");
             return on_dialog(w[1], [&](XeqT_Dbox d) { return xeq::ui::move(d, x, y); });
         },
         3},
        {"close", "close DIALOG", "close a window with its close box",
         [](L&, const Words& w) { return on_dialog(w[1], [](XeqT_Dbox d) { return xeq::ui::close(d); }); },
         1},
        {"answer", "answer BUTTON", "press a button of the open prompt (OK, Cancel)", &L::answer, 1},
        {"choose", "choose PATH", "choose a file or directory in the open chooser", &L::choose, 1},
        {"cancel", "cancel", "cancel the open chooser", &L::cancel, 0},
        {"popup", "popup ENTRY|none", "pick an entry (text or number) of the popup menu, or dismiss it",
         &L::popup, 0},
        {"click", "click OBJECT [left|right]", "click an object (right, the default: its popup menu)",
         [](L& l, const Words& w) {
             // Without a side the click is a right click, which opens the object's popup menu;
             // left selects.
             if (w.size() > 2 && w[2] != "left" && w[2] != "right") return std::string("click left or right");
             const XeqT_Obj_Handle obj = Xeq_Obj_From_Hname_Get(l.session_.model(), w[1].c_str());
             if (Xeq_Obj_Invalid(obj)) return "the model has no object '" + w[1] + "'";
             return xeq::ui::click(obj, w.size() > 2 && w[2] == "left" ? xeq::ui::kClickSelect
                                                                       : xeq::ui::kClickMenu);
         },
         1},
        {"select", "select OBJECT...", "select objects of the model by name", &L::select, 1},
        {"deselect", "deselect [OBJECT...]", "deselect objects (all without names)", &L::deselect, 0},
        {"model", "model", "the model's selection, zoom target, marked objects and drawn paths", &L::model,
         0},
        {"attr", "attr OBJECT ATTRIBUTE", "print an attribute of an object", &L::attr, 2},
        {"save", "save [PATH]", "save the model (to where it came from)", &L::save, 0},
        {"draw", "draw FILE.svg [--labels all]",
         "write a picture of the model as it is shown now (with every path's label)", &L::draw, 1},
        {"echo", "echo TEXT", "print a line", &L::echo, 0},
        {"quit", "quit", "end the session",
         [](L& l, const Words&) {
             // Only the flag is set: the command returns, and next_act then returns false, ending
             // this loop and any loop waiting around it.
             l.quit_ = true;
             return std::string();
         },
         0},
        {"choices", "choices OBJECT ATTRIBUTE", "the choices a plug-in gives for an attribute", &L::choices,
         2},
        {"edit", "edit OBJECT ATTRIBUTE VALUE", "edit an attribute in place (quote an ATTRIBUTE with blanks)",
         &L::edit, 2},
    };
    return table;
}

std::optional<std::vector<std::string>> split_command_line(const std::string& line) {
    // Lets callers outside this file split a line exactly as the session does.
    return split_words(line);
}

std::unique_ptr<PluginSet> load_plugins(const std::vector<std::string>& plugins) {
    auto set = std::make_unique<PluginSet>();
    // Plug-ins are loaded in the order given, before the model is opened by the delegated
    // constructor.
    for (const std::string& path : plugins) set->load(path);
    return set;
}

Session::Session(const Options& options) : Session(load_plugins(options.plugins), options.model) {}

Session::Session(std::unique_ptr<PluginSet> plugins, const std::string& model)
    : plugins_(std::move(plugins)), layouts_(std::make_unique<ModelLayouts>()) {
    char error[1024] = "";
    // The model is loaded first; on failure the host's message is thrown and nothing further is
    // set up.
    model_ = Xeq_Host_Model_Load(model.c_str(), error, sizeof error);
    if (!model_) throw HostError(error);
    // While the session lives, the model's own directory is searched after the preference's
    // directories.
    model_directory_ = std::make_unique<ModelDirectoryInUse>(directory_of(model));
    Xeq_Host_Model_Current_Set(model_);
    // The host's own items, after the plug-ins': the menu goes with them.
    xeq::ui::add_menu_item({kRunSimulationItem, "", [this] { run_simulation_item(model_, runs_); }});
    xeq::ui::add_menu_item(
        {kTraceRouteItem, "", [item = std::make_shared<TraceRouteItem>(model_)] { item->run(); }});
    // Picture styles are the plug-ins' ones with the trace-route path styles appended, so pictures
    // show traced paths in their own styles.
    styles_ = plugins_->picture_styles();
    for (PathStyle& style : trace_path_styles()) styles_.paths.push_back(std::move(style));
}

Session::~Session() {
    xeq::ui::close_all(); // when run() never ran
    // The model closes before its directory is released and the plug-ins are unloaded.
    Xeq_Host_Model_Close(model_);
    model_directory_.reset();
    plugins_.reset();
}

int Session::run(std::istream& in, std::ostream& out, bool interactive) {
    // The host's echo setting is saved so that it can be restored after the loop.
    const int echo = Xeq_Host_Echo_Get();
    Xeq_Host_Echo_Set(0); // events are shown in the session's own output
    // What the session shows comes from the model and the plug-ins: none of
    // their control characters reaches the terminal.
    PrintableStreambuf printable(out.rdbuf());
    std::ostream shown(&printable);
    // The loop writes only through the filtering stream, never to out directly.
    Loop loop(*this, in, shown, interactive);
    const int status = loop.run();
    Xeq_Host_Echo_Set(echo);
    return status;
}

std::string Session::act(const std::vector<std::string>& words) {
    if (words.empty()) return {};
    // The Loop is built only to reach perform; its run is never called, so no events or accounts
    // are printed.
    std::istringstream nothing;
    std::ostringstream shown; // a command prints its table, not the screens on the way
    Loop loop(*this, nothing, shown, false);
    struct DismissingPrompts {
        DismissingPrompts() {
            // While the command runs, a prompt it blocks on is answered OK at once; the nested
            // loop reports false when no prompt is open or the answer fails. The destructor clears
            // the event loop again, even when perform throws.
            xeq::ui::set_event_loop([] {
                const XeqT_Dbox prompt = xeq::ui::find_dialog("prompt");
                return prompt && xeq::ui::answer(prompt, "OK").empty();
            });
        }
        ~DismissingPrompts() { xeq::ui::set_event_loop(nullptr); }
    } dismissing;
    // Returns perform's error text, empty on success.
    return loop.perform(words);
}

Session::Completion Session::complete(const std::string& line) const { return Loop::complete(*this, line); }

std::string Session::picture(PathLabels labels, PictureFor picture_for) const {
    // The layout comes from layouts_, looked up for this model.
    return model_picture_svg(model_, layouts_->of(model_), styles_, labels, picture_for);
}

std::string Session::draw(const std::string& path, PathLabels labels) const {
    // replace_file returns an errno value, 0 on success, which strerror turns into the message.
    if (const int error = hostfiles::replace_file(path, picture(labels)); error != 0)
        return "cannot write the picture '" + path + "': " + std::strerror(error);
    return {};
}

std::string run_session(const Session::Options& options, const std::string& script, int* status) {
    // The script runs as a non-interactive session, so its commands are echoed and any error makes
    // the status 1; the whole transcript is returned, and the status is stored only when asked
    // for.
    std::istringstream in(script);
    std::ostringstream out;
    Session session(options);
    const int result = session.run(in, out);
    if (status) *status = result;
    return out.str();
}

} // namespace xeqhost
