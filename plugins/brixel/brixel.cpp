// The Brixel plug-in: brick-model import (.ldr, .dat, .mpd) through File >
// Import after its options dialog (Brixel.tcl, laid beside the plug-in),
// and export of the scene as one .ldr file.
#include <cstdio>
#include <cstring>
#include <string>

#include "brixel_colours.h"
#include "brixel_export.h"
#include "brixel_reader.h"
#include "quib.h"

namespace {

// Set once in QUIBPluginInit. Reading an .mpd file deletes this folder with all it holds before
// making it anew, so nothing else may be kept there.
std::string mpd_folder;

// The reading's status line, progress bar and cancel window.
struct InterfaceHooks : BrixelHooks {
  // The longest label so far. The window is widened and centred again only when a text outgrows
  // it, so shorter texts do not make it jump about.
  size_t longest = 0;
  void status(const char *text) override { display_message("%s", text); }
  void progress(int percent) override { set_progress_bar(percent); }
  void abort_label(const std::string &text) override {
    // The window may be absent, and configuring a widget that does not exist is a Tcl error.
    if (std::strcmp(tcl_command("winfo exists .brixel_abort.status"), "1") != 0) return;
    if (text.size() > longest) {
      longest = text.size();
      tcl_command(".brixel_abort.status configure -width %d", (int)longest);
      tcl_command("centre_window_on_screen .brixel_abort");
    }
    tcl_call(".brixel_abort.status", "configure", "-text", text.c_str(), nullptr);
  }
  bool cancelled() override {
    return std::strcmp(tcl_command("ldr_abort_test"), "1") == 0 || check_escape_pressed();
  }
};

// A null preference becomes an empty text, because a std::string cannot be built from a null
// pointer.
std::string string_pref(const char *name) {
  const char *text = qb_prefs_get_string(name);
  return text ? text : "";
}

QBObject *ldr_import(const char *file_name) {
  tcl_command("update");
  if (std::strcmp(tcl_command("ldr_settings"), "0") == 0) {
    note_import_cancelled();
    return nullptr;
  }
  // The preferences are read after ldr_settings returns, so that what it stores there counts for
  // this import.
  BrixelOptions options{string_pref("brixel_settings")};
  BrixelPaths paths{string_pref("brixel_base_path"), mpd_folder};
  InterfaceHooks hooks;
  tcl_command("ldr_abort_start\n");
  // The reader asks cancelled() once per 1000 lines. A cancelled reading still returns the world
  // built so far, and ldr_abort_end runs in either case.
  QBObject *world = brixel_read(file_name, options, paths, hooks);
  tcl_command("ldr_abort_end\n");
  // Option 21, the complete .mpd copy, holds for one import: its digit goes back to 0 in the
  // preference, while `options` itself stays as it was for this reading.
  if (options.on(21)) {
    std::string digits = options.digits;
    digits[21] = '0';
    tcl_set_string("prefs_brixel_settings", digits.c_str());
  }
  return world;
}

void add_string_pref(const char *name) {
  if (qb_prefs_get_spec(name)) return;  // registered by an earlier start
  const char *empty = "";
  qb_create_and_link_pref(name, PREF_STRING, &empty);
}

}  // namespace

int QUIBPluginInit(plugin_init_info_t *info) {
  (void)qb_get_version_number();
  const char *info_text = "Brixel version 1.11";
  qb_register_file_importer("Brixel", ".ldr", "Brixel Model File (Lego)", ldr_import, info_text);
  qb_register_file_importer("Brixel", ".dat", "Brixel Part File (Lego)", ldr_import, info_text);
  qb_register_file_importer("Brixel", ".mpd", "Brixel Multi-Part (Lego)", ldr_import, info_text);
  qb_register_file_exporter("Brixel", ".ldr", "Brixel (Lego)", ldr_export, info_text);
  add_string_pref("brixel_base_path");
  add_string_pref("brixel_settings");
  std::string folder = info->folder;
  tcl_call("source", (folder + "/Brixel.tcl").c_str(), nullptr);
  // A script that fails to load is only reported; the start still returns 0 and the importers and
  // exporter stay registered.
  if (tcl_last_call_failed()) std::printf("Brixel: cannot read its script: %s\n", tcl_command("set ::errorInfo"));
  tcl_command("set ldr_version 1.11");
  mpd_folder = folder + "/BRIXEL_MPD";
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "Brixel Version 1.11 (" __DATE__ ")"; }

const char *QUIBPluginInfo(void) { return "Brixel ( Lego ) Import/Export\n\n"; }
