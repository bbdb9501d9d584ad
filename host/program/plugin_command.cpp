/*
 * Runs a command that a plug-in declares. It first refuses options the command does not take, then
 * turns each given value into the text its form asks for (a checked address, a network as
 * "address/len", a choice with its keyed texts) and substitutes those texts into each line of the
 * command's script. Each line is acted in a session over the model, and the table the script left
 * in a dialog is printed as padded columns or as JSON with a summary. Options and values are
 * checked before the session opens, so a usage error needs no model. When the command declares a
 * routing export file, that file is checked against the model after the table is printed, and
 * damage changes the exit status.
 */
#include "plugin_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>

#include "check.hpp"
#include "kpllib.h"
#include "model_directories.hpp"
#include "output_format.hpp"
#include "plugin_paths.hpp"
#include "plugin_set.hpp"
#include "utf8.hpp"
#include "session.hpp"

namespace xeqhost {
namespace {

using Form = CommandParameter::Form;
using Json = nlohmann::ordered_json;
using Texts = std::map<std::string, std::string>;

// Replaces each "${name}" of text with its value; a name without one is a
// fault of the definition.
std::string substituted(const std::string& text, const Texts& values, const std::string& command) {
    std::string out;
    // Text after a "}" is copied and never scanned again, so a "${" inside a substituted value
    // stays as it is. For example, "${a}-${b}" with a=1 and b=2 gives "1-2".
    for (size_t at = 0; at < text.size();) {
        const size_t open = text.find("${", at);
        if (open == std::string::npos) {
            out += text.substr(at);
            break;
        }
        // The name runs from just after "${" to the first "}" after it, so "${a${b}}" looks up the
        // name "a${b".
        const size_t close = text.find('}', open);
        if (close == std::string::npos) throw HostError("command '" + command + "': unclosed ${ in: " + text);
        const std::string name = text.substr(open + 2, close - open - 2);
        const auto value = values.find(name);
        if (value == values.end())
            throw HostError("command '" + command + "': nothing is named ${" + name + "}");
        out += text.substr(at, open - at) + value->second;
        at = close + 1;
    }
    return out;
}

std::string address_text(KplT_IP_Address address) {
    // The buffer is sized by the library's constant for an address written as text.
    char value[KPLC_IP_ADDRESS_TEXT_SIZE];
    kpl_ip_address_value_to_string(kpl_ip_address_value_get(address), value);
    return value;
}

std::string prefix_text(KplT_IP_Address address) {
    return address_text(address) + "/" +
           std::to_string(kpl_ip_address_mask_prefix_length_compute(kpl_ip_address_mask_get(address)));
}

// A network as a user types it: "a.b.c.d/len", "a.b.c.d" with --mask, or a
// bare address, the network of that one address.
std::string network_value(const std::string& text, const std::string& mask) {
    KplT_IP_Address ip{};
    const bool has_length = text.find('/') != std::string::npos;
    const char* mask_text = !mask.empty() ? mask.c_str() : has_length ? nullptr : "255.255.255.255";
    if (!kpl_ip_address_parse(text.c_str(), mask_text, &ip))
        throw HostError("'" + text + (mask.empty() ? "" : "' with mask '" + mask) +
                        "' is not an IPv4 network" + (mask.empty() ? " (a.b.c.d/len or a.b.c.d)" : ""));
    return prefix_text(ip);
}

std::string address_value(const std::string& text) {
    KplT_IP_Address ip{};
    if (!kpl_ip_address_parse(text.c_str(), nullptr, &ip))
        throw HostError("'" + text + "' is not an IPv4 address");
    return address_text(ip);
}

const CommandParameter::Choice* choice_named(const CommandParameter& p, const std::string& value) {
    for (const auto& c : p.choices)
        if (c.value == value) return &c;
    return nullptr;
}

std::string choices_text(const CommandParameter& p) {
    std::string text;
    for (size_t i = 0; i < p.choices.size(); ++i)
        text += (i == 0 ? "" : i + 1 == p.choices.size() ? " or " : ", ") + p.choices[i].value;
    return text;
}

// The options a command takes: --model, --plugin, its parameters, --mask
// beside a network, and --format.
void refuse_unknown_options(const CommandDefinition& command, const Args& args) {
    // The order here is the order the error message lists. "mask" is known only when some
    // parameter is a network.
    std::vector<std::string> known = {"model", "plugin"};
    for (const CommandParameter& p : command.parameters) {
        known.push_back(p.name);
        if (p.form == Form::Network) known.push_back("mask");
    }
    known.push_back("format");
    for (const auto& [option, unused] : args.options)
        if (std::find(known.begin(), known.end(), option) == known.end()) {
            std::string list;
            for (const std::string& k : known) list += (list.empty() ? "--" : ", --") + k;
            throw HostError(command.name + " has no option --" + option + " (it takes " + list + ")");
        }
    // Positional words are checked only after every option has passed.
    if (!args.words.empty())
        throw HostError(command.name + " takes options only, not '" + args.words[0] + "'");
}

// ${name} and ${name.key} of every parameter, given or not (then empty).
Texts parameter_values(const CommandDefinition& command, const Args& args) {
    size_t given_of_one = 0;
    // Each group name is counted among the given options, and the count must be exactly one:
    // giving none or two of the group both throw.
    for (const std::string& name : command.one_of) given_of_one += args.options.count(name);
    if (!command.one_of.empty() && given_of_one != 1) {
        std::string list;
        for (size_t i = 0; i < command.one_of.size(); ++i)
            list += (i == 0 ? "--" : " or --") + command.one_of[i];
        throw HostError(command.name + " takes one of " + list);
    }
    Texts values;
    for (const CommandParameter& p : command.parameters) {
        const bool given = args.options.count(p.name) > 0;
        if (p.required && !given) throw HostError("missing option --" + p.name);
        const std::string text = args.optional(p.name);
        std::string value = text;
        // This is a copy of the parameter's own keyed texts; a choice's texts are merged into it
        // below.
        Texts texts = p.texts;
        switch (p.form) {
        case Form::Text:
            break;
        case Form::Address:
            value = given ? address_value(text) : "";
            break;
        case Form::Network:
            value = given ? network_value(text, args.optional("mask")) : "";
            break;
        case Form::ModelFile:
            if (given && access(text.c_str(), R_OK) != 0) throw HostError("cannot read '" + text + "'");
            break;
        case Form::Choice: {
            value = given ? text : p.fallback;
            for (const auto& c : p.choices)
                for (const auto& [key, unused] : c.texts) texts.emplace(key, "");
            const auto* chosen = choice_named(p, value);
            if (given && !chosen) throw HostError("--" + p.name + " must be " + choices_text(p));
            if (chosen)
                for (const auto& [key, t] : chosen->texts) texts[key] = t;
            break;
        }
        }
        // A choice with a fallback counts as having a value when it is not given; other forms
        // count only when given. Without a value, every "${name.key}" is empty.
        const bool has_value = given || (p.form == Form::Choice && !value.empty());
        values[p.name] = value;
        for (const auto& [key, t] : texts)
            values[p.name + "." + key] = has_value ? substituted(t, {{"value", value}}, command.name) : "";
    }
    return values;
}

// A file given for the model (its routing export, say) is found where the
// plug-in looks for the model's own: under the model's name in a model
// directory. Its folder is searched first, for this command only.
std::vector<std::unique_ptr<ModelDirectoryInUse>>
model_files_in_use(const CommandDefinition& command, const Args& args, const std::string& model) {
    // Only model-file parameters that were given get an entry. run_plugin_command keeps the result
    // until it returns, across the whole script.
    std::vector<std::unique_ptr<ModelDirectoryInUse>> in_use;
    for (const CommandParameter& p : command.parameters)
        if (p.form == Form::ModelFile && args.options.count(p.name))
            in_use.push_back(given_model_file(p.name, args.options.at(p.name), model, p.suffix));
    return in_use;
}

std::string padded(const std::string& text, int width) {
    // A text longer than the width is never cut, so it pushes the later columns of its line to the
    // right.
    return text.size() >= static_cast<size_t>(width) ? text : text + std::string(width - text.size(), ' ');
}

void print_line(const std::vector<CommandColumn>& columns, const std::vector<std::string>& cells,
                const std::string& note) {
    std::string line;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c) line += ' ';
        // A row with fewer cells than columns is padded with blanks; cells beyond the declared
        // columns are not printed.
        line += padded(c < cells.size() ? cells[c] : "", columns[c].width);
    }
    std::printf("%s%s\n", printable(line).c_str(), note.c_str());
}

