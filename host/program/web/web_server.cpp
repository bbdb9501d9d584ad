#include "web_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "commands.hpp"
#include "model_directories.hpp"
#include "plugin_loader.hpp"
#include "plugin_paths.hpp"
#include "utf8.hpp"
#include "web_assets.hpp"
#include "xeq_host.h"
#include "xeq_ui.hpp"

namespace xeqhost {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Reply {
    int status = 200;
    std::string body;
    std::string type = "application/json";
};

// Names and texts from outside (file names, model texts) need not be UTF-8:
// what is not goes out as U+FFFD rather than failing the reply.
Reply json_reply(const json& body, int status = 200) {
    return {status, body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json"};
}
Reply error_reply(const std::string& why, int status) { return json_reply({{"error", why}}, status); }

// ---- the queue between the HTTP workers and the UI thread -----------------------

// HTTP workers only queue requests; the UI thread, where every plug-in
// handler runs, carries them out one at a time. A handler blocked on a
// prompt keeps taking requests through the event loop, so the page can
// answer it.
class RequestQueue {
public:
    using Job = std::function<Reply()>;

    // From a worker: waits until the UI thread has carried the job out, or
    // has released it early because it waits for the user (see release).
    Reply run(Job job) {
        auto entry = std::make_shared<Entry>();
        entry->job = std::move(job);
        std::future<Reply> reply = entry->reply.get_future();
        {
            std::lock_guard lock(mutex_);
            if (closed_) return error_reply("the server is stopping", 503);
            waiting_.push_back(entry);
        }
        ready_.notify_one();
        try {
            return reply.get();
        } catch (const std::future_error&) {
            return error_reply("the server stopped before carrying the request out", 503);
        }
    }

    // From the UI thread: carries out the next request; false once closed.
    bool serve_one() {
        release_running(); // an act running below this one waits for the user
        std::shared_ptr<Entry> entry;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
            if (closed_) return false;
            entry = waiting_.front();
            waiting_.pop_front();
        }
        serve(entry);
        return true;
    }

    // From the UI thread, between the steps of a long act: carries out the
    // requests waiting now, waiting for none (those that come meanwhile
    // wait for the next step, so that the act goes on); false once closed.
    // The act's own page is answered as soon as another request is served.
    bool serve_waiting() {
        size_t waiting = 0;
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            waiting = waiting_.size();
        }
        if (waiting > 0) release_running();
        for (; waiting > 0; --waiting) {
            std::shared_ptr<Entry> entry;
            {
                std::lock_guard lock(mutex_);
                if (closed_) return false;
                entry = waiting_.front();
                waiting_.pop_front();
            }
            serve(entry);
        }
        return true;
    }

    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            waiting_.clear(); // their workers learn it from the broken promise
        }
        ready_.notify_all();
    }

private:
    struct Entry {
        Job job;
        std::promise<Reply> reply;
        bool released = false;
    };

    void serve(const std::shared_ptr<Entry>& entry) {
        running_.push_back(entry);
        Reply reply = carry_out(entry->job);
        running_.pop_back();
        if (!entry->released)
            entry->reply.set_value(std::move(reply));
        else if (reply.status != 200)
            late_error(reply);
    }

    // A job that fails is answered as a server error, so that its worker is
    // answered and the UI thread goes on serving the page.
    static Reply carry_out(const Job& job) {
        try {
            return job();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "xeqhost serve: a request failed: %s\n", e.what());
            return error_reply(std::string("the request failed: ") + e.what(), 500);
        } catch (...) {
            std::fprintf(stderr, "xeqhost serve: a request failed\n");
            return error_reply("the request failed", 500);
        }
    }

    // The act the UI thread is inside of is held in a prompt's wait: its
    // page gets its answer now, so that it can go on and answer the prompt.
    void release_running() {
        if (running_.empty() || running_.back()->released) return;
        running_.back()->released = true;
        running_.back()->reply.set_value(json_reply({{"error", ""}, {"waiting", true}}));
    }

    // Why an act failed after its page was answered: into the event log,
    // where the page shows messages.
    static void late_error(const Reply& reply) {
        const json body = json::parse(reply.body, nullptr, false);
        if (body.is_object() && body.contains("error"))
            Xeq_Host_Event_Add(("error: " + body["error"].get<std::string>()).c_str());
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Entry>> waiting_;
    bool closed_ = false;
    std::vector<std::shared_ptr<Entry>> running_; // UI thread only, innermost last
};

// ---- the directories the page may see -------------------------------------------

