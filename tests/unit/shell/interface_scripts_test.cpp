// The interface scripts' core procedures, reached the way the program
// reaches them (display_message, set_undo_string, tcl_call), in a plain Tcl
// interpreter: no Tk and no display needed.
#include <gtest/gtest.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quib/list.h"
#include "quib/messages.h"
#include "quib/tcl.h"
#include "shell/tcl_bridge.h"

namespace {

class InterfaceScripts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (interp) return;
    Tcl_FindExecutable(nullptr);
    interp = Tcl_CreateInterp();
    Tcl_Init(interp);  // the scripts need only the core commands
    tcl_bridge_attach(interp);
    std::string util = std::string(QUIB_TCL_DIR) + "/quibutil.tcl";
    ASSERT_EQ(Tcl_EvalFile(interp, util.c_str()), TCL_OK) << Tcl_GetStringResult(interp);
  }

  static std::string var(const char *name) {
    const char *v = Tcl_GetVar(interp, name, TCL_GLOBAL_ONLY);
    return v ? v : "<unset>";
  }

  static std::string eval(const char *script) {
    EXPECT_EQ(Tcl_Eval(interp, script), TCL_OK) << Tcl_GetStringResult(interp);
    return Tcl_GetStringResult(interp);
  }

  static Tcl_Interp *interp;
};

Tcl_Interp *InterfaceScripts::interp = nullptr;

// Texts with Tcl's special characters reach the status line as they are.
TEST_F(InterfaceScripts, StatusMessageArrivesLiterally) {
  const char *texts[] = {
      "C:\\models\\[box] $HOME \"quoted\" {brace}",
      "[exit 1]",
      "$::env(HOME) and ${x}",
      "}{ unbalanced {",
      "  leading and trailing  ",
      "tab\there\nand a newline",
      "back\\\\slashes\\n not escapes",
      "100% done",
      "",
  };
  for (const char *text : texts) {
    display_message("%s", text);
    EXPECT_FALSE(tcl_last_call_failed()) << text;
    EXPECT_EQ(var("status_message"), text);
  }
}

TEST_F(InterfaceScripts, UndoAndRedoLabelsFollowTheStepNames) {
  set_undo_string("extrude [2] $d");
  EXPECT_EQ(var("undo_label"), "Undo extrude [2] $d");
  set_redo_string("move {a");
  EXPECT_EQ(var("redo_label"), "Redo move {a");
  set_undo_string(nullptr);
  EXPECT_EQ(var("undo_label"), "Undo");
  set_redo_string("");
  EXPECT_EQ(var("redo_label"), "Redo");
}

// Plug-in menu entries keep their label, command and help text unchanged.
TEST_F(InterfaceScripts, MenuItemProceduresRegisterEntries) {
  struct Case {
    const char *proc;
    const char *menu;
  } cases[] = {
      {"add_object_menu_item", "object"},   {"add_surface_menu_item", "surface"},
      {"add_tools_menu_item", "tools"},     {"add_uvtools_menu_item", "uv.tools"},
      {"add_vertex_menu_item", "vertex"},
  };
  const char *label = "Ring \"split\" [x] $y";
  const char *command = "quib ringsplit {a b}";
  const char *help = "splits rings; see [docs]";
  for (const Case &c : cases) {
    tcl_call(c.proc, label, command, help, nullptr);
    ASSERT_FALSE(tcl_last_call_failed()) << c.proc;
    std::string last = eval("lindex $qb_menu_entries end");
    Tcl_Obj *dict = Tcl_NewStringObj(last.c_str(), -1);
    Tcl_IncrRefCount(dict);
    auto get = [&](const char *key) {
      Tcl_Obj *k = Tcl_NewStringObj(key, -1), *v = nullptr;
      Tcl_IncrRefCount(k);
      Tcl_DictObjGet(interp, dict, k, &v);
      Tcl_DecrRefCount(k);
      return std::string(v ? Tcl_GetString(v) : "<none>");
    };
    EXPECT_EQ(get("menu"), c.menu) << c.proc;
    EXPECT_EQ(get("label"), label) << c.proc;
    EXPECT_EQ(get("command"), command) << c.proc;
    EXPECT_EQ(get("help"), help) << c.proc;
    Tcl_DecrRefCount(dict);
  }
  tcl_call("add_export_menu_item", "STL ASCII ( .stl )...", "quib exporter_select_file STLASC",
           nullptr);
  EXPECT_EQ(eval("dict get [lindex $qb_menu_entries end] menu"), "file.export");
}

// The filter list the program builds becomes a Tk file-type list; suffixes
// match in either case, as the importers do.
TEST_F(InterfaceScripts, ProgramFilterListBecomesFileTypes) {
  const char *pairs[] = {"Geometry files", ".3ds .qb ", "Quake3 BSP", ".bsp",
                         "All files",      "*",         nullptr};
  char *filters = qb_filter_array_to_string(pairs);
  ASSERT_NE(filters, nullptr);
  std::string types = tcl_call("qb_filetypes", filters, nullptr);
  myfree(filters);
  EXPECT_FALSE(tcl_last_call_failed());
  EXPECT_EQ(types, "{{Geometry files} {.3DS .3ds .QB .qb}} {{Quake3 BSP} {.BSP .bsp}} "
                   "{{All files} *}");
}