std::vector<std::string> titles_of(const std::vector<CommandColumn>& columns) {
    std::vector<std::string> titles;
    for (const CommandColumn& c : columns) titles.push_back(c.title);
    return titles;
}

// The table the script left on the screen; none open is a table without rows.
xeq::ui::TableView table_shown(const CommandDefinition& command) {
    const XeqT_Dbox dialog = xeq::ui::find_dialog(command.table_dialog);
    // A missing dialog or a dialog without a view yields an empty table, which makes the command
    // exit with 1.
    const auto view = dialog ? xeq::ui::view(dialog) : std::nullopt;
    if (!view) return {};
    for (const auto& c : view->controls)
        if (c.name == command.table_control && c.table) return *c.table;
    throw HostError("command '" + command.name + "': '" + command.table_dialog + "' has no table '" +
                    command.table_control + "'");
}

// A column's key in the JSON form: its title in lower case, words joined
// by "_" ("next hops" is "next_hops").
std::string json_key(const std::string& title) {
    std::string key;
    for (const char c : title)
        key += c == ' ' || c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// A metric is a number; a cell without one ("-", empty) is null.
Json cell_json(const std::string& key, const std::string& text) {
    if (key != "metric") return text;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse as an int: "20" gives 20 and "-5" gives -5, but "20ms" fails this
    // test and stays the string "20ms".
    if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return value;
    return text.empty() || text == "-" ? Json(nullptr) : Json(text);
}

// The table as one object: every column the table has, by the title the
// command gives it, else by the table's own heading (so that a column a
// plug-in's report gains, a metric say, comes out without the command
// naming it); whether each row is highlighted, where the command marks
// them; the summary.
Json table_json(const CommandDefinition& command, const xeq::ui::TableView& table,
                const std::string& summary) {
    Json rows = Json::array();
    for (size_t r = 0; r < table.rows.size(); ++r) {
        Json row = Json::object();
        for (size_t c = 0; c < table.rows[r].size(); ++c) {
            // Example: with two command columns and a table of three, the third cell takes the
            // table's third heading, or "column 3" when the table has none. Two titles with the
            // same key write the same field, so the later cell wins.
            const std::string title = c < command.columns.size() ? command.columns[c].title
                                      : c < table.header.size()  ? table.header[c]
                                                                 : "column " + std::to_string(c + 1);
            const std::string key = json_key(title);
            row[key] = cell_json(key, table.rows[r][c]);
        }
        if (!command.highlighted.empty())
            row["highlighted"] = r < table.backgrounds.size() && table.backgrounds[r].has_value();
        rows.push_back(std::move(row));
    }
    return {{"command", command.name}, {"rows", std::move(rows)}, {"summary", summary}};
}

std::string offered_commands(const PluginSet& plugins) {
    std::vector<std::string> names;
    for (const CommandDefinition& c : plugins.commands())
        if (std::find(names.begin(), names.end(), c.name) == names.end()) names.push_back(c.name);
    if (names.empty()) return "no loaded plug-in offers commands";
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return "the loaded plug-ins offer " + list;
}

// What the script read from the host's own kind of files that may have
// been damaged since they were written: a routing export file the command
// declares, found where the plug-ins find it (the model directories).
// A plug-in keeps what it read before a fault, so its table alone would
// not show that it is short.
bool reads_routing_export(const CommandDefinition& command) {
    // A command reads a routing export when one of its model-file parameters has exactly the
    // suffix the library gives that file kind.
    const std::string routes_suffix = kpl_tfile_suffix(KPLC_TFILE_ROUTING_EXPORT);
    return std::any_of(command.parameters.begin(), command.parameters.end(), [&](const CommandParameter& p) {
        return p.form == Form::ModelFile && p.suffix == routes_suffix;
    });
}

// The routing export file the command read, found where the plug-ins find
// it; none when it reads none.
std::optional<std::string> routing_export_read(const CommandDefinition& command, const std::string& name) {
    if (!reads_routing_export(command)) return std::nullopt;
    return model_file_path(name, KPLC_TFILE_ROUTING_EXPORT);
}

} // namespace