// Choosers show the model directories and the directory the server
// started in, as they were when it started, and nothing outside them: what
// the page does later (a folder added to "mod_dirs" through a prompt) never
// widens them.
class AllowedDirectories {
public:
    AllowedDirectories() : start_(fs::current_path()), roots_(roots_now(start_)) {}

    const fs::path& start() const { return start_; }
    const std::vector<fs::path>& roots() const { return roots_; }

    // The path made absolute with its links resolved (a file that does not
    // exist yet by its directory, a link to one by its target), or nullopt
    // when it lies outside.
    std::optional<fs::path> resolve(const std::string& text) const {
        if (text.empty()) return std::nullopt;
        const auto real = real_path(start_ / fs::path(text));
        return real && within_roots(*real) ? real : std::nullopt;
    }

    // Whether text names a place that lies outside (a text that names none,
    // too long for a file name say, does not).
    bool leads_outside(const std::string& text) const {
        const auto real = real_path(start_ / fs::path(text));
        return real && !within_roots(*real);
    }

private:
    static std::vector<fs::path> roots_now(const fs::path& start) {
        std::vector<fs::path> roots{start};
        for (const std::string& dir : model_directories()) {
            std::error_code error;
            const fs::path real = fs::canonical(start / dir, error);
            if (!error && fs::is_directory(real, error) &&
                std::find(roots.begin(), roots.end(), real) == roots.end())
                roots.push_back(real);
        }
        return roots;
    }

    // weakly_canonical resolves the links of the part that exists and keeps
    // the rest as names, so a link whose target does not exist yet stays a
    // name there: it is the last part lstat finds. Such a link is replaced
    // by its target and the path resolved again.
    static std::optional<fs::path> real_path(fs::path path) {
        for (int hops = 0; hops < 40; ++hops) {
            std::error_code error;
            const fs::path real = fs::weakly_canonical(path, error);
            if (error) return std::nullopt;
            fs::path found = real;
            std::vector<fs::path> rest;
            while (!fs::exists(fs::symlink_status(found, error)) && found.has_relative_path()) {
                rest.push_back(found.filename());
                found = found.parent_path();
            }
            if (!fs::is_symlink(fs::symlink_status(found, error))) return real;
            const fs::path target = fs::read_symlink(found, error);
            if (error) return std::nullopt;
            path = found.parent_path() / target;
            for (auto part = rest.rbegin(); part != rest.rend(); ++part) path /= *part;
        }
        return std::nullopt; // a loop of links
    }

    bool within_roots(const fs::path& real) const {
        return std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) {
            return std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
        });
    }

    fs::path start_;
    std::vector<fs::path> roots_;
};

// ---- the page's view of the user-interface model --------------------------------

const char* const kKindNames[] = {"edit", "toggle", "popup", "button", "table", "label"};

std::string hex_color(XeqT_Color color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
    return text;
}

json bounds_json(const XeqT_Dbox_Bounds& b) {
    return {{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}};
}

json table_json(const xeq::ui::TableView& t) {
    json backgrounds = json::array();
    for (const auto& b : t.backgrounds) backgrounds.push_back(b ? json(hex_color(*b)) : json(nullptr));
    return {{"widths", t.widths}, {"header", t.header}, {"rows", t.rows}, {"backgrounds", backgrounds}};
}

json control_json(const xeq::ui::ControlView& c) {
    json out = {{"name", c.name},   {"kind", kKindNames[static_cast<int>(c.kind)]},
                {"label", c.label}, {"text", c.text},
                {"value", c.value}, {"entries", c.entries},
                {"acts", c.acts},   {"at", bounds_json(c.at)}};
    if (c.table) out["table"] = table_json(*c.table);
    return out;
}

// A window's id in the page: its handle's value, looked up among the open
// windows before use, so that a stale or made-up id is only an error.
std::string window_id(XeqT_Dbox dbox) { return std::to_string(reinterpret_cast<std::uintptr_t>(dbox)); }

json window_json(const xeq::ui::DialogView& v) {
    static const char* const kinds[] = {"dialog", "prompt", "chooser"};
    json out = {{"id", window_id(v.handle)},
                {"kind", kinds[static_cast<int>(v.kind)]},
                {"name", v.name},
                {"title", v.title},
                {"visible", v.visible},
                {"blocked", v.blocked},
                {"bounds", bounds_json(v.bounds)},
                {"controls", json::array()}};
    for (const auto& c : v.controls) out["controls"].push_back(control_json(c));
    if (!v.default_button.empty()) out["default_button"] = v.default_button;
    if (v.kind == xeq::ui::DialogKind::Prompt) {
        out["lines"] = v.lines;
        out["buttons"] = v.buttons;
    }
    if (v.kind == xeq::ui::DialogKind::Chooser) {
        out["directory"] = v.chooser_mode == 1;
        out["save"] = v.chooser_save;
        out["start_dir"] = v.start_dir;
        out["file_types"] = v.file_types;
    }
    return out;
}

