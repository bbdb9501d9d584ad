// ploz: the statistics probes a generated test scenario collects, written
// into a probe model through the host's model-file library.
#include <cstring>

#include "hespr.h"
#include "kpllib.h"
#include "text_order.hpp"
#include "xeq_owners.hpp"
#include "xeq_plugin.h"
#include "ygalib.h"

XEQ_IMPORT_RELEASE_MARKER(This_File_Was_Compiled_With_XEQ_Release_90A);
XEQ_IMPORT_RELEASE_MARKER(This_File_Was_Compiled_With_VALDRIC_Release_90A);

namespace {

// kValue precedes each value written through Yga_Object_Attr_Set here, kFlags precedes the 0
// written after it, and kInUse precedes the 1 written before a high bound.
constexpr int kValue = 6;
constexpr int kInUse = 10;
constexpr int kFlags = 15;

// One row per probe. The created values in the table run from 0 to 19, each used once, so each of
// the twenty Placed slots is filled.
struct Probe {
    const char* name;
    int kind;
    const char* statistic;
    const char* capture_mode; // null: none
    const char* draw_style;
    const char* group;
    double high_bound; // link probes only
    double x, y;
    int created; // the probe's place in the order the objects are made
};

constexpr const char* kSum = "bucket/default total/sum_time";
constexpr const char* kMean = "bucket/default total/sample mean";
constexpr const char* kAverage = "bucket/default total/time average";
constexpr int kNode = YGAC_OBJ_NODE_PROBE;
constexpr int kGlobal = YGAC_OBJ_GLOBAL_PROBE;
constexpr int kLink = YGAC_OBJ_LINK_PROBE;

// In the order they are filled in.
constexpr Probe kProbes[] = {
    {"pb5", kNode, "Task Response Time (sec)", nullptr, "discrete", "KYB", 0, 254, 94, 0},
    {"pb6", kNode, "Traffic Received (bytes/sec)", kSum, "linear", "KYB", 0, 294, 94, 1},
    {"pb7", kNode, "Traffic Received (packets/sec)", kSum, "linear", "KYB", 0, 334, 94, 2},
    {"pb8", kNode, "Traffic Sent (bytes/sec)", kSum, "linear", "KYB", 0, 374, 94, 3},
    {"pb9", kNode, "Traffic Sent (packets/sec)", kSum, "linear", "KYB", 0, 414, 94, 4},
    {"pb18", kNode, "Application Response Time (sec)", kMean, "linear", "Client Custom Application", 0, 454,
     94, 18},
    {"pb0", kGlobal, "Task Response Time (sec)", nullptr, "discrete", "KYB", 0, 54, 54, 5},
    {"pb1", kGlobal, "Traffic Received (bytes/sec)", kSum, "linear", "KYB", 0, 94, 54, 6},
    {"pb2", kGlobal, "Traffic Received (packets/sec)", kSum, "linear", "KYB", 0, 134, 54, 7},
    {"pb3", kGlobal, "Traffic Sent (bytes/sec)", kSum, "linear", "KYB", 0, 174, 54, 8},
    {"pb4", kGlobal, "Traffic Sent (packets/sec)", kSum, "linear", "KYB", 0, 214, 54, 9},
    {"pb19", kGlobal, "Application Response Time (sec)", nullptr, "linear", "Custom Application", 0, 454, 94,
     19},
    {"pb10", kLink, "throughput (bits/sec) <--", kSum, "linear", "point-to-point", 2e100, 334, 94, 10},
    {"pb11", kLink, "throughput (bits/sec) -->", kSum, "linear", "point-to-point", 2e100, 374, 94, 11},
    {"pb12", kLink, "utilization -->", kAverage, "linear", "point-to-point", 100, 414, 94, 12},
    {"pb13", kLink, "utilization <--", kAverage, "linear", "point-to-point", 100, 454, 94, 13},
    {"pb14", kLink, "throughput (packets/sec) -->", kSum, "linear", "point-to-point", 100, 454, 94, 14},
    {"pb15", kLink, "throughput (packets/sec) <--", kSum, "linear", "point-to-point", 100, 454, 94, 15},
    {"pb16", kLink, "queuing delay -->", kMean, "linear", "point-to-point", 100, 454, 94, 16},
    {"pb17", kLink, "queuing delay <--", kMean, "linear", "point-to-point", 100, 454, 94, 17},
};
constexpr int kProbeCount = sizeof kProbes / sizeof kProbes[0];

// The probe object and its position object, created one right after the other.
struct Placed {
    YgaT_Object probe;
    YgaT_Object position;
};

// Writes the text under name, then a 0 under the same name with kFlags; YGAC_EOL ends the argument
// list.
void set_text(YgaT_Model model, YgaT_Object object, const char* name, const char* text) {
    Yga_Object_Attr_Set(model, object, name, kValue, 0, text, name, kFlags, 0, 0, YGAC_EOL);
}

// Every probe gets a name, statistic, position, draw style and group, and a capture mode only when
// one is set; pb5, pb0 and pb19 have none. Node and link probes get wildcard selectors, and link
// probes also get channel [0] and their high bound; global probes get nothing more. Each call
// advances the progress bar by one.
void fill_probe(YgaT_Model model, const Probe& p, const Placed& placed) {
    const YgaT_Object o = placed.probe;
    set_text(model, o, "name", p.name);
    set_text(model, o, "statistic", p.statistic);
    if (p.capture_mode) set_text(model, o, "capture mode", p.capture_mode);
    Yga_Object_Attr_Set(model, o, "pos", kValue, 0, placed.position, YGAC_EOL);
    set_text(model, o, "draw style", p.draw_style);
    set_text(model, o, "group", p.group);
    if (p.kind == kNode) {
        set_text(model, o, "subnet", "*");
        set_text(model, o, "node", "*");
        set_text(model, o, "ordinate label", "");
    } else if (p.kind == kLink) {
        set_text(model, o, "subnet", "*");
        set_text(model, o, "link", "*");
        set_text(model, o, "channel", "channel [0]");
        Yga_Object_Attr_Set(model, o, "high bound", kInUse, 0, 1, "high bound", kValue, 0, p.high_bound,
                            "high bound", kFlags, 0, 0, YGAC_EOL);
    }
    Xeq_Progress_Bar_Advance(1);
}

// Walks kProbes in table order, filling only rows of this kind, with the objects that were created
// at their created rank.
void fill_probes_of_kind(YgaT_Model model, int kind, const Placed (&placed)[kProbeCount]) {
    for (const Probe& p : kProbes)
        if (p.kind == kind) fill_probe(model, p, placed[p.created]);
}

// A null name list counts as no match; once a name is found, the short-circuit skips comparing the
// rest.
bool probe_model_exists(const char* name) {
    const xeq::OwnedList names(kpl_tfile_name_list_get(KPLC_TFILE_PROBE_MODEL));
    bool found = false;
    for (int i = 0; names && i < kpl_list_size(names.get()); ++i)
        found = found || std::strcmp(static_cast<const char*>(kpl_list_access(names.get(), i)), name) == 0;
    return found;
}

} // namespace

