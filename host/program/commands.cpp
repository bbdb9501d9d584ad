/*
 * Implements the host's convert, diff, call, ui and draw commands and the option look-ups of Args.
 * A converter or callable export is fetched from a plug-in by name and cast to the signature the
 * options select. Around its calls the opened model is made the host's current model, then cleared
 * again, and convert saves the result to --out. diff reads both models through the host's own text
 * form, flattens every object's attributes into one sorted map of "object: path" keys and compares
 * the two maps. ui and draw build a Session from the --plugin values or, without them, from the
 * default plug-ins.
 */
#include "commands.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "json_in_order.hpp"
#include "plugin_loader.hpp"
#include "plugin_paths.hpp"
#include "plugin_set.hpp"
#include "open_model.hpp"
#include "utf8.hpp"
#include "session.hpp"
#include "xeq_host.h"

namespace xeqhost {
namespace {

using TwoObjectConverter = int (*)(XeqT_Obj_Handle converted, XeqT_Obj_Handle old);
using SingleObjectConverter = int (*)(XeqT_Obj_Handle obj);
// Converters that take the model and one object and define no result (the
// PVC table conversion).
using ModelObjectConverter = void (*)(XeqT_Model_Handle model, XeqT_Obj_Handle obj);

// Called by run_convert with the hierarchical names of the objects whose converter returned 0, one
// line each on standard output; names go through printable before printing.
void report_missing(const std::vector<std::string>& missing) {
    for (const std::string& name : missing)
        std::printf("%s: an attribute the conversion needs is missing (result 0)\n", printable(name).c_str());
}

// Leaf attributes of a saved model, "object: path" -> value text.
using Leaves = std::map<std::string, std::string>;

using xeq::json::Json;

// A value that is an array, or an object with "rows", is a table: it stores "<path>.count" and
// recurses into each row with " [r]" appended to the path. Any other value is a leaf: an object's
// "value" member, or the value itself, kept as dumped JSON text. For example, object "n1" with
// attribute "ip" holding two rows of "addr" gives "n1: ip.count" = "2", "n1: ip [0].addr" and "n1:
// ip [1].addr".
void flatten(const Json& attrs, const std::string& object, const std::string& prefix, Leaves& out) {
    for (const auto& [name, value] : attrs.items()) {
        // Nested names join with '.', so a row's members read "ip [0].addr" and the top level has
        // no leading dot.
        const std::string path = prefix.empty() ? name : prefix + "." + name;
        const Json* rows = nullptr;
        if (value.is_array())
            rows = &value;
        else if (value.is_object() && value.contains("rows"))
            rows = &value["rows"];
        if (rows) {
            // The row count is a key of its own, so diff shows a table that grew or shrank as a
            // changed count as well as the added or removed row leaves.
            out[object + path + ".count"] = std::to_string(rows->size());
            for (size_t r = 0; r < rows->size(); ++r)
                flatten((*rows)[r], object, path + " [" + std::to_string(r) + "]", out);
        } else {
            // Values are compared as dumped text, so the number 1 and the string "1" differ.
            out[object + path] = (value.is_object() ? value["value"] : value).dump();
        }
    }
}

// A demand's end is a node's name; a link's, a node and its interface.
std::string end_text(const Json& end) {
    if (end.is_string()) return end.get<std::string>();
    // A non-string end must hold both "node" and "interface"; the link's end then reads as "node
    // (interface)".
    return end["node"].get<std::string>() + " (" + end["interface"].get<std::string>() + ")";
}

// Read through the host, so that both sides are compared as the host sees
// them (implied attributes included) and a malformed file is refused.
Leaves leaves_of(const std::string& path) {
    OpenModel model(path);
    // Going through the host's text rather than reading the file directly is what brings in
    // implied attributes and refuses a malformed file before any comparison.
    const Json json = xeq::json::parse_in_order(Xeq_Host_Model_Text_Get(model.get()));
    Leaves leaves;
    for (const auto& obj : json["objects"]) {
        // Keys begin with the object's name and ": ", so every leaf of one object sorts together
        // in the map.
        const std::string object = obj["name"].get<std::string>() + ": ";
        flatten(obj["attributes"], object, "", leaves);
        // The two ends become one pseudo-leaf "(ends)" of the form "a -> b", so a rewired link or
        // demand shows as one changed line.
        if (obj.contains("ends"))
            leaves[object + "(ends)"] = end_text(obj["ends"][0]) + " -> " + end_text(obj["ends"][1]);
    }
    return leaves;
}

// An absent --type, or "node", selects nodes; "link" and "demand" select those types; any other
// value throws.
XeqT_Obj_Type type_option(const Args& args) {
    const std::string type = args.optional("type");
    if (type.empty() || type == "node") return XEQC_OBJ_NODE;
    if (type == "link") return XEQC_OBJ_LINK;
    if (type == "demand") return XEQC_OBJ_DEMAND;
    throw HostError("--type must be node, link or demand");
}

} // namespace

// The returned reference points into options and lives as long as the Args; a missing option
// throws a HostError that names it with its dashes.
const std::string& Args::required(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) throw HostError("missing option --" + name);
    return it->second;
}