json entry_json(const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    json out = {{"name", name}, {"directory", false}};
    std::error_code error;
    out["directory"] = entry.is_directory(error);
    if (!is_utf8(name))
        out["error"] = "the name is not UTF-8: the page cannot name this file";
    else if (error)
        out["error"] = error.message();
    return out;
}

// Carries out the page's requests on the UI thread.
class Face {
public:
    explicit Face(Session& session) : session_(session) {}

    // What the page shows; the picture only when it differs from the one
    // the page has (by its hash), the events from the page's count on. A
    // page that has the screen of this version already gets only the new
    // events: an idle poll builds, sends and draws nothing.
    Reply state(int events_from, const std::string& picture_hash, const std::string& version) {
        const Screen& screen = current_screen();
        const int count = Xeq_Host_Event_Count();
        json events = json::array();
        for (int i = std::clamp(events_from, 0, count); i < count; ++i)
            events.push_back(Xeq_Host_Event_Get(i));
        json out = {{"version", screen.version}, {"events", events}, {"event_count", count}};
        if (const auto run = session_.runs().running()) out["running"] = *run;
        if (version == screen.version) {
            out["unchanged"] = true;
            return json_reply(out);
        }
        out.update(screen.view);
        const Picture& picture = current_picture();
        out["picture_hash"] = picture.hash;
        if (picture.hash != picture_hash) out["picture"] = picture.svg;
        return json_reply(out);
    }

    // One act of the user: {"act": ..., and its fields}. The reply's
    // "error" is empty when it was done, else why not.
    Reply act(const json& request) {
        if (const auto run = session_.runs().running(); run && !goes_on_beside_a_run(request))
            return error_reply(*run + " is running: wait for its end, or cancel it", 409);
        const ActCounted counted(acts_);
        std::optional<ActCounted> may_change_model;
        if (const auto it = request.find("act"); it == request.end() || (*it != "move" && *it != "stop"))
            may_change_model.emplace(model_changes_);
        try {
            if (const std::string question = replace_question(request); !question.empty())
                return json_reply({{"error", question}, {"confirm", question}}, 409);
            const std::string error = carry_out(request);
            return json_reply({{"error", error}}, error.empty() ? 200 : 422);
        } catch (const json::exception&) {
            return error_reply("the act lacks a field or has one of the wrong type", 400);
        }
    }

    // A directory's entries for a chooser. An entry that cannot be looked at
    // says why on its own, so that one bad name does not hide the others.
    Reply files(const std::string& dir) const {
        const auto real = allowed_.resolve(dir.empty() ? allowed_.start().string() : dir);
        if (!real) return error_reply("'" + dir + "' is not a directory the page may see", 403);
        std::error_code error;
        fs::directory_iterator listing(*real, error);
        json entries = json::array();
        for (; !error && listing != fs::directory_iterator(); listing.increment(error))
            entries.push_back(entry_json(*listing));
        if (error) return error_reply("'" + real->string() + "' cannot be listed: " + error.message(), 404);
        std::sort(entries.begin(), entries.end(),
                  [](const json& a, const json& b) { return a["name"] < b["name"]; });
        json roots = json::array();
        for (const fs::path& root : allowed_.roots()) roots.push_back(root.string());
        json out = {{"dir", real->string()}, {"entries", entries}, {"roots", roots}};
        if (allowed_.resolve(real->parent_path().string())) out["parent"] = real->parent_path().string();
        return json_reply(out);
    }

private:
    struct Picture {
        std::string svg, hash;
        unsigned long drawn_after = 0; // model_changes_ when drawn
    };

    // All the page shows but the events and the picture, and the version
    // the page names it by.
    struct Screen {
        json view;
        std::string version;
        unsigned long built_after = 0; // acts_ when built
    };

    // Counts an act as it starts and as it ends: a handler may change the
    // model on either side of a prompt it waits in.
    struct ActCounted {
        unsigned long& acts;
        explicit ActCounted(unsigned long& count) : acts(++count) {}
        ~ActCounted() { ++acts; }
        ActCounted(const ActCounted&) = delete;
        ActCounted& operator=(const ActCounted&) = delete;
    };

    // While a run of the host's own goes (it reads the model, and writes
    // the tables of what it read), only the acts that neither run a handler
    // nor change the model are carried out: its cancel, and moving a window.
    // The others are refused at once rather than held: held for the whole
    // run, their connections would run out of time.
    static bool goes_on_beside_a_run(const json& request) {
        const auto act = request.find("act");
        return act != request.end() && (*act == "stop" || *act == "move");
    }