namespace {

// How a parameter's value is written, for the usage.
std::string value_form(const CommandParameter& p) {
    switch (p.form) {
    case Form::Address:
        return "A.B.C.D";
    case Form::Network:
        return "A.B.C.D/LEN";
    case Form::Choice: {
        std::string text;
        for (const auto& c : p.choices) text += (text.empty() ? "" : "|") + c.value;
        return text;
    }
    case Form::ModelFile:
        // A suffix that already starts with "." is used as it is, so both "routes" and ".routes"
        // show as "FILE.routes".
        return "FILE" + std::string(p.suffix.rfind('.', 0) == 0 ? "" : ".") + p.suffix;
    case Form::Text:
        break;
    }
    return "TEXT";
}

} // namespace

std::string plugin_command_usage(const CommandDefinition& command) {
    std::string usage = "usage: xeqhost " + command.name + " --model MODEL.json [--plugin SO...]";
    std::string options, example = "xeqhost " + command.name + " --model MODEL.json";
    for (const CommandParameter& p : command.parameters) {
        const bool grouped =
            std::find(command.one_of.begin(), command.one_of.end(), p.name) != command.one_of.end();
        const std::string option = "--" + p.name + " " + value_form(p);
        usage += p.required ? " " + option : " [" + option + "]";
        options += "  " + option + (p.form == Form::Network ? " (or A.B.C.D --mask M.M.M.M)" : "") +
                   (p.required ? ", required" : "") + (grouped ? ", one of the group" : "") +
                   (p.fallback.empty() ? "" : ", default " + p.fallback) + "\n";
        // The example shows the required options and only the first option of the group, so it
        // asks for exactly one of them as the group needs.
        if (p.required || (grouped && p.name == command.one_of.front())) example += " " + option;
    }
    usage += " [--format text|json]";
    std::string group;
    for (const std::string& name : command.one_of) group += (group.empty() ? "--" : " or --") + name;
    const std::string statuses =
        reads_routing_export(command)
            ? "exit status: 0 with rows, 1 without, 2 for a usage error, 3 when the routing\n"
              "  export file it read is damaged or does not match the model (each fault is\n"
              "  named on standard error, as check --routes names it)\n"
            : "exit status: 0 with rows, 1 without, 2 for a usage error\n";
    const std::string json =
        "  --format json: the table as one object: \"command\", \"rows\" (each row's columns\n"
        "  by title in lower case, a \"metric\" a number" +
        std::string(command.highlighted.empty() ? "" : ", \"highlighted\"") + "), \"summary\"\n";
    return usage + "\n    " + command.about + "\n" +
           (group.empty() ? "" : "  exactly one of " + group + "\n") + options + json + statuses +
           "example:\n  " + example + "\n";
}

