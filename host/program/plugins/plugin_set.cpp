/*
 * Reads a plug-in's JSON definition into plain structures and loads plug-ins into a session.
 * read_plugin_definition parses the file beside the shared object and hands each top-level key to
 * a small reader; every reader refuses wrong types, empty required texts and unknown keys with a
 * HostError naming the file. PluginSet::load resolves the path, reads the definition before
 * opening the library, checks that every export the definition names exists, registers menu items,
 * click handlers, attributes, commands and picture styles, and only then calls the initialiser.
 * Lookups by name go through plug-ins, attributes and commands in load order, so the earliest
 * match wins.
 */
#include "plugin_set.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "model_directories.hpp"
#include "plugin_paths.hpp"
#include "xeq_ui.hpp"

namespace xeqhost {
namespace {

using Json = nlohmann::json;

// "<folder>/<name>.xeq.json" for "<folder>/<name>.i0.xeq.so"; other file
// names have no definition.
std::string definition_path(const std::string& plugin_path) {
    const std::string suffix = ".i0.xeq.so";
    // Requires a name strictly longer than the suffix, so a file called only ".i0.xeq.so" has no
    // definition and yields the empty path.
    if (plugin_path.size() <= suffix.size() ||
        plugin_path.compare(plugin_path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return plugin_path.substr(0, plugin_path.size() - suffix.size()) + ".xeq.json";
}

std::string text_of(const Json& j, const char* key, const std::string& file) {
    // An empty string counts as missing, so a required text is never "".
    if (!j.contains(key) || !j[key].is_string() || j[key].get<std::string>().empty())
        throw HostError(file + ": \"" + key + "\" must be a non-empty text");
    return j[key].get<std::string>();
}

std::string optional_text_of(const Json& j, const char* key, const std::string& file) {
    // Absent gives an empty text; a key that is present must still be a non-empty string, so
    // "choices": "" throws rather than meaning none.
    return j.contains(key) ? text_of(j, key, file) : std::string();
}

std::vector<AttributeDefinition> read_attributes(const Json& value, const std::string& file) {
    if (!value.is_array()) throw HostError(file + ": \"attributes\" must be a list");
    std::vector<AttributeDefinition> attributes;
    for (const Json& item : value) {
        if (!item.is_object()) throw HostError(file + ": an attribute definition is an object");
        for (const auto& [key, unused] : item.items())
            if (key != "object_model" && key != "attribute" && key != "choices" && key != "click")
                throw HostError(file + ": unknown key \"" + key + "\" in an attribute definition");
        // object_model and attribute are required; choices and click may be left out and stay
        // empty, which load treats as no export to check.
        attributes.push_back({text_of(item, "object_model", file), text_of(item, "attribute", file),
                              optional_text_of(item, "choices", file),
                              optional_text_of(item, "click", file)});
    }
    return attributes;
}

void refuse_unknown_keys(const Json& item, std::initializer_list<const char*> known, const std::string& what,
                         const std::string& file) {
    for (const auto& entry : item.items()) {
        const std::string& key = entry.key();
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            throw HostError(file + ": unknown key \"" + key + "\" in " + what);
    }
}

const Json& list_of(const Json& j, const char* key, const std::string& file) {
    if (!j.contains(key) || !j[key].is_array()) throw HostError(file + ": \"" + key + "\" must be a list");
    return j[key];
}

// An absent key gives the fallback, but a present non-boolean (such as 1 or "true") throws rather
// than being converted.
bool flag_of(const Json& j, const char* key, bool fallback, const std::string& file) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_boolean()) throw HostError(file + ": \"" + key + "\" must be true or false");
    return j[key].get<bool>();
}

std::map<std::string, std::string> texts_of(const Json& j, const std::string& file) {
    std::map<std::string, std::string> texts;
    if (!j.contains("texts")) return texts;
    if (!j["texts"].is_object()) throw HostError(file + ": \"texts\" must be an object of texts");
    for (const auto& [key, value] : j["texts"].items()) {
        if (!value.is_string()) throw HostError(file + ": text \"" + key + "\" must be a text");
        texts[key] = value.get<std::string>();
    }
    return texts;
}

const std::map<std::string, CommandParameter::Form> kForms = {
    {"text", CommandParameter::Form::Text},
    {"address", CommandParameter::Form::Address},
    {"network", CommandParameter::Form::Network},
    {"choice", CommandParameter::Form::Choice},
    {"model-file", CommandParameter::Form::ModelFile}};

CommandParameter read_parameter(const Json& item, const std::string& file) {
    if (!item.is_object()) throw HostError(file + ": a command parameter is an object");
    refuse_unknown_keys(item, {"name", "form", "required", "default", "choices", "suffix", "texts"},
                        "a parameter", file);
    CommandParameter p;
    p.name = text_of(item, "name", file);
    const std::string form = text_of(item, "form", file);
    const auto found = kForms.find(form);
    if (found == kForms.end())
        throw HostError(file + ": parameter '" + p.name + "': unknown form \"" + form + "\"");
    p.form = found->second;
    p.required = flag_of(item, "required", false, file);
    p.texts = texts_of(item, file);
    // A choice needs at least one choice, and a default, when given, must equal one of their
    // values: choices "tcp" and "udp" with default "icmp" throw.
    if (p.form == CommandParameter::Form::Choice) {
        for (const Json& c : list_of(item, "choices", file)) {
            if (!c.is_object()) throw HostError(file + ": a choice is an object");
            refuse_unknown_keys(c, {"value", "texts"}, "a choice", file);
            p.choices.push_back({text_of(c, "value", file), texts_of(c, file)});
        }
        p.fallback = optional_text_of(item, "default", file);
        if (p.choices.empty() ||
            (!p.fallback.empty() && std::none_of(p.choices.begin(), p.choices.end(),
                                                 [&](const auto& c) { return c.value == p.fallback; })))
            throw HostError(file + ": parameter '" + p.name + "': its default must be one of its choices");
    } else if (item.contains("choices") || item.contains("default")) {
        throw HostError(file + ": parameter '" + p.name + "': only a choice has \"choices\" and \"default\"");
    }
    // A model-file parameter must name its suffix; no other form may have one.
    if (p.form == CommandParameter::Form::ModelFile)
        p.suffix = text_of(item, "suffix", file);
    else if (item.contains("suffix"))
        throw HostError(file + ": parameter '" + p.name + "': only a model-file has \"suffix\"");
    return p;
}

CommandAct read_act(const Json& item, const std::string& file) {
    // A bare string is the shorthand for an act that uses its own failure message and is not
    // optional.
    if (item.is_string()) return {item.get<std::string>(), {}};
    if (!item.is_object()) throw HostError(file + ": an act of a script is a text or an object");
    refuse_unknown_keys(item, {"act", "fails", "optional"}, "an act", file);
    CommandAct act{text_of(item, "act", file), optional_text_of(item, "fails", file),
                   flag_of(item, "optional", false, file)};
    // Exactly one of the two must be given: "fails" with "optional": true throws, and so does an
    // object with neither, including "optional": false alone.
    if (act.optional == !act.fails.empty())
        throw HostError(file + ": an act given as an object has either \"fails\" or \"optional\": true");
    return act;
}

void read_table(const Json& table, CommandDefinition& c, const std::string& file) {
    if (!table.is_object()) throw HostError(file + ": a command's \"table\" is an object");
    refuse_unknown_keys(table, {"dialog", "control", "columns", "highlighted", "summary"}, "a table", file);
    c.table_dialog = text_of(table, "dialog", file);
    c.table_control = text_of(table, "control", file);
    for (const Json& column : list_of(table, "columns", file)) {
        if (!column.is_object()) throw HostError(file + ": a column is an object");
        refuse_unknown_keys(column, {"title", "width"}, "a column", file);
        // A missing width reads as 0; the integer check comes before get<int> so a fraction or a
        // text is refused, not converted.
        const Json width = column.value("width", Json(0));
        if (!width.is_number_integer() || width.get<int>() < 0 || width.get<int>() > 200)
            throw HostError(file + ": a column's \"width\" is a number from 0 to 200");
        c.columns.push_back({text_of(column, "title", file), width.get<int>()});
    }
    // Optional, but when present it must be a non-empty text.
    c.highlighted = table.contains("highlighted") ? text_of(table, "highlighted", file) : "";
    if (!table.contains("summary") || !table["summary"].is_object())
        throw HostError(file + ": a table's \"summary\" is an object with \"one\" and \"other\"");
    refuse_unknown_keys(table["summary"], {"one", "other"}, "a summary", file);
    c.summary_one = text_of(table["summary"], "one", file);
    c.summary_other = text_of(table["summary"], "other", file);
}

CommandDefinition read_command(const Json& item, const std::string& file) {
    if (!item.is_object()) throw HostError(file + ": a command is an object");
    refuse_unknown_keys(item, {"name", "about", "parameters", "one_of", "script", "table"}, "a command",
                        file);
    CommandDefinition c;
    c.name = text_of(item, "name", file);
    c.about = optional_text_of(item, "about", file);
    if (item.contains("parameters"))
        for (const Json& p : list_of(item, "parameters", file))
            c.parameters.push_back(read_parameter(p, file));
    // Parameters are read first so that one_of can only name parameters this command declares.
    const auto declared = [&](const std::string& name) {
        return std::any_of(c.parameters.begin(), c.parameters.end(),
                           [&](const auto& p) { return p.name == name; });
    };
    if (item.contains("one_of"))
        for (const Json& name : list_of(item, "one_of", file)) {
            if (!name.is_string() || !declared(name.get<std::string>()))
                throw HostError(file + ": command '" + c.name + "': \"one_of\" names parameters it declares");
            c.one_of.push_back(name.get<std::string>());
        }
    // "script" is required (list_of throws when it is absent) but may be an empty list.
    for (const Json& act : list_of(item, "script", file)) c.script.push_back(read_act(act, file));
    if (!item.contains("table")) throw HostError(file + ": command '" + c.name + "' has no \"table\"");
    read_table(item["table"], c, file);
    return c;
}

bool color_text(const std::string& text) {
    // Exactly "#" and six hex digits, either case: "#1a2B3c" passes, "#123" and "1a2b3c4" do not.
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char ch) {
               return std::isxdigit(static_cast<unsigned char>(ch));
           });
}