    // The model and the windows change only in the user's acts while the
    // server runs (the plug-ins run in nothing else), so the screen is
    // built and the picture drawn again only after one: the page's polls in
    // between cost neither. Moving a window runs no handler, so it leaves
    // the picture as it was.
    const Picture& current_picture() {
        if (!picture_ || picture_->drawn_after != model_changes_) {
            std::string svg = session_.picture(PathLabels::hover, PictureFor::page);
            const std::string hash = std::to_string(std::hash<std::string>{}(svg));
            picture_ = Picture{std::move(svg), hash, model_changes_};
        }
        return *picture_;
    }

    const Screen& current_screen() {
        if (screen_ && screen_->built_after == acts_) return *screen_;
        json windows = json::array();
        for (XeqT_Dbox d : xeq::ui::dialogs())
            if (const auto v = xeq::ui::view(d)) windows.push_back(window_json(*v));
        json menu = json::array();
        for (const auto& item : xeq::ui::menu()) menu.push_back(item.text);
        const XeqT_Obj_Handle zoom = Xeq_Model_Zoom_Target_Get(session_.model());
        json view = {{"model", Xeq_Host_Model_Path_Get(session_.model())},
                     {"windows", windows},
                     {"menu", menu},
                     {"zoom",
                      {{"object", zoom ? json(Xeq_Obj_Hname_Get(zoom, 0)) : json(nullptr)},
                       {"count", Xeq_Host_Model_Zoom_Count_Get(session_.model())}}}};
        if (const auto popup = xeq::ui::popup_menu()) view["popup"] = *popup;
        screen_ = Screen{std::move(view), std::to_string(acts_), acts_};
        return *screen_;
    }

    static XeqT_Dbox window_named(const json& request, std::string* error) {
        const std::string id = request.at("dialog").get<std::string>();
        for (XeqT_Dbox d : xeq::ui::dialogs())
            if (window_id(d) == id) return d;
        *error = "no open window with id '" + id + "' (it may have closed)";
        return nullptr;
    }

    template <typename Act>
    static std::string on_window(const json& request, Act act) {
        std::string error;
        const XeqT_Dbox d = window_named(request, &error);
        return d ? act(d) : error;
    }

    static std::string text(const json& request, const char* field) {
        return request.at(field).get<std::string>();
    }

    // A whole number in int's range; a fraction, or a number past the
    // range, is no place (get<int> would cut it to another).
    static std::optional<int> pixels(const json& request, const char* field) {
        const json& value = request.at(field);
        if (!value.is_number_integer()) throw json::type_error::create(302, "not a whole number", &value);
        if (value.is_number_unsigned())
            return value.get<std::uint64_t>() <= std::numeric_limits<int>::max()
                       ? std::optional<int>(static_cast<int>(value.get<std::uint64_t>()))
                       : std::nullopt;
        const std::int64_t n = value.get<std::int64_t>();
        return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()
                   ? std::optional<int>(static_cast<int>(n))
                   : std::nullopt;
    }

    std::string carry_out(const json& r) {
        using namespace xeq::ui;
        const std::string act = text(r, "act");
        if (act == "type")
            return on_window(
                r, [&](XeqT_Dbox d) { return type_allowed(d, text(r, "control"), text(r, "text")); });
        if (act == "toggle")
            return on_window(
                r, [&](XeqT_Dbox d) { return set_toggle(d, text(r, "control"), r.at("on").get<bool>()); });
        if (act == "pick")
            return on_window(
                r, [&](XeqT_Dbox d) { return pick_entry(d, text(r, "control"), text(r, "entry")); });
        if (act == "press") return on_window(r, [&](XeqT_Dbox d) { return press(d, text(r, "control")); });
        if (act == "move")
            return on_window(r, [&](XeqT_Dbox d) {
                const auto x = pixels(r, "x"), y = pixels(r, "y");
                return x && y ? move(d, *x, *y) : "a window moves to a whole number of pixels each way";
            });
        if (act == "close") return on_window(r, [](XeqT_Dbox d) { return xeq::ui::close(d); });
        if (act == "answer") return on_window(r, [&](XeqT_Dbox d) { return answer(d, text(r, "button")); });
        if (act == "choose")
            return on_window(r, [&](XeqT_Dbox d) { return choose_allowed(d, text(r, "path")); });
        if (act == "cancel") return on_window(r, [](XeqT_Dbox d) { return xeq::ui::cancel(d); });
        if (act == "popup") return pick_popup(text(r, "entry"));
        if (act == "dismiss") return dismiss_popup();
        if (act == "menu") return run_menu_item(text(r, "item"));
        if (act == "click") return click_object(text(r, "object"), text(r, "button"));
        if (act == "save") return save();
        if (act == "stop") return session_.runs().cancel() ? "" : "no run is going";
        return "no act '" + act + "'";
    }