// Absent options read as the empty string, so an option given an empty value is treated the same
// as one not given.
std::string Args::optional(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

namespace {

// Runs a model-and-object converter on each object of the type. Objects it
// adds (demands) are of another type and are not visited.
int run_model_object_convert(const Args& args) {
    // The plug-in is loaded before the model is opened, so a bad plug-in path or export name fails
    // before any model work.
    Plugin plugin(plugin_path(args.required("plugin")));
    const std::string& name = args.required("export");
    const auto convert = plugin.function<ModelObjectConverter>(name);
    const XeqT_Obj_Type type = type_option(args);
    OpenModel model(args.required("model"));
    Xeq_Host_Model_Current_Set(model.get());
    // The count is taken once, so the printed total is the number of objects of the type when the
    // loop began.
    const int count = Xeq_Topo_Object_Count_Get(model.get(), type);
    for (int i = 0; i < count; ++i) convert(model.get(), Xeq_Topo_Object_Get(model.get(), type, i));
    // The current model is cleared before saving, so no plug-in call can see it afterwards.
    Xeq_Host_Model_Current_Set(nullptr);
    // Flushing both streams puts whatever the converter printed ahead of the summary line that
    // follows.
    std::fflush(stdout);
    std::fflush(stderr);
    model.save(args.required("out"));
    std::printf("%s: converted %d object(s), saved %s\n", name.c_str(), count, args.required("out").c_str());
    return 0;
}

} // namespace

int run_convert(const Args& args) {
    // Only "model-object" or an absent --form are accepted; with "model-object", every other
    // option is read by run_model_object_convert.
    const std::string form = args.optional("form");
    if (form == "model-object") return run_model_object_convert(args);
    if (!form.empty()) throw HostError("--form must be model-object");
    Plugin plugin(plugin_path(args.required("plugin")));
    const std::string& name = args.required("export");
    // A non-empty --old selects the two-object form; then --new names the model converted, in
    // place of --model.
    const bool two_object = !args.optional("old").empty();
    const XeqT_Obj_Type type = type_option(args);
    OpenModel target(two_object ? args.required("new") : args.required("model"));
    std::vector<std::string> missing;
    int converted = 0;
    Xeq_Host_Model_Current_Set(target.get());
    if (two_object) {
        const auto convert = plugin.function<TwoObjectConverter>(name);
        OpenModel old(args.required("old"));
        // Each object of the new model is looked up in the old one by its hierarchical name.
        for (int i = 0; i < Xeq_Topo_Object_Count_Get(target.get(), type); ++i) {
            const XeqT_Obj_Handle obj = Xeq_Topo_Object_Get(target.get(), type, i);
            const char* hname = Xeq_Obj_Hname_Get(obj, 0);
            const XeqT_Obj_Handle old_obj = Xeq_Obj_From_Hname_Get(old.get(), hname);
            if (Xeq_Obj_Invalid(old_obj)) continue; // new in this release: nothing to carry over
            // Only the objects that have a partner in the old model are counted as converted.
            ++converted;
            // A converter result of 0 marks a missing attribute; the object is still kept and
            // saved.
            if (convert(obj, old_obj) == 0) missing.push_back(hname);
        }
    } else {
        const auto convert = plugin.function<SingleObjectConverter>(name);
        for (int i = 0; i < Xeq_Topo_Object_Count_Get(target.get(), type); ++i) {
            const XeqT_Obj_Handle obj = Xeq_Topo_Object_Get(target.get(), type, i);
            ++converted;
            // With no old model, every object of the type is counted and converted.
            if (convert(obj) == 0) missing.push_back(Xeq_Obj_Hname_Get(obj, 0));
        }
    }
    Xeq_Host_Model_Current_Set(nullptr);
    // Standard error is flushed so the converter's messages come before the report of missing
    // attributes on standard output.
    std::fflush(stderr);
    report_missing(missing);
    // The model is saved even when some converters reported missing attributes.
    target.save(args.required("out"));
    std::printf("%s: converted %d object(s), saved %s\n", name.c_str(), converted,
                args.required("out").c_str());
    return 0;
}

// Exactly two files are taken. Added and changed keys are listed first, in the sorted order of the
// second model's keys; removed keys follow. For example, "n1: mtu" going from 1 to 2 prints "~ n1:
// mtu: 1 -> 2".
int run_diff(const Args& args) {
    if (args.words.size() != 2) throw HostError("diff takes two model files");
    const Leaves before = leaves_of(args.words[0]);
    const Leaves after = leaves_of(args.words[1]);
    for (const auto& [key, value] : after) {
        auto it = before.find(key);
        if (it == before.end())
            std::printf("+ %s = %s\n", printable(key).c_str(), printable(value).c_str());
        else if (it->second != value)
            std::printf("~ %s: %s -> %s\n", printable(key).c_str(), printable(it->second).c_str(),
                        printable(value).c_str());
    }
    for (const auto& [key, value] : before)
        if (!after.count(key))
            std::printf("- %s (was %s)\n", printable(key).c_str(), printable(value).c_str());
    return 0;
}

// With --text, the export is called as int(const char*) and its result is ignored; without it, the
// export is called as void().
int run_call(const Args& args) {
    Plugin plugin(plugin_path(args.required("plugin")));
    const std::string& name = args.required("export");
    // With --text, an export taking one text (a probe model's name).
    const auto function = [&] {
        if (args.options.count("text"))
            plugin.function<int (*)(const char*)>(name)(args.options.at("text").c_str());
        else
            plugin.function<void (*)()>(name)();
    };
    const std::string path = args.optional("model");
    // Without --model the export runs with no current model set by this command.
    if (path.empty()) {
        function();
        return 0;
    }
    OpenModel model(path);
    Xeq_Host_Model_Current_Set(model.get());
    function();
    Xeq_Host_Model_Current_Set(nullptr);
    return 0;
}

} // namespace xeqhost

