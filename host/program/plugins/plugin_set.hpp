// The plug-ins of a session, loaded as the editor loads them: each shared
// object by path, its definition file beside it ("<name>.xeq.json": its
// initialiser, menu items, commands, path styles), its folder on the
// dialog path. Exports named by dialogs and menus are then found by name
// across all of them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model_picture.hpp"
#include "plugin_loader.hpp"
#include "xeq_ui.hpp"

namespace xeqhost {

// An attribute that a plug-in definition gives meaning to: on objects whose
// "model" attribute is object_model ("*": any object), the attribute at
// that path takes its choices from one export and asks another before it
// is edited in place. Either export may be empty.
struct AttributeDefinition {
    std::string object_model;
    std::string attribute;
    std::string choices;
    std::string click;
};

// Attribute names a plug-in reads in one group: on objects whose "model"
// attribute is object_model ("*": any), the names at the group's path,
// written with the row numbers left out ("" for the object's own). xeqhost
// check takes a name a slip away from a known one for a misspelling.
struct ReadAttributes {
    std::string object_model;
    std::string group;
    std::vector<std::string> names;
};

// A command of the xeqhost command line that a plug-in offers: its
// parameters are --options, its script is acts of a user in a session
// (xeqhost ui) with ${...} replaced, and what it prints is a table the
// script leaves on the screen.
struct CommandParameter {
    enum class Form { Text, Address, Network, Choice, ModelFile };
    struct Choice {
        std::string value;
        std::map<std::string, std::string> texts; // ${name.key} when chosen
    };
    std::string name;
    Form form = Form::Text;
    bool required = false;
    std::string fallback;                     // a choice's value when none is given
    std::vector<Choice> choices;              // Form::Choice
    std::string suffix;                       // Form::ModelFile: the file type's suffix
    std::map<std::string, std::string> texts; // ${name.key} when given; ${value} inside
};

struct CommandAct {
    std::string line;      // a command of xeqhost ui
    std::string fails;     // the message when it cannot be done; empty: the act's own
    bool optional = false; // skipped when it cannot be done (the screen needs no such act)
};

struct CommandColumn {
    std::string title;
    int width = 0; // padded to this many characters; 0: as it is
};

struct CommandDefinition {
    std::string name;
    std::string about;
    std::vector<CommandParameter> parameters;
    std::vector<std::string> one_of; // exactly one of these is given
    std::vector<CommandAct> script;
    std::string table_dialog, table_control;
    std::vector<CommandColumn> columns; // the table's first columns, in order
    std::string highlighted;            // appended to a highlighted row
    std::string summary_one, summary_other;
};

// What a plug-in definition ("<name>.xeq.json") declares.
struct PluginDefinition {
    std::string init;
    std::vector<xeq::ui::MenuItem> menu;
    std::vector<xeq::ui::ClickHandler> click_handlers;
    std::vector<AttributeDefinition> attributes;
    std::vector<ReadAttributes> reads;
    std::vector<CommandDefinition> commands;
    PictureStyles picture;
};

// The definition beside a plug-in file (none: an empty one). Throws
// HostError naming the file and what is wrong.
PluginDefinition read_plugin_definition(const std::string& plugin_path);

class PluginSet {
public:
    // Binds the host's user interface to this set's exports.
    PluginSet();
    // Unbinds the user interface, then unloads the plug-ins, last first.
    ~PluginSet();
    PluginSet(const PluginSet&) = delete;
    PluginSet& operator=(const PluginSet&) = delete;

    // Loads the plug-in (a path, or a bare name found by plugin_path), reads
    // its definition, adds its menu items and calls its initialiser. Throws
    // HostError naming the plug-in or the definition file and what is wrong.
    void load(const std::string& name_or_path);
    // The first loaded plug-in's export of that name, or null.
    void* find(const std::string& name) const;
    const Plugin& plugin(size_t index) const { return *plugins_.at(index); }
    // The first attribute definition for that object model and path, or null.
    const AttributeDefinition* attribute(const std::string& object_model, const std::string& path) const;
    // The first loaded plug-in's command of that name, or null.
    const CommandDefinition* command(const std::string& name) const;
    const std::vector<CommandDefinition>& commands() const { return commands_; }
    // How the loaded plug-ins' objects are drawn, in the order of loading.
    const PictureStyles& picture_styles() const { return picture_styles_; }

private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::vector<AttributeDefinition> attributes_;
    std::vector<CommandDefinition> commands_;
    PictureStyles picture_styles_;
};

} // namespace xeqhost