    // Plug-ins read paths from text fields too (an import's folders): a
    // typed text that names a place in the file system outside the page's
    // directories is refused as a chosen path would be. A relative text is
    // a place under the start folder unless ".." or a link leads out; an
    // absolute one names a place when its first folder exists ("/24" does
    // not).
    std::string type_allowed(XeqT_Dbox dialog, const std::string& control, const std::string& typed) const {
        if (names_a_place(typed) && allowed_.leads_outside(typed))
            return "'" + typed + "' lies outside the directories the page may use";
        return xeq::ui::type_text(dialog, control, typed);
    }

    // An absolute text of one level may be no place at all (a prefix length
    // such as "/24"); one that goes deeper names a place whether or not its
    // folders exist yet, as a plug-in may create them.
    static bool names_a_place(const std::string& text) {
        const fs::path path(text);
        if (path.is_relative()) return !text.empty(); // from the start folder, where ".." and links lead out
        if (std::distance(path.begin(), path.end()) > 2) return true;
        std::error_code error;
        auto first = path.begin();
        return ++first != path.end() && fs::exists(fs::symlink_status(path.root_path() / *first, error));
    }

    std::string choose_allowed(XeqT_Dbox chooser, const std::string& path) const {
        const auto real = allowed_.resolve(path);
        if (!real) return "'" + path + "' lies outside the directories the page may use";
        if (saves(chooser) && is_open_model(*real))
            return "'" + path + "' is the open model: an export never replaces it";
        return xeq::ui::choose(chooser, real->string());
    }

    // A save chooser's choice of a file that exists is asked about first: the
    // page confirms and sends the act again with "replace".
    std::string replace_question(const json& r) const {
        if (r.at("act") != "choose" || r.value("replace", false)) return {};
        std::string error;
        const XeqT_Dbox chooser = window_named(r, &error);
        const auto real = chooser && saves(chooser) ? allowed_.resolve(text(r, "path")) : std::nullopt;
        std::error_code ignored;
        if (!real || !fs::is_regular_file(*real, ignored) || is_open_model(*real)) return {};
        return "Replace '" + real->string() + "'?";
    }

    static bool saves(XeqT_Dbox chooser) {
        const auto v = xeq::ui::view(chooser);
        return v && v->kind == xeq::ui::DialogKind::Chooser && v->chooser_save;
    }

    bool is_open_model(const fs::path& real) const {
        std::error_code error;
        return fs::equivalent(real, Xeq_Host_Model_Path_Get(session_.model()), error);
    }

    std::string click_object(const std::string& name, const std::string& button) const {
        if (button != "left" && button != "right") return "a click is left or right";
        const XeqT_Obj_Handle obj = Xeq_Obj_From_Hname_Get(session_.model(), name.c_str());
        if (Xeq_Obj_Invalid(obj)) return "the model has no object '" + name + "'";
        return xeq::ui::click(obj, button == "left" ? xeq::ui::kClickSelect : xeq::ui::kClickMenu);
    }

    std::string save() const {
        const std::string path = Xeq_Host_Model_Path_Get(session_.model());
        char error[1024] = "";
        if (!Xeq_Host_Model_Save(session_.model(), path.c_str(), error, sizeof error)) return error;
        Xeq_Host_Event_Add(("saved " + path).c_str());
        return {};
    }

    Session& session_;
    AllowedDirectories allowed_;
    unsigned long acts_ = 0;
    unsigned long model_changes_ = 0; // the acts that may have changed the model
    std::optional<Picture> picture_;
    std::optional<Screen> screen_;
};

// The page's act body read on the HTTP worker, carried out by carry_out
// (on the UI thread, through the queue) when it is a JSON object.
template <typename CarryOut>
Reply take_act(const std::string& body, CarryOut carry_out) {
    const json request = json::parse(body, nullptr, false);
    if (!request.is_object()) return error_reply("the act is not a JSON object", 400);
    return carry_out(request);
}

// ---- HTTP ----------------------------------------------------------------------

std::string random_token() {
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", random());
        token += part;
    }
    return token;
}

