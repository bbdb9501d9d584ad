// xeqhost: the stand-in host editor on the command line. It opens model
// files, loads plug-ins by path and calls their exports by name, as the
// editor would.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.hpp"
#include "kpllib.h"
#include "plugin_command.hpp"
#include "plugin_loader.hpp"
#include "plugin_paths.hpp"
#include "plugin_set.hpp"
#include "utf8.hpp"
#include "probe_table.hpp"
#include "qovlib.h"

namespace {

// The host's own commands; any other is looked for among the plug-ins'.
// usage is the synopsis and its options, one per line after the first;
// example a command line that works on the shipped examples.
struct HostCommand {
    const char* name;
    // Returns the process exit status, which main hands back unchanged.
    int (*run)(const xeqhost::Args&);
    // Every line of usage, the last one included, must end in '\n': print_usage splits the text at
    // each newline it finds.
    const char* usage;
    const char* example;
};

// Declared ahead of the table so that kHostCommands can point to them before they are defined.
int run_probes(const xeqhost::Args& args);
int run_help(const xeqhost::Args& args);

// dispatch, print_usage and print_command_help all search this table before any plug-in's
// commands, so a plug-in command that bears one of these names is never reached through dispatch.
// The order of the entries is the order of the printed usage.
const HostCommand kHostCommands[] = {
    {"convert", xeqhost::run_convert,
     "convert --plugin SO --export NAME (--model MODEL.json | --old OLD.json --new NEW.json) --out OUT.json\n"
     "    run a converter export on each node of the model and save the result\n"
     "  --model MODEL.json   a single-object converter on each node of MODEL\n"
     "  --old, --new         a two-object converter on each node of NEW paired by name with OLD\n"
     "  --form model-object  a converter taking the model and an object (the PVC table conversion)\n"
     "  --type link|demand   convert those objects instead of nodes\n",
     "xeqhost convert --plugin sarv --export bgp_redist_params_for_91_convert --model old.json --out new.json"},
    {"call", xeqhost::run_call,
     "call --plugin SO --export NAME [--model MODEL.json] [--text TEXT]\n"
     "    call an export taking no arguments (an initialiser), with MODEL current\n"
     "  --text TEXT   an export taking one text, such as a probe model's name\n",
     "xeqhost call --plugin nbx --export nbx_xeq_init --model examples/campus/campus.json"},
    {"ui", xeqhost::run_ui,
     "ui --model MODEL.json [--plugin SO...] [--script FILE]\n"
     "    a session with the model and the plug-ins: the host menu, dialogs, prompts\n"
     "    and choosers, driven by commands from FILE, from standard input, or typed\n"
     "    at a prompt on a terminal (its help lists them); the host menu's\n"
     "    \"Run Simulation\" computes the routing tables as simulate does, ending\n"
     "    the run (not the session) once the process holds more memory than\n"
     "    XEQHOST_RUN_MEMORY_MB megabytes (half the physical memory when unset)\n"
     "  --script FILE   the session's commands, one a line\n",
     "xeqhost ui --model examples/campus/campus.json"},
    {"serve", xeqhost::run_serve,
     "serve MODEL.json [--plugin SO...] [--port N] [--address A.B.C.D]\n"
     "    the editor in a web browser: prints the address (with its session token)\n"
     "    to open; SIGINT or SIGTERM stops it. \"Run Simulation\" shows its progress\n"
     "    with a Cancel button and has the memory bound of ui\n"
     "  --port N           the port; any free one by default\n"
     "  --address A.B.C.D  the address to listen on; 127.0.0.1 by default\n",
     "xeqhost serve examples/campus/campus.json --port 8080"},
    {"simulate", xeqhost::run_simulate,
     "simulate MODEL.json [--out FILE] [--strict] [--format text|json]\n"
     "    compute every router's routing table from the model's routing configuration\n"
     "    (host/MODEL_FORMAT.md), print what came up and the warnings, and write the\n"
     "    routing export file: FILE, or \"<name>.atv.xml\" beside the model when its\n"
     "    routing-table export is on (exit status 1 when it is off and no FILE is given;\n"
     "    a model name that is \".\" or \"..\" or holds \"/\" or a control character\n"
     "    is refused)\n"
     "  --out FILE   where to write the routing export file; a file there is replaced\n"
     "               whole, a symbolic link is written through to the file it names,\n"
     "               a pipe or device is written to; the model file itself is refused\n"
     "  --strict     exit status 1 when there are warnings\n"
     "  --format json  the summary as one object: protocols (routes, adjacencies,\n"
     "               sessions), rounds, settled, unsettled, warnings, written\n",
     "xeqhost simulate examples/campus/campus.json --out campus.atv.xml"},
    {"import-routes", xeqhost::run_import_routes,
     "import-routes --model MODEL.json --out FILE.atv.xml [--vrf NAME] [--strict] [--verbose] NODE=CAPTURE...\n"
     "    write the routing tables captured on the model's routers (the text a router\n"
     "    prints for its routing table) as the routing export file, each capture the\n"
     "    table of router NODE (its hierarchical name, or its own name where no other\n"
     "    router bears it); the layout is found from the\n"
     "    text; only selected routes and their used next hops are kept, one route per\n"
     "    prefix; a line the importer does not understand is skipped; prints per\n"
     "    capture the layout, the tables found, the one read, the routes written and\n"
     "    the lines skipped by reason; exit status 0 when the file was written, 2 when\n"
     "    a capture, a node or the table is refused (with file and line), and then\n"
     "    nothing is written\n"
     "  --out FILE   as simulate's: a file is replaced whole, a link written through,\n"
     "               a pipe or device written to; the model file itself is refused\n"
     "  --vrf NAME   read the table of this VRF or routing instance, not the default one\n"
     "  --strict     refuse a capture at the first line the importer does not\n"
     "               understand, instead of skipping it\n"
     "  --verbose    list every skipped line with its number and reason\n",
     "xeqhost import-routes --model host/routing/captures/tests/captures/lab.json --out lab.atv.xml "
     "top.lab.edge=host/routing/captures/tests/captures/edge.txt"},
    {"import-configs", xeqhost::run_import_configs,
     "import-configs PATH... [--out MODEL.json] [--name NAME] [--topology FILE] [--strict] [--verbose]\n"
     "    read router configurations (FRR's frr.conf or per-daemon files, IOS running\n"
     "    configurations; the dialect is recognised from the text) into a model:\n"
     "    a PATH is a configuration file, a folder of one router's FRR files, or a\n"
     "    folder of routers (a subfolder or a file each); interfaces of different\n"
     "    routers in one subnet are linked (three or more through a switch); prints\n"
     "    what was read, each router's lines read and skipped by reason, and each\n"
     "    line that cannot be read with its file and line; exit status 0 when the\n"
     "    model was written, 2 when a path cannot be read (nothing written)\n"
     "  --out MODEL.json  where to write the model; NAME.json by default\n"
     "  --name NAME       the network's name (nodes \"top.NAME.<host name>\"); the\n"
     "                    first path's name by default\n"
     "  --topology FILE   how interfaces are wired, one link a line: \"router\n"
     "                    interface router interface\" (more pairs for a LAN); wins\n"
     "                    over the subnets for the interfaces it names\n"
     "  --strict          write nothing (exit status 2) when a line cannot be read\n"
     "  --verbose         list every skipped line with its file, number and reason\n",
     "xeqhost import-configs host/routing/configs/tests/fixtures/mixed --out mixed.json"},
    {"diff-routes", xeqhost::run_diff_routes,
     "diff-routes BEFORE.atv.xml AFTER.atv.xml [--model MODEL.json] [--network A.B.C.D/N]\n"
     "            [--routers NAME,...] [--common] [--format text|json]\n"
     "    compare two routing export files router by router and prefix by prefix:\n"
     "    + a route gained, - lost, ~ changed (protocol, metric, next hops); what a\n"
     "    simulation and a capture write differently is not compared: insert times,\n"
     "    a process one file does not give (-1), the next hops of two directly\n"
     "    connected routes, a router's own address as a directly connected /32\n"
     "    (a \"local\" route, as captures list them) in one file alone; the order\n"
     "    of routers and routes does not matter;\n"
     "    exit status 0 when the routes agree, 1 when they differ, 2 when a file\n"
     "    cannot be read or is damaged (with the line)\n"
     "  --network A.B.C.D/N  also how each router reaches that network in each file\n"
     "                       (the longest route holding all of it, as the analysis\n"
     "                       looks it up) and which routers gained or lost it\n"
     "  --model MODEL.json   also name the model's routers that a file lacks\n"
     "  --routers NAME,...   compare only these routers (hierarchical names, or own\n"
     "                       names where one router of the files bears it)\n"
     "  --common             compare only the routers both files have\n"
     "  --format json        one object: before, after, notes, routers (gained, lost,\n"
     "                       changed; or only_in), network, missing, differ, counts\n"
     "                       (compared, routers, gained, lost, changed, local)\n",
     "xeqhost diff-routes host/routing/captures/tests/exports/before.atv.xml "
     "host/routing/captures/tests/exports/after.atv.xml --network 10.2.0.0/25"},
    {"trace", xeqhost::run_trace,
     "trace --model MODEL.json --from NODE --to A.B.C.D [--routes FILE] [--format text|json]\n"
     "    where packets from a router or a host to an address go, hop by hop through the\n"
     "    routers' tables in the model's routing export file: each hop with the route it\n"
     "    matched (prefix, protocol, metric), the next hop and the interface it leaves\n"
     "    by (a next hop on none of the router's subnets is reached through the\n"
     "    router's own route to it); every equal-cost branch is followed, at most 1,024,\n"
     "    to its fate: delivered (to the node holding the address, or onto a connected\n"
     "    subnet), exits network (handed to an external AS node, or to an address no\n"
     "    router of the model holds), no route, null routed, loop (with the routers of\n"
     "    the cycle) or hop limit (64); a host starts at its default gateway; exit\n"
     "    status 0 when every branch is delivered or exits the network, 1 otherwise\n"
     "  --from NODE      a router or a host: its hierarchical name, or its own name\n"
     "                   where no other node bears it\n"
     "  --routes FILE    the routing export file, named \"<model name>.atv.xml\"; by\n"
     "                   default the one reach reads (model directories, then beside\n"
     "                   the model)\n"
     "  --format json    one object: from, to, branches (each its hops, with node,\n"
     "                   prefix, protocol, metric, next_hop and interface; its fate, the\n"
     "                   node it ends at, and for a loop the cycle), truncated\n",
     "xeqhost trace --model examples/campus/campus.json --from east_pc1 --to 10.2.0.100"},
    {"routes", xeqhost::run_routes,
     "routes --model MODEL.json --router NODE [--network A.B.C.D/N] [--routes FILE] [--format text|json]\n"
     "    every route of one router in the model's routing export file: prefix,\n"
     "    protocol (with its process), metric, next hops with their insert times;\n"
     "    exit status 0 when it lists routes, 1 when none\n"
     "  --router NODE       the router: its hierarchical name, or its own name\n"
     "  --network A.B.C.D/N only the routes inside that network or holding it\n"
     "  --routes FILE       the routing export file, as trace's\n"
     "  --format json       one object: router, network, routes (prefix, protocol,\n"
     "                      process, metric, next_hops with address and time)\n",
     "xeqhost routes --model examples/campus/campus.json --router core"},
    {"draw", xeqhost::run_draw,
     "draw MODEL.json OUT.svg [--plugin SO...] [--labels hover|all]\n"
     "    a picture of the model as the editor shows it, paths in the plug-ins' styles\n"
     "  --labels hover  the selected paths' labels; the others' show on hover (default)\n"
     "  --labels all    every path's label\n",
     "xeqhost draw examples/campus/campus.json campus.svg --labels all"},
    {"diff", xeqhost::run_diff,
     "diff BEFORE.json AFTER.json\n"
     "    show what changed between two models: + added, ~ changed, - removed\n",
     "xeqhost diff old.json new.json"},
    {"check", xeqhost::run_check,
     "check MODEL.json [--routes FILE] [--plugin SO...]\n"
     "    load a model and report its mistakes, each with the object and attribute:\n"
     "    malformed addresses and masks, an address held twice, interfaces joined by a\n"
     "    link or through switches and hubs in different subnets, interfaces of one\n"
     "    router in overlapping subnets, attribute names a slip away from those the\n"
     "    host and the plug-ins read (with the name meant), and the routing\n"
     "    simulation's warnings (exit status 1 when there are errors, 0 with warnings\n"
     "    alone)\n"
     "  --routes FILE   also read a routing export file against the model: not\n"
     "                  well-formed or cut short (with the line), unknown elements\n"
     "                  and protocols, bad addresses, routers model and file disagree on,\n"
     "                  a file written before the model was saved;\n"
     "                  and follow its tables: each prefix whose next hops form a loop\n"
     "                  (an error) or end at a router without a route (a warning),\n"
     "                  with the routers involved\n"
     "  --plugin SO     the plug-ins whose attributes are known (default: those on\n"
     "                  the plug-in path)\n",
     "xeqhost check examples/campus/campus.json --routes examples/campus/campus.atv.xml"},
    {"probes", run_probes,
     "probes PROBE_MODEL.prb\n"
     "    print a probe model's probes as a table\n",
     "xeqhost probes scenario.prb"},
    {"help", run_help,
     "help [COMMAND]\n"
     "    the usage of xeqhost, or of one command (also COMMAND --help or -h)\n",
     "xeqhost help check"},
};

// Printed after the host commands' usage lines and before the plug-ins' command list.
const char* const kUsageTail =
    "  COMMAND [--plugin SO...] --model MODEL.json [options] [--format text|json]\n"
    "      a command that a loaded plug-in declares; those of the plug-ins on the\n"
    "      plug-in path are listed below; exit status 1 when its table is empty;\n"
    "      --format json prints the table as one object (command, rows, summary)\n"
    "--prefs FILE loads the host preferences (\"mod_dirs\", ...) and saves them on exit.\n"
    "A plug-in (SO) is a path, or a bare name that is looked up in the folders of\n"
    "XEQHOST_PLUGIN_PATH (colon-separated), then in the build tree's plugins/ beside\n"
    "bin/ and in the installed plug-in folder, both next to xeqhost. Without --plugin,\n"
    "ui, serve, draw and the plug-ins' commands load every plug-in of those folders\n"
    "that ships a definition. \"xeqhost help COMMAND\" explains a command.\n";

// Reads the words after the command. --strict, --verbose and --common take no value and become
// "yes" in options only, not in all. Any other "--name" takes the next argument as its value, even
// when that argument begins with "--". For example, "--plugin a --plugin b" leaves
// options["plugin"] = "b" and all["plugin"] = {"a", "b"}. Every other word is kept in order in
// words.
xeqhost::Args parse(int argc, char** argv, int first) {
    xeqhost::Args args;
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "--strict") == 0 || std::strcmp(argv[i], "--verbose") == 0 ||
            std::strcmp(argv[i], "--common") == 0) { // no value
            // argv[i] + 2 drops the leading "--" to form the option's name.
            args.options[argv[i] + 2] = "yes";
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            // An option given as the last argument, with no value after it, throws.
            if (i + 1 >= argc) throw xeqhost::HostError(std::string("option ") + argv[i] + " needs a value");
            args.options[argv[i] + 2] = argv[i + 1];
            args.all[argv[i] + 2].emplace_back(argv[i + 1]);
            // The value has been consumed, so the loop skips it.
            ++i;
        } else {
            args.words.emplace_back(argv[i]);
        }
    }
    return args;
}

