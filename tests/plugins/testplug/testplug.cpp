// The test plug-in: built against the exported interface alone, it uses a
// spread of it (commands with templates, the result text, lists, messages,
// preferences, menu entries, an undoable step, its own Tcl script) so that
// the end-to-end tests see the interface work from a real plug-in.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quib.h"

static int init_calls = 0;
static std::string init_texts;
static int counter = 0;

// ---------------------------------------------------------------- undo

// Adds an amount to the counter; undo takes it off again.
class BumpStep : public Undoable {
  int amount;

 public:
  explicit BumpStep(int a) : amount(a) {
    if (a == 0) abort();  // nothing to record
  }
  void execute() override { counter += amount; }
  void undo() override { counter -= amount; }
};

// ---------------------------------------------------------------- commands

static void command_bump(int amount) {
  add_undoable("testplug bump", new BumpStep(amount));
  command_result_append_int(counter);
}

static void command_counter(void) { command_result_append_int(counter); }

static void command_init_info(void) { command_result_append_string(init_texts.c_str()); }

static void command_init_calls(void) { command_result_append_int(init_calls); }

// The words after the command name in reverse order, with their count, put
// through the host's lists.
static void command_reverse(int argc, char **argv) {
  listitem *words = nullptr;
  for (int i = 1; i < argc; i++) {
    char *copy = nullptr;
    string_set_value(&copy, argv[i]);
    list_add_item(&words, copy);
  }
  list_reverse(&words);
  command_result_append_int(list_count(words));
  for (listitem *n = words; n; n = n->next) {
    command_result_append_string(" ");
    command_result_append_string((const char *)n->data);
  }
  list_free_all(&words);
}

// The undo depth by name and through its variable, and the plug-in's own
// preference.
static void command_prefs(void) {
  command_result_appendf("%d %d %d", qb_prefs_get_int("undo_levels2"), prefs_undo_levels2,
                         qb_prefs_get_int("testplug_step"));
}

static void command_say(char *text) {
  display_message("testplug: %s", text);
  message_dialog("testplug says %s", text);
}

static void command_plain(void) { command_result_append_string("plain"); }

// ---------------------------------------------------------------- entry points

static void log_line(const std::string &line) {
  const char *log = std::getenv("QUIB_TEST_PLUGIN_LOG");
  if (!log || !*log) return;
  if (FILE *f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

int QUIBPluginInit(plugin_init_info_t *info) {
  if (qb_get_version_number() < 8.5) return -1;
  init_calls++;
  log_line("init testplug");
  if (init_calls > 1) return 0;  // registered already
  init_texts = std::string(info->filename) + "\n" + info->folder + "\n" + info->fullpath;

  qb_add_command_full("testplug_bump", QB_COMMAND_FUNC(command_bump), 1, "d", "<int amount>",
                      "add to the test counter (undoable)");
  qb_add_command_full("testplug_counter", QB_COMMAND_FUNC(command_counter), 0, nullptr, nullptr,
                      "the test counter");
  qb_add_command_full("testplug_init_info", QB_COMMAND_FUNC(command_init_info), 0, nullptr,
                      nullptr, "the texts Init received, one a line");
  qb_add_command_full("testplug_init_calls", QB_COMMAND_FUNC(command_init_calls), 0, nullptr,
                      nullptr, "how often Init ran");
  qb_add_command_full("testplug_reverse", QB_COMMAND_FUNC(command_reverse), 0, "argv",
                      "<word> ...", "the words reversed, after their count");
  qb_add_command_full("testplug_prefs", QB_COMMAND_FUNC(command_prefs), 0, nullptr, nullptr,
                      "undo depth twice, and the plug-in's own preference");
  int step = 1;
  qb_create_and_link_pref("testplug_step", PREF_INT, &step);
  qb_add_command_full("testplug_say", QB_COMMAND_FUNC(command_say), 1, "s", "<text>",
                      "status line and message box");
  qb_add_command("testplug_plain", QB_COMMAND_FUNC(command_plain));

  std::string script = std::string(info->folder) + "/testplug.tcl";
  tcl_eval_file(script.c_str());

  qb_add_tools_menu_item("Bump \"counter\" [$one]", "quib testplug_bump 1",
                         "Adds one to the test counter");
  qb_add_object_menu_item("Testplug object", "quib testplug_bump 10", "object help");
  qb_add_surface_menu_item("Testplug surface", "quib testplug_bump 100", "");
  qb_add_vertex_menu_item("Testplug vertex", "quib testplug_bump 1000", "vertex help");
  qb_add_uvtools_menu_item("Testplug uv", "quib testplug_bump 10000", "uv help");
  qb_add_export_menu_item("Testplug export ( .tp )...", "testplug_dialog export");
  qb_add_menu_item(".mbar.plugins.menu", "Testplug dialog...", "testplug_dialog plugins");
  return 0;
}

int QUIBPluginExit(void) {
  // Tcl is still there when the program ends.
  log_line(std::string("exit testplug tcl ") + tcl_command("info patchlevel"));
  return 0;
}

const char *QUIBPluginAbout(void) { return "testplug 1.0 - plug-in host test"; }

const char *QUIBPluginInfo(void) {
  return "Keeps a counter that the command testplug_bump changes as one undo step.\n"
         "Menu entries in Tools, Object, Surface, Vertex, UV and Export bump it.";
}