// Choosers answer what their dialog procedure answers (a test puts its own
// in place of the Tk dialogs), remember the folder, and treat a Tcl error
// inside as a cancel.
TEST_F(InterfaceScripts, ChoosersAnswerRememberAndCancelOnError) {
  char dir[] = "/tmp/quib-chooser-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string answer = std::string(dir) + "/scene [1].qb";
  tcl_set_string("chooser_answer", answer.c_str());
  eval("rename qb_chooser_ask tk_chooser_ask");
  eval("proc qb_chooser_ask {kind title types suffix} { return $::chooser_answer }");

  const char *filters = "{ { Quib} { .qb} } ";
  EXPECT_EQ(std::string(tcl_call("get_loadfilename", "Load", filters, nullptr)), answer);
  EXPECT_EQ(eval("qb_chooser_folder load"), dir);
  EXPECT_EQ(std::string(tcl_call("get_exportfilename", "Export", filters, ".qb", nullptr)),
            answer);
  EXPECT_EQ(std::string(tcl_call("get_exportfolder", "Folder", nullptr)), answer);

  // A broken filter list and a failing dialog both come back empty, with no
  // Tcl error reaching the caller.
  EXPECT_EQ(std::string(tcl_call("get_importfilename", "Import", "{ { broken", nullptr)), "");
  EXPECT_FALSE(tcl_last_call_failed());
  eval("proc qb_chooser_ask {kind title types suffix} { error {dialog went away} }");
  const char *procs[] = {"get_importfilename", "get_loadfilename", "get_opentexturename",
                         "get_exportfilename"};
  for (const char *p : procs) {
    EXPECT_EQ(std::string(tcl_call(p, "Title", filters, nullptr)), "") << p;
    EXPECT_FALSE(tcl_last_call_failed()) << p;
  }
  EXPECT_EQ(std::string(tcl_call("get_exportfolder", "Folder", nullptr)), "");
  EXPECT_FALSE(tcl_last_call_failed());
  eval("rename qb_chooser_ask {}");
  eval("rename tk_chooser_ask qb_chooser_ask");
  rmdir(dir);
}

TEST_F(InterfaceScripts, AcceleratorTextsBecomeKeyEvents) {
  struct Case {
    const char *accel, *event;
  } cases[] = {
      {"Ctrl+Z", "<Control-Key-z>"},      {"Ctrl+Shift+Z", "<Control-Shift-Key-Z>"},
      {"F1", "<Key-F1>"},                 {"Del", "<Key-Delete>"},
      {"Alt+PgUp", "<Alt-Key-Prior>"},    {"Shift+f", "<Shift-Key-F>"},
      {"Hyper+Q", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(std::string(tcl_call("qb_accel_event", c.accel, nullptr)), c.event) << c.accel;
}

// The procedures the program calls by name all exist and are safe to call
// with no display.
TEST_F(InterfaceScripts, ProgramCalledProceduresAreSafeWithoutDisplay) {
  struct Call {
    const char *proc;
    const char *args[3];
  } calls[] = {
      {"sync_ui", {}},
      {"set_progress_bar", {"40"}},
      {"set_progress_bar", {"0"}},
      {"popup_3d_menu", {"10", "20"}},
      {"update_savefile_name", {"/tmp/a b/[c].qb"}},
      {"bypass_system_dialogs", {}},
      {"set_select_mode_ui", {"surface"}},
      {"set_draw_mode_ui", {"extrude"}},
      {"ui_view_camera_set_walk", {"3", "1"}},
      {"uv_do_sensitivity", {}},
      {"watch_texture", {"/no/such/texture [1].png"}},
  };
  for (const Call &c : calls) {
    int n = 0;
    while (n < 3 && c.args[n]) n++;
    tcl_callv(c.proc, c.args, n);
    EXPECT_FALSE(tcl_last_call_failed()) << c.proc << ": " << Tcl_GetStringResult(interp);
  }
  EXPECT_EQ(var("savefile_name"), "/tmp/a b/[c].qb");
  EXPECT_EQ(var("qb_select_mode"), "surface");
  EXPECT_EQ(var("qb_draw_mode"), "extrude");
  EXPECT_EQ(var("qb_view_walk(3)"), "1");
  EXPECT_EQ(var("progress_value"), "0");
  eval("after cancel $qb_texture_watch_timer");
}

// The program's variables are the global ones even when the command that
// sets them was called from inside a procedure (a menu's or a plug-in's):
// the status line's read-outs and a plug-in's flags are read globally.
int set_from_program(ClientData, Tcl_Interp *, int, Tcl_Obj *const[]) {
  tcl_set_string("coors", "X 1.000 Y 2.000 Z 3.000");
  tcl_set_int("t_program_count", 7);
  const char *flag = tcl_get_string("t_program_flag");
  tcl_set_string("t_program_seen", flag ? flag : "<unset>");
  return TCL_OK;
}

TEST_F(InterfaceScripts, ProgramVariablesAreGlobalFromInsideProcedures) {
  Tcl_CreateObjCommand(interp, "t_set_from_program", set_from_program, nullptr, nullptr);
  eval("set coors {}; set t_program_flag global-flag");
  eval("proc t_caller {} { set t_program_flag local-flag; t_set_from_program; info exists coors }");
  EXPECT_EQ(eval("t_caller"), "0");
  EXPECT_EQ(var("coors"), "X 1.000 Y 2.000 Z 3.000");
  EXPECT_EQ(var("t_program_count"), "7");
  EXPECT_EQ(var("t_program_seen"), "global-flag");
  display_coor_data(nullptr, nullptr);
  EXPECT_EQ(var("coors"), "");
}

}  // namespace
