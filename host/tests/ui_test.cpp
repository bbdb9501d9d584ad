// The host's user interface as a user meets it in `xeqhost ui`: a test
// plug-in opens a dialog, prompts, choosers and a popup menu, and reports
// what its handlers receive as info lines, so each test reads one
// transcript in the order things happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "expect_in_order.hpp"
#include "plugin_loader.hpp"
#include "session.hpp"
#include "temp_dir.hpp"
#include "xeqed.h"

namespace {

// Runs one scripted session on the every_kind fixture with the probe plug-in loaded and returns
// its transcript; the exit status goes to status when one is given, otherwise into a local that is
// dropped.
std::string run(const std::string& script, int* status = nullptr) {
    int ignored = 0;
    return xeqhost::run_session({FIXTURE_DIR "/every_kind.json", {PROBE_PLUGIN}}, script,
                                status ? status : &ignored);
}

// Opening the dialog through its menu item first sends the default handler message 0. show then
// lists each control by name, followed by its value as the handlers set it. The table prints its
// row count, header and rows, and the highlighted row is marked with * and its colour.
TEST(HostUi, DialogShowsItsControlsAndTableAsTheHandlersFillThem) {
    const std::string out = run("menu Probe\nshow probe/main\n");
    expect_in_order(out, {
                             "info: probe: default handler message 0",
                             "dialog probe/main \"Probe\" at 10,20 300x200",
                             "edt_text",
                             "Text: \"start\"",
                             "chk_flag",
                             "Flag: off",
                             "pop_choice",
                             "Choice: [first] (second)",
                             "btn_missing",
                             "[Missing]",
                             "tbl_cells",
                             "2 row(s)",
                             "Name  | Address",
                             "  alpha | 10.0.0.1",
                             "* beta  | 10.0.0.2   (highlighted #FFFFCC)",
                             "lbl_note",
                             "a note",
                         });
}

// Each change sends message 3 to the change handler. btn_read then reads the values back: the text
// comes back cut to 'a longe', seven characters, while the whole string is reported beside it, so
// a read that ignores the bound shows up here.
TEST(HostUi, ValuesTypedSetAndPickedReachTheChangeHandlerAndReadBackBounded) {
    const std::string out = run("menu Probe\n"
                                "type probe/main edt_text \"a longer text\"\n"
                                "toggle probe/main chk_flag on\n"
                                "pick probe/main pop_choice first\n"
                                "press probe/main btn_read\n");
    expect_in_order(out, {
                             "probe: edt_text changed, message 3, submessage 0",
                             "probe: chk_flag changed, message 3, submessage 1",
                             "probe: pop_choice changed, message 3, submessage 0",
                             "probe: btn_read message 2, state 42",
                             "probe: text 'a longe' (whole 'a longer text'), toggle 1, popup 0",
                         });
}

// While btn_ask's prompt waits, the btn_read press and the menu act are both refused with the same
// error, so it appears twice. Answering Cancel gives the handler answer 1 and makes the blocking
// call return 1; only then does the btn_read press go through.
TEST(HostUi, ABlockingPromptWaitsForItsAnswerAndHoldsOffEveryOtherAct) {
    int status = -1;
    const std::string out = run("menu Probe\n"
                                "press probe/main btn_ask\n"
                                "show prompt\n"
                                "press probe/main btn_read\n"
                                "menu Probe\n"
                                "answer Cancel\n"
                                "press probe/main btn_read\n",
                                &status);
    expect_in_order(out, {
                             "prompt: Question: Really? [OK] [Cancel]",
                             "prompt \"Question\" (waits for an answer)",
                             "Really?",
                             "[OK] [Cancel]",
                             "error: the prompt 'Question' waits for an answer",
                             "error: the prompt 'Question' waits for an answer",
                             "probe: prompt answered 1",
                             "probe: block returned 1",
                             "probe: btn_read message 2",
                         });
    EXPECT_EQ(status, 1); // the refused acts
}

// With no answer given, the blocking call returns 0 and the end of input is reported as an error,
// which makes the session's status 1.
TEST(HostUi, AScriptThatEndsWhileAPromptWaitsFails) {
    int status = 0;
    const std::string out = run("menu Probe\npress probe/main btn_ask\n", &status);
    expect_in_order(out, {"probe: block returned 0",
                          "error: the input ended while the prompt 'Question' waits for an answer"});
    EXPECT_EQ(status, 1);
}

// The chooser reports its title, mode and filter. A choice passes the path, the filter and handler
// state 42 to the handler and then closes with 0, while cancel closes with 1.
TEST(HostUi, SaveChooserRunsItsHandlersOnAChoiceAndOnCancel) {
    const std::string out = run("menu Probe\n"
                                "press probe/main btn_save\n"
                                "show chooser\n"
                                "choose /tmp/report.csv\n"
                                "press probe/main btn_save\n"
                                "cancel\n");
    expect_in_order(out, {
                             "chooser: Export (save file, (*.csv))",
                             "chooser \"Export\": save a file from . (*.csv)",
                             "probe: save to /tmp/report.csv as (*.csv), state 42",
                             "probe: save chooser closed 0",
                             "probe: save chooser closed 1",
                         });
}

// A file given to the directory chooser is refused with an error and the chooser stays open for
// the next choose. That one names the system temporary directory and is accepted, and the single
// refusal makes the status 1.
TEST(HostUi, DirectoryChooserTakesOnlyADirectory) {
    const std::string here = std::filesystem::temp_directory_path().string();
    int status = 0;
    const std::string out = run("menu Probe\n"
                                "press probe/main btn_dir\n"
                                "choose " FIXTURE_DIR "/every_kind.json\n"
                                "choose " +
                                    here + "\n",
                                &status);
    expect_in_order(
        out, {"error: '" FIXTURE_DIR "/every_kind.json' is not a directory", "probe: directory " + here});
    EXPECT_EQ(status, 1);
}

// The pick Two arrives as item index 1 and the dismissal as index -1. After the dismissal no menu
// is open, so the last popup One is an error.
TEST(HostUi, PopupMenuGivesThePickOrTheDismissal) {
    const std::string out = run("menu Probe\n"
                                "press probe/main btn_menu\n"
                                "show\n"
                                "popup Two\n"
                                "press probe/main btn_menu\n"
                                "popup none\n"
                                "popup One\n");
    expect_in_order(out, {
                             "popup menu: [One] [Two]",
                             "popup menu: 1) One 2) Two",
                             "probe: menu item 1 Two, state 42",
                             "probe: menu item -1 (none), state 42",
                             "error: no popup menu is open",
                         });
}

// The menu opened by btn_menu stays open while btn_ask's prompt waits, and both popup acts are
// refused. After answer OK, delivered as answer 0, the next popup One is accepted as item 0.
TEST(HostUi, APopupMenuWaitsWhileAPromptWaits) {
    int status = 0;
    const std::string out = run("menu Probe\n"
                                "press probe/main btn_menu\n"
                                "press probe/main btn_ask\n"
                                "popup One\n"
                                "popup none\n"
                                "answer OK\n"
                                "popup One\n",
                                &status);
    expect_in_order(out, {
                             "popup menu: [One] [Two]",
                             "prompt: Question: Really? [OK] [Cancel]",
                             "error: the prompt 'Question' waits for an answer",
                             "error: the prompt 'Question' waits for an answer",
                             "probe: prompt answered 0",
                             "probe: block returned 1",
                             "probe: menu item 0 One, state 42",
                         });
    // find and rfind agree only when the pick line appears exactly once, so neither refused popup
    // act was delivered later.
    EXPECT_EQ(out.find("probe: menu item"), out.rfind("probe: menu item")) << "one pick, after the answer";
    EXPECT_EQ(status, 1);
}

// Each broken press or act is reported and the session goes on. A button whose export no loaded
// plug-in has gets a warning, and btn_help prints its help text. An unknown control, text typed
// into a toggle and an unknown menu item are errors, which make the status 1.
TEST(HostUi, ButtonsWithoutAWorkingExportSayWhy) {
    int status = 0;
    const std::string out = run("menu Probe\n"
                                "press probe/main btn_missing\n"
                                "press probe/main btn_help\n"
                                "press probe/main no_such_button\n"
                                "type probe/main chk_flag text\n"
                                "menu \"No Such Item\"\n",
                                &status);
    expect_in_order(
        out,
        {
            "warning: no loaded plug-in has the export 'probe_no_such_export' (button 'btn_missing' of 'probe/main')",
            "help: The probe helps.",
            "error: 'probe/main' has no control 'no_such_button'",
            "error: 'chk_flag' of 'probe/main' is a toggle, not a text edit",
            "error: the menu has no item 'No Such Item'",
        });
    EXPECT_EQ(status, 1);
}

// Pressing btn_close sends message 2 to its handler and then the close message 1. A later press at
// the closed dialog is an error. Reopening the dialog and closing it with the close act sends 0
// and 1 again and leaves no window open.
TEST(HostUi, ClosingSendsTheCloseMessageOnceAndTheDialogIsGone) {
    const std::string out = run("menu Probe\n"
                                "press probe/main btn_close\n"
                                "press probe/main btn_read\n"
                                "menu Probe\n"
                                "close probe/main\n"
                                "show\n");
    expect_in_order(out, {
                             "probe: default handler message 0",
                             "probe: btn_close message 2",
                             "probe: default handler message 1",
                             "error: no open dialog 'probe/main'",
                             "probe: default handler message 0",
                             "probe: default handler message 1",
                             "no window is open",
                         });
}

// Opening the broken definition gives a warning that names the file and the control whose kind is
// unknown, and no dialog opens.
TEST(HostUi, AMalformedDefinitionIsRefusedWithOneMessage) {
    const std::string out = run("menu \"Broken Probe\"\nshow\n");
    expect_in_order(out, {"warning: ", "probe/broken.json: control 'chk_x': unknown kind \"check\"",
                          "no window is open"});
}

// A click with no button named reports type 1 and opens the model's popup menu, whose pick Inspect
// reaches the handler. A left click reports type 0. The clicks leave the selection on
// top.campus.r1, as model then prints.
TEST(HostUi, ClicksReachTheHandlerOfTheObjectsModel) {
    const std::string out = run("select top.campus\n"
                                "click top.campus.r1\n"
                                "popup Inspect\n"
                                "click top.campus.r1 left\n"
                                "model\n"
                                "click top.campus\n");
    expect_in_order(out, {"probe: clicked top.campus.r1, type 1", "popup menu: [Inspect]",
                          "probe: menu item 0 Inspect, state 42", "probe: clicked top.campus.r1, type 0",
                          "selected: top.campus.r1\n", "> click top.campus\n"});
    // The trailing comma in the searched text keeps the top.campus.r1 lines, which begin with the
    // same name, from matching.
    EXPECT_EQ(out.find("probe: clicked top.campus,"), std::string::npos); // no handler for its model
}

// model reports the selection and the zoom, and attr reads one attribute's value. deselect with no
// name clears the whole selection. Selecting a name the model lacks is an error, giving status 1.
TEST(HostUi, SelectionAndAttributesOfTheModel) {
    int status = 0;
    const std::string out = run("select top.campus.r1\nmodel\nattr top.campus.r1 Count\n"
                                "deselect\nmodel\nselect top.nowhere\n",
                                &status);
    expect_in_order(out, {"selected: top.campus.r1", "zoomed to: the whole model", "top.campus.r1: Count = 7",
                          "selected: nothing", "error: the model has no object 'top.nowhere'"});
    EXPECT_EQ(status, 1);
}

// After each act the session says what it changed on the screen, so that a
// user need not ask with show; acts that change nothing add no line.
TEST(HostUi, EachActSaysWhatItChanged) {
    // The second expected piece pins consecutive lines from select through close with nothing
    // between them, so move, whose echo is followed directly by the close echo, is shown to add no
    // line.
    const std::string out = run("menu Probe\n"
                                "show\n"
                                "select top.campus top.campus.r1\n"
                                "deselect top.campus\n"
                                "click top.campus.r1 left\n"
                                "move probe/main 5 5\n"
                                "close probe/main\n");
    expect_in_order(out, {"> menu Probe\ninfo: probe: default handler message 0\n"
                          "changed: opened probe/main \"Probe\"\n> show\n",
                          "> select top.campus top.campus.r1\nchanged: selected top.campus, top.campus.r1\n"
                          "> deselect top.campus\nchanged: deselected top.campus\n"
                          "> click top.campus.r1 left\ninfo: probe: clicked top.campus.r1, type 0\n"
                          "> move probe/main 5 5\n"
                          "> close probe/main\ninfo: probe: default handler message 1\n"
                          "changed: closed probe/main\n"});
    // The first changed line after the show echo is the selection's, so show itself reports no
    // change.
    EXPECT_EQ(out.find("changed: ", out.find("> show")), out.find("changed: selected"));
}

// Tab at the terminal completes each word from what the command takes
// there, with the probe's window open.
TEST(HostUi, CompletionOffersWhatEachWordOfACommandTakes) {
    // The completions depend on the probe's window being open, so the menu act runs first and must
    // return no error, an empty string.
    xeqhost::Session session({FIXTURE_DIR "/every_kind.json", {PROBE_PLUGIN}});
    ASSERT_EQ(session.act({"menu", "Probe"}), "");
    // Each case gives the line typed so far, the words offered, the offset where the word being
    // completed starts, and whether file paths are offered instead.
    struct Case {
        const char* line;
        std::vector<std::string> words;
        size_t word_start;
        bool files = false;
    };
    // Offsets count the whole line. For "select top.campus.r1 top.campus.d" the word starts at 21:
    // 7 for "select " plus 14 for "top.campus.r1 ". For "menu  Wi" the double space moves it to 6.
    // In the quoted case the offset is 5 + 13 + 9 = 27. Menu items containing spaces are offered
    // in quotes, and a quote already typed counts as part of the word.
    const Case cases[] = {
        {"t", {"type", "toggle"}, 0},
        {"menu ",
         {"Probe", "\"Broken Probe\"", "\"Failing Probe\"", "\"Widening Probe\"", "\"Run Simulation\"",
          "\"Trace Route\""},
         5},
        {"menu \"Fa", {"\"Failing Probe\""}, 5},
        {"menu  Wi", {"\"Widening Probe\""}, 6},
        {"type ", {"probe/main"}, 5},
        {"type probe/main ", {"edt_text"}, 16},   // edits only
        {"toggle probe/main ", {"chk_flag"}, 18}, // toggles only
        {"toggle probe/main chk_flag ", {"on", "off"}, 27},
        {"pick probe/main pop_choice s", {"second"}, 27},
        {"press probe/main btn_re", {"btn_read"}, 17},
        {"show ", {"probe/main", "all"}, 5},
        {"select top.campus.r", {"top.campus.r1"}, 7},
        {"select top.campus.r1 top.campus.d", {"top.campus.d1"}, 21}, // a word that repeats
        {"click top.campus.r1 ", {"left", "right"}, 20},
        {"popup ", {"none"}, 6},          // no popup menu is open
        {"answer ", {}, 7},               // no prompt waits
        {"choose ", {}, 7, true},         // a file's path
        {"attr top.campus.r1 ", {}, 19},  // an attribute: typed
        {"move probe/main 1 2 ", {}, 20}, // past the last word
        {"frobnicate ", {}, 11},
        {"type \"probe/main\" edt_text \"a b", {}, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const xeqhost::Session::Completion got = session.complete(c.line);
        EXPECT_EQ(got.words, c.words);
        EXPECT_EQ(got.word_start, c.word_start);
        EXPECT_EQ(got.files, c.files);
    }
}

// The part of the picture that draws the named path.
std::string path_drawing(const std::string& svg, const std::string& name) {
    // Returns the text from the path's group start up to the first </g> after it, or an empty
    // string when no group carries that data-object name.
    const size_t at = svg.find("<g class=\"path\" data-object=\"" + name + "\"");
    if (at == std::string::npos) return {};
    return svg.substr(at, svg.find("</g>", at) - at);
}

// Creates a path with the given name and model and connects it along the two-node route a then b,
// expecting the install to return 1. The temporary route list is then destroyed and the path
// handle returned.
XeqT_Obj_Handle path_between(XeqT_Obj_Handle a, XeqT_Obj_Handle b, const char* name, const char* model) {
    const XeqT_Obj_Handle path = Xeq_Obj_Create(XEQC_OBJ_PATH);
    Xeq_Obj_Attr_Set(path, "name", name);
    Xeq_Obj_Attr_Set(path, "model", model);
    XeqT_Obj_List route = Xeq_Obj_List_Create();
    Xeq_Obj_List_Insert(route, a, -1);
    Xeq_Obj_List_Insert(route, b, -1);
    EXPECT_EQ(Xeq_Obj_Path_Install_Connect(path, route), 1);
    Xeq_Obj_List_Destroy(route);
    return path;
}

// Whether the picture draws arrowheads in the colour: they are one shape
// per colour, apart from their paths.
bool arrowheads_in(const std::string& svg, const std::string& color) {
    // Scans each arrows shape, taking its text up to the first "/>", and looks for a fill of
    // exactly this colour; the leading space keeps an attribute whose name merely ends in fill
    // from matching.
    for (size_t at = svg.find("<path class=\"arrows\""); at != std::string::npos;
         at = svg.find("<path class=\"arrows\"", at + 1))
        if (svg.substr(at, svg.find("/>", at) - at).find(" fill=\"" + color + "\"") != std::string::npos)
            return true;
    return false;
}

// Paths are drawn in the style their plug-in declares for their model (the
// probe: dashed, without an arrow, in its colour unless the path has one),
// others plain: solid, with an arrow.
TEST(HostPicture, PathsTakeTheStyleDeclaredForTheirModel) {
    // The three paths are read back from the session's model by index 0, 1 and 2, their creation
    // order, and each is found in the SVG by its name.
    xeqhost::Session session({FIXTURE_DIR "/every_kind.json", {PROBE_PLUGIN}});
    const XeqT_Obj_Handle a = Xeq_Obj_Create(XEQC_OBJ_NODE), b = Xeq_Obj_Create(XEQC_OBJ_NODE);
    Xeq_Obj_Attr_Set(a, "name", "pa");
    Xeq_Obj_Attr_Set(b, "name", "pb");
    path_between(a, b, "styled", "probe_path");
    // This path's own colour replaces the model's colour in its stroke, while the dashes and the
    // missing arrowheads still follow its model.
    Xeq_Obj_Attr_Set(path_between(b, a, "coloured", "probe_path"), "color",
                     Xeq_Gui_Color_From_String("#AA0000"));
    path_between(a, b, "plain", "other_path");
    const std::string svg = session.picture();

    // #112233 is the colour the probe declares for probe_path; arrowheads are searched for across
    // the whole picture because they are drawn apart from their paths.
    const std::string styled =
        path_drawing(svg, Xeq_Obj_Hname_Get(Xeq_Topo_Object_Get(session.model(), XEQC_OBJ_PATH, 0), 0));
    EXPECT_NE(styled.find("stroke=\"#112233\""), std::string::npos) << styled;
    EXPECT_NE(styled.find("stroke-dasharray"), std::string::npos) << styled;
    EXPECT_FALSE(arrowheads_in(svg, "#112233")) << svg;
    const std::string coloured =
        path_drawing(svg, Xeq_Obj_Hname_Get(Xeq_Topo_Object_Get(session.model(), XEQC_OBJ_PATH, 1), 0));
    EXPECT_NE(coloured.find("stroke=\"#AA0000\""), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("stroke-dasharray"), std::string::npos) << coloured;
    EXPECT_FALSE(arrowheads_in(svg, "#AA0000")) << svg;
    const std::string plain =
        path_drawing(svg, Xeq_Obj_Hname_Get(Xeq_Topo_Object_Get(session.model(), XEQC_OBJ_PATH, 2), 0));
    // The path whose model no plug-in styles is drawn solid in #1C7ED6, with arrowheads in that
    // colour.
    EXPECT_NE(plain.find("stroke=\"#1C7ED6\""), std::string::npos) << plain;
    EXPECT_EQ(plain.find("stroke-dasharray"), std::string::npos) << plain;
    EXPECT_TRUE(arrowheads_in(svg, "#1C7ED6")) << svg;
}

// The session's draw writes the selected paths' labels only, or every
// label when asked; a way of showing them it does not know writes nothing.
TEST(HostPicture, SessionDrawShowsEveryLabelWhenAsked) {
    const TempDir dir;
    xeqhost::Session session({FIXTURE_DIR "/every_kind.json", {PROBE_PLUGIN}});
    const XeqT_Obj_Handle a = Xeq_Obj_Create(XEQC_OBJ_NODE), b = Xeq_Obj_Create(XEQC_OBJ_NODE);
    Xeq_Obj_Attr_Set(a, "name", "pa");
    Xeq_Obj_Attr_Set(b, "name", "pb");
    path_between(a, b, "styled", "probe_path");
    struct Case {
        std::vector<std::string> words;
        const char* error;
        bool labels_drawn; // else left to a face that shows them on hover
    };
    // The file name contains a space, so draw has to take a path given as one word with a space in
    // it.
    const std::string file = dir.file("a picture.svg");
    const Case cases[] = {
        {{"draw", file}, "", false},
        {{"draw", file, "--labels", "all"}, "", true},
        {{"draw", file, "--labels", "hover"}, "", false},
        {{"draw", dir.file("none.svg"), "--labels", "some"}, "--labels is hover or all", false},
    };
    // The refused --labels value returns its message and its file reads back empty, since
    // read_file gives "" for a file it cannot open; the drawing checks are then skipped.
    for (const Case& c : cases) {
        EXPECT_EQ(session.act(c.words), c.error) << c.words.back();
        const std::string svg = read_file(c.words[1]);
        EXPECT_EQ(svg.empty(), *c.error != 0) << c.words.back();
        if (svg.empty()) continue;
        // With every label drawn, the labels appear as path-label elements; otherwise each path
        // carries a data-label attribute instead, so exactly one of the two is found.
        EXPECT_EQ(svg.find("class=\"path-label\"") != std::string::npos, c.labels_drawn) << c.words.back();
        EXPECT_EQ(svg.find(" data-label=\"") != std::string::npos, !c.labels_drawn) << c.words.back();
    }
}

} // namespace