// Exactly one word is taken, the probe model file; the status is whatever print_probe_table
// returns.
int run_probes(const xeqhost::Args& args) {
    if (args.words.size() != 1) throw xeqhost::HostError("probes takes one probe model file");
    return xeqhost::print_probe_table(args.words[0], std::cout);
}

// Host commands are matched first; any other name is passed to run_plugin_command with the same
// Args.
int dispatch(const std::string& command, const xeqhost::Args& args) {
    for (const HostCommand& c : kHostCommands)
        if (command == c.name) return c.run(args);
    return xeqhost::run_plugin_command(command, args);
}

bool asks_for_help(const char* word) {
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

// The usage, then the commands of the plug-ins a user gets without naming
// any, read from their definitions.
void print_usage(FILE* out) {
    // Output goes to the stream the caller picks: standard error when no command was given,
    // standard output when help was asked for.
    std::fputs("usage: xeqhost [--prefs FILE] COMMAND [options]\n", out);
    for (const HostCommand& c : kHostCommands)
        for (const char* line = c.usage; *line;) {
            const char* end = std::strchr(line, '\n');
            std::fprintf(out, "  %.*s\n", static_cast<int>(end - line), line);
            line = end + 1;
        }
    std::fputs(kUsageTail, out);
    // A failure while reading the plug-ins' definitions is reported as one line, so the host's own
    // usage has already been printed in full.
    try {
        bool first = true;
        for (const std::string& plugin : xeqhost::default_plugins())
            for (const auto& c : xeqhost::read_plugin_definition(plugin).commands) {
                // The heading is printed only before the first command found, so nothing is
                // printed when no default plug-in declares any command.
                if (first) std::fputs("commands of the plug-ins:\n", out);
                first = false;
                // Names are left-aligned in ten columns before the one-line description.
                std::fprintf(out, "  %-10s %s\n", c.name.c_str(), c.about.c_str());
            }
    } catch (const xeqhost::HostError& e) {
        std::fprintf(out, "(the plug-ins' commands cannot be listed: %s)\n",
                     xeqhost::printable(e.what()).c_str());
    }
}

// The usage of one command: the host's own, else the first plug-in of
// plugins (those given with --plugin, or the default ones) declaring it.
int print_command_help(const std::string& command, std::vector<std::string> plugins) {
    for (const HostCommand& c : kHostCommands)
        if (command == c.name) {
            // usage ends in a newline, so "example:" starts on a line of its own.
            std::printf("usage: xeqhost %sexample:\n  %s\n", c.usage, c.example);
            return 0;
        }
    if (plugins.empty()) plugins = xeqhost::default_plugins();
    // Plug-ins are searched in order, and the first one that declares the command wins; each name
    // is resolved with plugin_path.
    for (const std::string& plugin : plugins)
        for (const auto& c : xeqhost::read_plugin_definition(xeqhost::plugin_path(plugin)).commands)
            if (c.name == command) {
                std::fputs(xeqhost::plugin_command_usage(c).c_str(), stdout);
                return 0;
            }
    // The thrown error reaches main, which prints it and exits with status 2.
    throw xeqhost::HostError("unknown command '" + command + "': \"xeqhost help\" lists the commands");
}

// More than one word throws. With no word, the full usage goes to standard output with status 0;
// with one word, the --plugin values name where a plug-in's command is looked for.
int run_help(const xeqhost::Args& args) {
    if (args.words.size() > 1) throw xeqhost::HostError("help takes at most one command");
    if (args.words.empty()) {
        print_usage(stdout);
        return 0;
    }
    const auto named = args.all.find("plugin");
    return print_command_help(args.words[0],
                              named != args.all.end() ? named->second : std::vector<std::string>());
}

// "COMMAND ... --help" or "-h" anywhere among the command's words asks for
// its usage, whatever else is given; the --plugin values name where a
// plug-in's command is looked for.
int help_asked(int argc, char** argv, int first) {
    std::vector<std::string> plugins;
    bool asked = false;
    // The scan starts after the command word, so the command itself is never taken as a help flag.
    for (int i = first + 1; i < argc; ++i) {
        if (asks_for_help(argv[i]))
            asked = true;
        else if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc)
            plugins.emplace_back(argv[++i]);
    }
    return asked ? print_command_help(argv[first], plugins) : -1;
}

} // namespace

