// A user's session in the stand-in host: one model, its plug-ins, and the
// acts of the user read as command lines, from a script or a terminal.
// The same loop serves `xeqhost ui`, the tests and the demo.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model_picture.hpp"
#include "run_control.hpp"
#include "xeqed.h"

namespace xeqhost {

class PluginSet;
class ModelDirectoryInUse;
class ModelLayouts;

class Session {
public:
    struct Options {
        std::string model;                // model file to open
        std::vector<std::string> plugins; // plug-in objects, loaded in order
    };

    // Loads the plug-ins (calling each one's initialiser) and opens the
    // model, made current, its directory one of the model directories.
    // Throws HostError when either fails.
    explicit Session(const Options& options);
    // The same with plug-ins already loaded (load_plugins).
    Session(std::unique_ptr<PluginSet> plugins, const std::string& model);
    // Closes every dialog, then the model, then unloads the plug-ins.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads and carries out commands from in until it ends, writing what
    // the user sees to out; a terminal gets a prompt and line editing when
    // interactive is set. Returns the exit status: 0, or 1 when a command
    // failed or the input ended while a prompt or chooser still waited.
    int run(std::istream& in, std::ostream& out, bool interactive = false);

    // One act of a user who reads and dismisses every prompt with OK, as a
    // plug-in's command runs: the words of one of run()'s commands. Returns
    // why it could not be done, or an empty text; what it shows is dropped.
    std::string act(const std::vector<std::string>& words);

    // What may complete the last word of line, a command line typed so
    // far, as Tab at the terminal offers it: the commands, then what each
    // word of the command takes (its usage names it): dialog, control and
    // button names, popup entries, menu items, object names, a prompt's
    // answers, on and off. Words are whole and quoted when they hold a
    // blank; word_start is where the word being completed starts in line;
    // files is set when the word is a file's path.
    struct Completion {
        size_t word_start = 0;
        std::vector<std::string> words;
        bool files = false;
    };
    Completion complete(const std::string& line) const;

    XeqT_Model_Handle model() const { return model_; }
    const PluginSet& plugins() const { return *plugins_; }
    // The picture of the model as it is shown now, paths in the plug-ins'
    // styles and the host's own (model_picture.hpp); draw writes it to a file and returns why
    // it could not, or an empty text.
    std::string picture(PathLabels labels = PathLabels::hover,
                        PictureFor picture_for = PictureFor::file) const;
    std::string draw(const std::string& path, PathLabels labels = PathLabels::hover) const;

    // The host's own long runs ("Run Simulation"): a face that serves its
    // user while one goes says how here, and cancels them.
    RunControl& runs() { return runs_; }

private:
    class Loop;
    std::unique_ptr<PluginSet> plugins_;
    std::unique_ptr<ModelDirectoryInUse> model_directory_;
    XeqT_Model_Handle model_ = nullptr;
    std::unique_ptr<ModelLayouts> layouts_; // the picture's, kept while the model's layout holds
    RunControl runs_;
    PictureStyles styles_; // the plug-ins' paths, then the host's own
};

// Loads plug-ins in order (a path or a bare name each), as Session does.
std::unique_ptr<PluginSet> load_plugins(const std::vector<std::string>& plugins);

// A command line of run() split into words, as run() splits it: blanks
// separate, double quotes group, a backslash inside quotes takes the next
// character as it is. Nullopt for an unclosed quote.
std::optional<std::vector<std::string>> split_command_line(const std::string& line);

// Runs script (command lines) in a fresh session and returns what it
// printed; status receives the exit status. For tests.
std::string run_session(const Session::Options& options, const std::string& script, int* status);

} // namespace xeqhost