// The number text is, or fallback when it is none.
int whole_number(const std::string& text, int fallback) {
    size_t used = 0;
    try {
        const int n = std::stoi(text, &used);
        return used == text.size() ? n : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// ---- connections held to bounds -------------------------------------------------

// What one connection may take. The page's requests are small; a peer that
// sends more, or takes longer, is cut off before it holds memory or a
// thread for long. One request per connection keeps these a request's.
struct ConnectionLimits {
    size_t header_bytes = 64 * 1024;
    size_t body_bytes = 1024 * 1024; // an act's JSON: a typed text at most
    std::chrono::seconds header_time{10};
    std::chrono::seconds request_time{30}; // headers, body and the reply's writing
};

// A connection's socket as httplib reads it, failing a read once the
// request outgrows its limits or its time, or the server stops. The
// library reads the head a byte at a time, so the end of the headers is
// seen exactly. Why it failed is kept for the answer.
class BoundedStream : public httplib::Stream {
public:
    BoundedStream(int sock, const ConnectionLimits& limits, const std::atomic<bool>& stopping)
        : sock_(sock), limits_(limits), stopping_(stopping), start_(Clock::now()) {}

    bool is_readable() const override { return used_ < filled_ || wait(POLLIN); }
    bool is_writable() const override { return wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override {
        if (used_ == filled_) {
            if (!wait(POLLIN)) return -1;
            const ssize_t n = ::recv(sock_, buffer_, sizeof buffer_, 0);
            if (n <= 0) return n;
            used_ = 0;
            filled_ = static_cast<size_t>(n);
        }
        size_t n = 0;
        for (; n < size && used_ < filled_ && !failure_; ++n) ptr[n] = take(buffer_[used_++]);
        return failure_ ? -1 : static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!wait(POLLOUT)) return -1;
        const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        if (n > 0) wrote_ = true;
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(&getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(&getsockname, ip, port); }
    int socket() const override { return sock_; }

    // The status that says why the request was cut off, 0 when it was not.
    int failure() const { return failure_; }
    bool wrote() const { return wrote_; }

private:
    using Clock = std::chrono::steady_clock;

    // One byte handed to the library, counted against its part's limit.
    char take(char c) {
        if (in_head_) {
            last_four_ = last_four_ << 8 | static_cast<unsigned char>(c);
            in_head_ = last_four_ != 0x0D0A0D0A;
            if (++head_ > limits_.header_bytes) failure_ = 431;
        } else if (++body_ > limits_.body_bytes) {
            failure_ = 413;
        }
        return c;
    }

    // Waits in short steps, so that a stopping server is seen soon.
    bool wait(short events) const {
        const auto deadline = start_ + (in_head_ ? limits_.header_time : limits_.request_time);
        while (!stopping_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            pollfd fd{sock_, events, 0};
            const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 200)));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
        if (!stopping_) failure_ = 408;
        return false;
    }

    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage at{};
        socklen_t length = sizeof at;
        char text[INET6_ADDRSTRLEN] = "";
        port = 0;
        if (get(sock_, reinterpret_cast<sockaddr*>(&at), &length) != 0) return;
        if (at.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&at);
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            port = ntohs(in->sin_port);
        } else if (at.ss_family == AF_INET6) {
            const auto* in = reinterpret_cast<const sockaddr_in6*>(&at);
            inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
            port = ntohs(in->sin6_port);
        }
        ip = text;
    }

    int sock_;
    const ConnectionLimits& limits_;
    const std::atomic<bool>& stopping_;
    const Clock::time_point start_;
    char buffer_[4096];
    size_t used_ = 0, filled_ = 0;
    bool in_head_ = true;
    uint32_t last_four_ = 0;
    size_t head_ = 0, body_ = 0;
    mutable int failure_ = 0;
    bool wrote_ = false;
};

// The library's server with each connection read through a BoundedStream,
// one request per connection.
class BoundedServer : public httplib::Server {
public:
    explicit BoundedServer(ConnectionLimits limits) : limits_(limits) {
        set_payload_max_length(limits.body_bytes);
    }

    // Cuts off the connections being read, so that stopping waits for none.
    void stop_now() {
        stopping_ = true;
        stop();
    }

private:
    bool process_and_close_socket(int sock) override {
        BoundedStream stream(sock, limits_, stopping_);
        bool closed = false;
        const bool served = process_request(stream, true, closed, &send_uncompressed);
        if (stream.failure() != 0 && !stream.wrote()) refuse(sock, stream.failure());
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return served;
    }

    // Replies go out as they are: the library would compress a large state
    // with brotli's slowest setting, minutes for the picture of 10,000
    // routers, while the page waits and the poll after it queues.
    static void send_uncompressed(httplib::Request& req) { req.headers.erase("Accept-Encoding"); }