int main(int argc, char** argv) {
    // Every plug-in call runs on this thread, whichever face drives it (the
    // web server's workers only queue requests for it), so trace frames
    // need no thread-local look-up.
    QovS_Mt_Multiple_Threads = 0;
    int first = 1;
    std::string prefs;
    // --prefs is recognised only as the first two arguments; the command then starts at argv[3].
    if (argc > 2 && std::strcmp(argv[1], "--prefs") == 0) {
        prefs = argv[2];
        first = 3;
    }
    // With no command, the usage goes to standard error with status 2; a bare --help or -h prints
    // it to standard output with status 0.
    if (first >= argc || asks_for_help(argv[first])) {
        print_usage(first >= argc ? stderr : stdout);
        return first >= argc ? 2 : 0;
    }
    try {
        // Preferences are loaded before any command runs, and a load that fails stops the run with
        // status 2.
        if (!prefs.empty() && !kpl_env_load(prefs.c_str()))
            throw xeqhost::HostError("cannot read preferences file '" + prefs + "'");
        // Help is checked before parse, so "COMMAND --help" works even when other options lack
        // their values.
        if (const int status = help_asked(argc, argv, first); status >= 0) return status;
        const int status = dispatch(argv[first], parse(argc, argv, first + 1));
        // Preferences are saved only after the command has returned; a thrown error skips the
        // save. A failed save turns a successful command's status into 2.
        if (!prefs.empty() && !kpl_env_save(prefs.c_str()))
            throw xeqhost::HostError("cannot save preferences file '" + prefs + "'");
        return status;
    } catch (const std::exception& e) {
        // Messages quote names and lines of the files read.
        std::fprintf(stderr, "xeqhost: %s\n", xeqhost::printable(e.what()).c_str());
        // Status 2 sets any thrown error apart from the 0 and 1 that the commands return.
        return 2;
    }
}