int run_plugin_command(const std::string& name, const Args& args) {
    const auto named = args.all.find("plugin");
    // Plug-ins are loaded first, because the command's definition, and so which options are valid,
    // comes from them.
    std::unique_ptr<PluginSet> plugins =
        load_plugins(named != args.all.end() ? named->second : default_plugins());
    const CommandDefinition* found = plugins->command(name);
    if (!found)
        throw HostError("unknown command '" + name + "': neither xeqhost nor a loaded plug-in offers it (" +
                        offered_commands(*plugins) + ")");
    // The definition is copied so that it no longer depends on the PluginSet once ownership of the
    // set passes to the session below.
    const CommandDefinition command = *found;
    // Options and values are refused before the session is created, so a usage error never opens
    // the model.
    refuse_unknown_options(command, args);
    const OutputFormat format = output_format(args);
    Texts values = parameter_values(command, args);
    Session session(std::move(plugins), args.required("model"));
    char model[XEQC_MODEL_NAME_SIZE];
    Xeq_Model_Name_Get(session.model(), model);
    // ${model} is the model's name as the session reports it, not the path given with --model, and
    // it is what the plug-in uses to find the model's files.
    values["model"] = model;
    const auto in_use = model_files_in_use(command, args, model);

    for (const CommandAct& act : command.script) {
        // A line is split into words before substitution, so a substituted value that contains
        // spaces stays one word.
        auto words = split_command_line(act.line);
        if (!words) throw HostError("command '" + command.name + "': unclosed quote in: " + act.line);
        for (std::string& word : *words) word = substituted(word, values, command.name);
        // An act marked optional may fail without effect. Otherwise the act's own "fails" message,
        // with values substituted, replaces the session's error when the act declares one.
        if (const std::string error = session.act(*words); !error.empty() && !act.optional)
            throw HostError(act.fails.empty() ? error : substituted(act.fails, values, command.name));
    }
    const xeq::ui::TableView table = table_shown(command);
    // ${count} is set only after the script has run, so it is usable in the summary but not in the
    // script's lines.
    values["count"] = std::to_string(table.rows.size());
    const std::string summary = substituted(
        table.rows.size() == 1 ? command.summary_one : command.summary_other, values, command.name);
    if (format == OutputFormat::Json) {
        print_json(table_json(command, table, summary));
    } else {
        // The heading line appears only above rows; the summary line is printed even for an empty
        // table.
        if (!table.rows.empty()) print_line(command.columns, titles_of(command.columns), "");
        for (size_t r = 0; r < table.rows.size(); ++r)
            print_line(command.columns, table.rows[r],
                       r < table.backgrounds.size() && table.backgrounds[r] ? command.highlighted : "");
        std::printf("%s\n", printable(summary).c_str());
    }
    // The routing check runs after the table is printed, so the output stays complete and a fault
    // only adds to standard error and changes the status.
    const std::optional<std::string> routes = routing_export_read(command, model);
    if (!routes) return table.rows.empty() ? 1 : 0;
    say_if_older_than_model(*routes, args.required("model"));
    const std::vector<Finding> findings = check_routes_file(*routes, session.model());
    for (const Finding& finding : findings)
        std::fprintf(stderr, "%s\n", printable(finding_line(finding)).c_str());
    // Any finding at all makes kDamagedInput the status, ahead of the 0 or 1 that the number of
    // rows would give.
    if (!findings.empty()) {
        std::fprintf(stderr,
                     "xeqhost: %s read a routing export file that is damaged or does not match the model: "
                     "the table shows only what could be read from it\n",
                     command.name.c_str());
        return kDamagedInput;
    }
    return table.rows.empty() ? 1 : 0;
}

} // namespace xeqhost