PathStyle read_path_style(const Json& item, const std::string& file) {
    if (!item.is_object()) throw HostError(file + ": a path style is an object");
    refuse_unknown_keys(item, {"object_model", "color", "dashed", "arrow", "legend"}, "a path style", file);
    PathStyle style;
    style.object_model = text_of(item, "object_model", file);
    // When "color" is absent the field keeps PathStyle's own value, and the check below applies to
    // it as well.
    if (item.contains("color")) style.color = text_of(item, "color", file);
    if (!color_text(style.color)) throw HostError(file + ": a path style's \"color\" is \"#RRGGBB\"");
    style.dashed = flag_of(item, "dashed", false, file);
    // Arrows are on unless turned off, while dashing is off unless turned on.
    style.arrow = flag_of(item, "arrow", true, file);
    if (item.contains("legend")) style.legend = text_of(item, "legend", file);
    return style;
}

ReadAttributes read_reads(const Json& item, const std::string& file) {
    if (!item.is_object()) throw HostError(file + ": a group of attributes read is an object");
    refuse_unknown_keys(item, {"object_model", "group", "names"}, "a group of attributes read", file);
    // Read directly rather than through text_of, since the empty group stands for the object's own
    // attributes.
    if (!item.contains("group") || !item["group"].is_string())
        throw HostError(file + ": \"group\" must be a text (\"\" for an object's own attributes)");
    ReadAttributes read{text_of(item, "object_model", file), item["group"].get<std::string>(), {}};
    for (const Json& name : list_of(item, "names", file)) {
        if (!name.is_string() || name.get<std::string>().empty())
            throw HostError(file + ": the \"names\" of group \"" + read.group + "\" must be non-empty texts");
        read.names.push_back(name.get<std::string>());
    }
    return read;
}

} // namespace