namespace xeqhost {

int run_ui(const Args& args) {
    Session::Options options;
    options.model = args.required("model");
    const auto named = args.all.find("plugin");
    // Every --plugin value is used, in the order given; without any, the default plug-ins are
    // loaded.
    options.plugins = named != args.all.end() ? named->second : default_plugins();
    const std::string script = args.optional("script");
    std::ifstream file;
    if (!script.empty()) {
        // The script is opened before the Session is built, so an unreadable script fails before
        // any model or plug-in is loaded.
        file.open(script);
        if (!file) throw HostError("cannot read the script '" + script + "'");
    }
    Session session(options);
    // The session is interactive only when there is no script and standard input is a terminal.
    const bool interactive = script.empty() && isatty(STDIN_FILENO) == 1;
    return session.run(script.empty() ? std::cin : file, std::cout, interactive);
}

} // namespace xeqhost

namespace xeqhost {

int run_draw(const Args& args) {
    // Exactly two words are taken: the model file and the picture's file.
    if (args.words.size() != 2) throw HostError("draw takes a model file and the picture's file");
    const auto named = args.all.find("plugin");
    // --labels defaults to "hover"; path_labels_named gives no value for a name it does not know,
    // and that is refused.
    const auto labels = path_labels_named(args.options.count("labels") ? args.options.at("labels") : "hover");
    if (!labels) throw HostError("--labels is hover or all");
    Session session(load_plugins(named != args.all.end() ? named->second : default_plugins()), args.words[0]);
    // draw returns an error text, empty on success; a non-empty text is raised as a HostError.
    if (const std::string error = session.draw(args.words[1], *labels); !error.empty())
        throw HostError(error);
    return 0;
}

} // namespace xeqhost
