// xeqhost: the stand-in host editor on the command line. It opens model
// files, loads plug-ins by path and calls their exports by name, as the
// editor would.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "commands.hpp"
#include "kpllib.h"
#include "plugin_command.hpp"
#include "plugin_loader.hpp"
#include "plugin_paths.hpp"
#include "plugin_set.hpp"
#include "probe_table.hpp"
#include "qovlib.h"

namespace {

const char* const kUsage =
    "usage: xeqhost [--prefs FILE] COMMAND [options]\n"
    "  convert --plugin SO --export NAME --old OLD.json --new NEW.json --out OUT.json\n"
    "      run a two-object converter on each node of NEW paired by name with OLD\n"
    "  convert --plugin SO --export NAME --model MODEL.json --out OUT.json\n"
    "      run a single-object converter on each node of MODEL\n"
    "  convert --form model-object --plugin SO --export NAME --model MODEL.json --out OUT.json\n"
    "      run a converter taking the model and an object (the PVC table conversion)\n"
    "      on each node of MODEL\n"
    "      (--type link|demand converts those objects instead of nodes)\n"
    "  call --plugin SO --export NAME [--model MODEL.json]\n"
    "      call an export taking no arguments (an initialiser), with MODEL current\n"
    "      (--text TEXT: an export taking one text, such as a probe model's name)\n"
    "  COMMAND [--plugin SO...] --model MODEL.json [options]\n"
    "      a command that a loaded plug-in declares; those of the plug-ins on the\n"
    "      plug-in path are listed below; exit status 1 when its table is empty\n"
    "  ui --model MODEL.json [--plugin SO...] [--script FILE]\n"
    "      a session with the model and the plug-ins: the host menu, dialogs,\n"
    "      prompts and choosers, driven by commands from FILE, from standard\n"
    "      input, or typed at a prompt on a terminal (help lists them); the host\n"
    "      menu's \"Run Simulation\" computes the routing tables as simulate does\n"
    "  serve MODEL.json [--plugin SO...] [--port N] [--address A.B.C.D]\n"
    "      the editor in a web browser: prints the address (with its session token)\n"
    "      to open; the port defaults to any free one, the address to 127.0.0.1;\n"
    "      SIGINT or SIGTERM stops it\n"
    "  simulate MODEL.json [--out FILE] [--strict]\n"
    "      compute every router's routing table from the model's routing\n"
    "      configuration (host/MODEL_FORMAT.md), print what came up and the warnings,\n"
    "      and write the routing export file: FILE, or \"<name>.atv.xml\" beside the\n"
    "      model when its routing-table export is on (exit status 1 when it is off\n"
    "      and no FILE is given, or with --strict when there are warnings)\n"
    "  draw MODEL.json OUT.svg [--plugin SO...]\n"
    "      a picture of the model as the editor shows it, paths in the plug-ins' styles\n"
    "  diff BEFORE.json AFTER.json   show what changed between two models\n"
    "  check MODEL.json              load a model and report it\n"
    "  probes PROBE_MODEL.prb        print a probe model's probes as a table\n"
    "--prefs FILE loads the host preferences (\"mod_dirs\", ...) and saves them on exit.\n"
    "A plug-in (SO) is a path, or a bare name that is looked up in the folders of\n"
    "XEQHOST_PLUGIN_PATH (colon-separated), then in the build tree's plugins/ beside\n"
    "bin/ and in the installed plug-in folder, both next to xeqhost. Without --plugin,\n"
    "ui, serve, draw and the plug-ins' commands load every plug-in of those folders\n"
    "that ships a definition.\n";

xeqhost::Args parse(int argc, char** argv, int first) {
    xeqhost::Args args;
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "--strict") == 0) { // the one option without a value
            args.options["strict"] = "yes";
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            if (i + 1 >= argc) throw xeqhost::HostError(std::string("option ") + argv[i] + " needs a value");
            args.options[argv[i] + 2] = argv[i + 1];
            args.all[argv[i] + 2].emplace_back(argv[i + 1]);
            ++i;
        } else {
            args.words.emplace_back(argv[i]);
        }
    }
    return args;
}

int run_probes(const xeqhost::Args& args) {
    if (args.words.size() != 1) throw xeqhost::HostError("probes takes one probe model file");
    return xeqhost::print_probe_table(args.words[0], std::cout);
}

// The host's own commands; any other is looked for among the plug-ins'.
struct HostCommand {
    const char* name;
    int (*run)(const xeqhost::Args&);
};
const HostCommand kHostCommands[] = {
    {"convert", xeqhost::run_convert}, {"diff", xeqhost::run_diff}, {"check", xeqhost::run_check},
    {"call", xeqhost::run_call},       {"ui", xeqhost::run_ui},     {"draw", xeqhost::run_draw},
    {"serve", xeqhost::run_serve},     {"probes", run_probes},      {"simulate", xeqhost::run_simulate},
};

int dispatch(const std::string& command, const xeqhost::Args& args) {
    for (const HostCommand& c : kHostCommands)
        if (command == c.name) return c.run(args);
    return xeqhost::run_plugin_command(command, args);
}

// The usage, then the commands of the plug-ins a user gets without naming
// any, read from their definitions.
void print_usage(FILE* out) {
    std::fputs(kUsage, out);
    try {
        bool first = true;
        for (const std::string& plugin : xeqhost::default_plugins())
            for (const auto& c : xeqhost::read_plugin_definition(plugin).commands) {
                if (first) std::fputs("commands of the plug-ins:\n", out);
                first = false;
                std::fprintf(out, "  %-10s %s\n", c.name.c_str(), c.about.c_str());
            }
    } catch (const xeqhost::HostError& e) {
        std::fprintf(out, "(the plug-ins' commands cannot be listed: %s)\n", e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    // Every plug-in call runs on this thread, whichever face drives it (the
    // web server's workers only queue requests for it), so trace frames
    // need no thread-local look-up.
    QovS_Mt_Multiple_Threads = 0;
    int first = 1;
    std::string prefs;
    if (argc > 2 && std::strcmp(argv[1], "--prefs") == 0) {
        prefs = argv[2];
        first = 3;
    }
    if (first >= argc || std::strcmp(argv[first], "--help") == 0) {
        print_usage(first >= argc ? stderr : stdout);
        return first >= argc ? 2 : 0;
    }
    try {
        if (!prefs.empty() && !kpl_env_load(prefs.c_str()))
            throw xeqhost::HostError("cannot read preferences file '" + prefs + "'");
        const int status = dispatch(argv[first], parse(argc, argv, first + 1));
        if (!prefs.empty() && !kpl_env_save(prefs.c_str()))
            throw xeqhost::HostError("cannot save preferences file '" + prefs + "'");
        return status;
    } catch (const xeqhost::HostError& e) {
        std::fprintf(stderr, "xeqhost: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xeqhost: %s\n", e.what());
        return 2;
    }
}