PluginDefinition read_plugin_definition(const std::string& plugin_path) {
    const std::string file = definition_path(plugin_path);
    std::ifstream in(file, std::ios::binary);
    // A plug-in without a definition of the expected name, or whose definition cannot be opened,
    // loads with an empty definition: no menu, commands or initialiser.
    if (file.empty() || !in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    Json j;
    try {
        j = Json::parse(text.str());
    } catch (const Json::exception& e) { // malformed, or a number beyond a double
        throw HostError(file + ": " + e.what());
    }
    // Compared as values, not read as types: a "format" of another type is
    // the same mistake as a wrong one.
    if (!j.is_object() || j["format"] != "xeq-plugin" || j["version"] != 1)
        throw HostError(file + ": not a plug-in definition (\"format\": \"xeq-plugin\", \"version\": 1)");
    PluginDefinition d;
    // Keys are visited in the object's own order, which for nlohmann::json's default map is
    // alphabetical, so with several faults the one reported depends on key order, not on order in
    // the file.
    for (const auto& [key, value] : j.items()) {
        if (key == "format" || key == "version") continue;
        if (key == "init") {
            d.init = text_of(j, "init", file);
        } else if (key == "menu") {
            for (const Json& item : list_of(j, "menu", file)) {
                if (!item.is_object()) throw HostError(file + ": a menu item is an object");
                d.menu.push_back({text_of(item, "item", file), text_of(item, "export", file), {}});
            }
        } else if (key == "click_handlers") {
            for (const Json& h : list_of(j, "click_handlers", file)) {
                if (!h.is_object()) throw HostError(file + ": a click handler is an object");
                d.click_handlers.push_back({text_of(h, "object_model", file), text_of(h, "export", file)});
            }
        } else if (key == "attributes") {
            d.attributes = read_attributes(value, file);
        } else if (key == "reads") {
            for (const Json& item : list_of(j, "reads", file)) d.reads.push_back(read_reads(item, file));
        } else if (key == "commands") {
            for (const Json& c : list_of(j, "commands", file)) d.commands.push_back(read_command(c, file));
        } else if (key == "path_styles") {
            for (const Json& style : list_of(j, "path_styles", file))
                d.picture.paths.push_back(read_path_style(style, file));
        } else if (key == "configuration_models") {
            for (const Json& model : list_of(j, "configuration_models", file)) {
                if (!model.is_string()) throw HostError(file + ": a configuration model is a text");
                d.picture.configuration_models.push_back(model.get<std::string>());
            }
        } else {
            throw HostError(file + ": unknown key \"" + key + "\"");
        }
    }
    return d;
}

PluginSet::PluginSet() {
    // The resolver captures this, so the UI's export lookups reach the set's find for as long as
    // the binding stands.
    xeq::ui::set_export_resolver([this](const std::string& name) { return find(name); });
}

PluginSet::~PluginSet() {
    // Bindings are reset before any plug-in is released so the captured pointer is no longer used
    // once the set and its libraries go.
    xeq::ui::reset_bindings();
    while (!plugins_.empty()) plugins_.pop_back();
}

void PluginSet::load(const std::string& name_or_path) {
    // The definition is read before the library is opened, so a malformed definition throws before
    // anything is loaded or registered.
    const std::string path = plugin_path(name_or_path);
    const PluginDefinition definition = read_plugin_definition(path);
    // The plug-in is stored before its exports are checked; a throw from a later step leaves it in
    // plugins_ together with the items already registered.
    plugins_.push_back(std::make_unique<Plugin>(path));
    const Plugin& loaded = *plugins_.back();
    for (const xeq::ui::MenuItem& item : definition.menu) {
        // export_named throws HostError for a missing export, and the check comes before
        // add_menu_item, so a failing item is never registered.
        loaded.export_named(item.action); // a menu item that cannot run is refused now
        xeq::ui::add_menu_item(item);
    }
    for (const xeq::ui::ClickHandler& handler : definition.click_handlers) {
        loaded.export_named(handler.action);
        xeq::ui::add_click_handler(handler);
    }
    for (const AttributeDefinition& attribute : definition.attributes) {
        // Both optional exports of an attribute are checked; an empty name means none and is not
        // looked up.
        for (const std::string& name : {attribute.choices, attribute.click})
            if (!name.empty()) loaded.export_named(name); // refused now, as a menu item is
        attributes_.push_back(attribute);
    }
    commands_.insert(commands_.end(), definition.commands.begin(), definition.commands.end());
    for (const PathStyle& style : definition.picture.paths) picture_styles_.paths.push_back(style);
    for (const std::string& model : definition.picture.configuration_models)
        picture_styles_.configuration_models.push_back(model);
    xeq::ui::add_plugin_folder(directory_of(path));
    // The initialiser runs last, after every named export has been checked and every item
    // registered; a missing init export throws HostError from function.
    if (!definition.init.empty()) loaded.function<void (*)()>(definition.init)();
}

const AttributeDefinition* PluginSet::attribute(const std::string& object_model,
                                                const std::string& path) const {
    for (const AttributeDefinition& a : attributes_)
        if ((a.object_model == "*" || a.object_model == object_model) && a.attribute == path) return &a;
    return nullptr;
}

const CommandDefinition* PluginSet::command(const std::string& name) const {
    for (const CommandDefinition& c : commands_)
        if (c.name == name) return &c;
    return nullptr;
}

void* PluginSet::find(const std::string& name) const {
    for (const auto& plugin : plugins_)
        if (void* address = plugin->find(name)) return address;
    return nullptr;
}

} // namespace xeqhost