// The host's text order, exported: 1 when a sorts first.
XEQ_EXPORT int gna_string_compare_proc(const void* a, const void* b) { return tools::text_order(a, b); }

XEQ_EXPORT int atg_select_probes(const char* name) {
    Yga_Init(2, 0, 0);
    // A null name never counts as existing, so a new model is created for it.
    const bool exists = name && probe_model_exists(name);
    const xeq::ModelFile model(exists ? Yga_Model_Read(YGAC_MODEL_PROBE, name)
                                      : Yga_Model_Create(YGAC_MODEL_PROBE));
    // Every probe is made, in creation order, with its position after it.
    Placed placed[kProbeCount];
    // The inner scan finds the row whose created equals rank, so probes are made in rank order,
    // pb5 first and pb19 last, whatever the table order.
    for (int rank = 0; rank < kProbeCount; ++rank)
        for (const Probe& p : kProbes)
            if (p.created == rank) {
                placed[rank].probe = Yga_Object_Create(model.get(), p.kind);
                placed[rank].position = Yga_Object_Create(model.get(), YGAC_OBJ_POSITION);
            }
    // Forty steps: twenty from fill_probe across the three kinds and twenty from the position
    // loop.
    Xeq_Progress_Bar_Start(exists ? "Updating Statistics..." : "Choosing Statistics...", 2 * kProbeCount);
    fill_probes_of_kind(model.get(), kNode, placed);
    Yga_Model_Attr_Set(model.get(), "network name", kValue, 0, "KYB_TEST-scenario1", YGAC_EOL);
    // Positions are set in table order through each row's created slot, so each position belongs
    // to the object created with its probe.
    for (const Probe& p : kProbes) {
        const YgaT_Object position = placed[p.created].position;
        Yga_Object_Attr_Set(model.get(), position, "x", kValue, 0, p.x, "y", kValue, 0, p.y, YGAC_EOL);
        Xeq_Progress_Bar_Advance(1);
    }
    fill_probes_of_kind(model.get(), kGlobal, placed);
    fill_probes_of_kind(model.get(), kLink, placed);
    Xeq_Progress_Bar_End();
    // The library has told the user why a model was not written.
    if (!Yga_Model_Write(model.get(), name)) return 0;
    // Runs only after a successful write; the function returns 1 then, and 0 when the write
    // failed.
    Xeq_Command_Builtin_Exec("rehash_dirs");
    return 1;
}