    // Says why, if the peer takes it at once: its time may be up already.
    static void refuse(int sock, int status) {
        const char* reason = status == 431   ? "Request Header Fields Too Large"
                             : status == 413 ? "Payload Too Large"
                                             : "Request Timeout";
        const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                                 "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        [[maybe_unused]] const ssize_t sent =
            ::send(sock, head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    ConnectionLimits limits_;
    std::atomic<bool> stopping_{false};
};

// A thread for each connection being served, up to a bound, so that
// connections held by slow peers (each until its deadline) leave threads
// for the page; the threads stay for the next connections.
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(size_t most) : most_(most) {}

    void enqueue(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(task));
            if (pending_.size() > idle_ && threads_.size() < most_) threads_.emplace_back([this] { work(); });
        }
        ready_.notify_one();
    }

    // Serves what was queued (each connection then ends at once), then joins.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            ready_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            --idle_;
            if (pending_.empty()) return;
            std::function<void()> task = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    const size_t most_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> pending_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

// The HTTP side: listens on a thread of its own, its workers checking the
// token and queuing the requests. Stops and joins when destroyed, after
// closing the queue so that no worker still waits on it.
class HttpServer {
public:
    static constexpr size_t kMostConnections = 64;

    HttpServer(const ServeOptions& options, RequestQueue& queue, Face& face)
        : token_(random_token()), queue_(queue) {
        server_.new_task_queue = [] { return new ConnectionThreads(kMostConnections); };
        server_.set_default_headers(kPageHeaders);
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (!addressed_here(req)) {
                send(res, error_reply("this server answers only at the address xeqhost serve printed", 403));
                return httplib::Server::HandlerResponse::Handled;
            }
            const std::string given =
                req.has_param("token") ? req.get_param_value("token") : req.get_header_value("X-Token");
            if (given == token_) return httplib::Server::HandlerResponse::Unhandled;
            send(res,
                 error_reply("this address needs the session's token: open the address xeqhost serve printed",
                             403));
            return httplib::Server::HandlerResponse::Handled;
        });
        server_.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            std::string page(web_asset("index.html"));
            for (size_t at; (at = page.find("@TOKEN@")) != std::string::npos;) page.replace(at, 7, token_);
            send(res, {200, page, "text/html; charset=utf-8"});
        });
        server_.Get("/app.js", [](const httplib::Request&, httplib::Response& res) {
            send(res, {200, std::string(web_asset("app.js")), "text/javascript; charset=utf-8"});
        });
        server_.Get("/style.css", [](const httplib::Request&, httplib::Response& res) {
            send(res, {200, std::string(web_asset("style.css")), "text/css; charset=utf-8"});
        });
        server_.Get("/api/state", [&queue, &face](const httplib::Request& req, httplib::Response& res) {
            const int from = whole_number(req.get_param_value("events"), 0);
            const std::string hash = req.get_param_value("picture");
            const std::string version = req.get_param_value("version");
            send(res, queue.run([&] { return face.state(from, hash, version); }));
        });
        server_.Get("/api/files", [&queue, &face](const httplib::Request& req, httplib::Response& res) {
            const std::string dir = req.get_param_value("dir");
            send(res, queue.run([&] { return face.files(dir); }));
        });
        server_.Post("/api/act", [&queue, &face](const httplib::Request& req, httplib::Response& res) {
            send(res, take_act(req.body, [&](const json& request) {
                     return queue.run([&] { return face.act(request); });
                 }));
        });
        port_ = options.port == 0 ? server_.bind_to_any_port(options.address)
                                  : (server_.bind_to_port(options.address, options.port) ? options.port : -1);
        if (port_ < 0)
            throw HostError("cannot listen on " + options.address + ":" + std::to_string(options.port));
        address_ = options.address;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~HttpServer() {
        queue_.close();
        server_.stop_now();
        thread_.join();
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::string page_address() const {
        return "http://" + address_ + ":" + std::to_string(port_) + "/?token=" + token_;
    }

private:
    // The page runs only its own files, in no frame, and tells no other
    // site where it was.
    inline static const httplib::Headers kPageHeaders = {
        {"Content-Security-Policy",
         "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; form-action 'none'; "
         "frame-ancestors 'none'"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"X-Content-Type-Options", "nosniff"},
    };

    // Whether the request was sent to this server by the address it serves
    // (a page of another site that a name rebound here, even holding the
    // token, was not): Host names that address and port, and Origin, when
    // the browser sends one, is that address's.
    bool addressed_here(const httplib::Request& req) const {
        const std::string host = req.get_header_value("Host");
        if (!names_this_server(host)) return false;
        return !req.has_header("Origin") || req.get_header_value("Origin") == "http://" + host;
    }

    // A host and port: the address served, localhost when that is a
    // loopback address, or any address literal when it listens on all.
    bool names_this_server(const std::string& host) const {
        const std::string port = ":" + std::to_string(port_);
        if (host.size() <= port.size() || host.compare(host.size() - port.size(), port.size(), port) != 0)
            return false;
        std::string name = host.substr(0, host.size() - port.size());
        if (name.size() > 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        if (name == address_) return true;
        if (name == "localhost") return address_.starts_with("127.") || address_ == "::1";
        unsigned char literal[sizeof(in6_addr)];
        const bool is_literal =
            inet_pton(AF_INET, name.c_str(), literal) == 1 || inet_pton(AF_INET6, name.c_str(), literal) == 1;
        return is_literal && (address_ == "0.0.0.0" || address_ == "::");
    }

    static void send(httplib::Response& res, const Reply& reply) {
        res.status = reply.status;
        res.set_header("Cache-Control", "no-store");
        res.set_content(reply.body, reply.type.c_str());
    }

    std::string token_;
    RequestQueue& queue_;
    std::string address_;
    int port_ = -1;
    BoundedServer server_{ConnectionLimits{}};
    std::thread thread_;
};

// SIGINT and SIGTERM end the server: they are blocked in every thread (the
// threads made later inherit the mask) and taken by a watcher thread of
// their own, which closes the queue. Restores the mask when destroyed.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    }
    ~StopSignals() {
        if (watcher_.joinable()) {
            done_ = true;
            watcher_.join();
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal stops the server as a user's quit does; should that
    // not end it soon (a plug-in handler that does not return), a second
    // signal or the grace time ends the process.
    void watch(RequestQueue& queue) {
        watcher_ = std::thread([this, &queue] {
            const timespec tick{0, 200'000'000};
            std::optional<std::chrono::steady_clock::time_point> asked;
            while (!done_) {
                const int signal = sigtimedwait(&set_, nullptr, &tick);
                if (signal > 0 && !asked) {
                    std::fprintf(stderr, "xeqhost serve: stopping on %s\n", strsignal(signal));
                    asked = std::chrono::steady_clock::now();
                    queue.close();
                } else if (asked && (signal > 0 || std::chrono::steady_clock::now() - *asked > kGrace)) {
                    std::fprintf(stderr, "xeqhost serve: the server did not stop in time; ending now\n");
                    _exit(1);
                }
            }
        });
    }

private:
    static constexpr std::chrono::seconds kGrace{10};

    sigset_t set_{}, previous_{};
    std::atomic<bool> done_{false};
    std::thread watcher_;
};

} // namespace

class PageActs::Taker : public Face {
    using Face::Face;
};

PageActs::PageActs(Session& session) : taker_(std::make_unique<Taker>(session)) {}
PageActs::~PageActs() = default;

std::pair<int, std::string> PageActs::act(const std::string& body) {
    Reply reply = take_act(body, [this](const json& request) { return taker_->act(request); });
    return {reply.status, std::move(reply.body)};
}

int serve(const ServeOptions& options) {
    StopSignals signals; // before any thread starts
    Session session(options.session);
    Face face(session);
    RequestQueue queue;
    signals.watch(queue);
    HttpServer http(options, queue, face);
    std::printf("xeqhost serve: %s\nopen %s\n", Xeq_Host_Model_Path_Get(session.model()),
                http.page_address().c_str());
    std::fflush(stdout);
    const int echo = Xeq_Host_Echo_Get();
    Xeq_Host_Echo_Set(0); // the page shows the events
    xeq::ui::set_event_loop([&queue] { return queue.serve_one(); });
    session.runs().set_serve_waiting([&queue] { return queue.serve_waiting(); });
    while (queue.serve_one()) {}
    session.runs().set_serve_waiting(nullptr);
    xeq::ui::set_event_loop(nullptr);
    Xeq_Host_Echo_Set(echo);
    return 0;
}

int run_serve(const Args& args) {
    if (args.words.size() != 1) throw HostError("serve takes one model file");
    ServeOptions options;
    options.session.model = args.words[0];
    const auto plugins = args.all.find("plugin");
    options.session.plugins = plugins != args.all.end() ? plugins->second : default_plugins();
    if (const std::string address = args.optional("address"); !address.empty()) options.address = address;
    const std::string port = args.optional("port");
    options.port = port.empty() ? 0 : whole_number(port, -1);
    if (options.port < 0 || options.port > 65535)
        throw HostError("--port takes a port number (0: any free port)");
    return serve(options);
}

} // namespace xeqhost
