// The Meshframe plug-in: File > Export > "Meshframe ( .x )..." opens the
// plug-in's options dialog (Meshframe.tcl), which calls back into xdx_save
// to write the file. The 50 option digits are kept in Meshframe.opt beside
// the plug-in and saved after every export that was not cancelled.
#include <cstdio>
#include <cstring>
#include <string>

#include "quib.h"
#include "xdx_export.h"

namespace {

const char kVersion[] = "1.9";

// Shared by the whole plug-in: the saved digits are loaded into it, the dialog's text replaces
// them in command_xdx_save, and export_to reads it and writes it back to disk.
XdxOptions options;
std::string options_path;
bool exporting = false;

// Without an options file the current options stay as they are. At most XDX_OPTION_COUNT bytes are
// read, and the buffer's extra byte leaves room for the terminator.
void read_options_file() {
  FILE *f = std::fopen(options_path.c_str(), "rb");
  if (!f) return;
  char text[XDX_OPTION_COUNT + 1] = "";
  size_t n = std::fread(text, 1, XDX_OPTION_COUNT, f);
  std::fclose(f);
  text[n] = 0;
  text[std::strcspn(text, "\r\n")] = 0;
  options.set(text);
}

void write_options_file() {
  // An options file that cannot be written is left as it was.
  qb_save_t *save = qb_save_open(options_path.c_str());
  if (!save) return;
  std::fputs(options.text(), qb_save_stream(save));
  qb_save_commit(save);
}

// The options window while the export runs: shown, holding a local grab so
// that the rest of the interface waits, with its cancel button live.
bool dialog_exists() { return std::strcmp(tcl_command("winfo exists .meshframe_save"), "1") == 0; }

void show_dialog() {
  if (dialog_exists()) tcl_command("wm deiconify .meshframe_save; catch {grab .meshframe_save}; update");
}

void release_dialog() {
  if (dialog_exists()) tcl_command("catch {grab release .meshframe_save}; wm withdraw .meshframe_save");
}

void hook_status(const char *text) { display_message("%s", text); }

// Values below 1 show as 1 while the writer runs; export_to itself sets the bar to 0 once the
// writer has returned.
void hook_progress(int percent) { set_progress_bar(percent < 1 ? 1 : percent); }

// The Tcl update handles waiting events first, so a click on the dialog's cancel button can set
// ::xdx_cancel before it is read here. Cancelling destroys the dialog, and release_dialog then
// finds no window and does nothing.
bool hook_cancelled() {
  tcl_command("update");
  const char *flag = tcl_get_string("::xdx_cancel");
  if ((flag && std::strcmp(flag, "1") == 0) || check_escape_pressed()) {
    tcl_command("set ::xdx_cancel 0; if {[winfo exists .meshframe_save]} {destroy .meshframe_save}; update");
    return true;
  }
  return false;
}

void command_xdx_main(void) {
  read_options_file();
  tcl_call("xdx_export_dialog", options.text(), kVersion, nullptr);
}

void export_to(const std::string &file_name) {
  qb_save_t *save = qb_save_open(file_name.c_str());
  if (!save) {
    message_dialog("Can not open file '%s' for writing !\n%s", file_name.c_str(), qb_save_error());
    return;
  }
  std::printf("Export Meshframe File\n");
  display_message("Export X File ...");
  XdxHeaderTexts header;
  header.version = tcl_command("quib get_version_string");
  if (options.on(1)) header.model_info = tcl_command("quib get_info");
  XdxHooks hooks;
  hooks.status = hook_status;
  hooks.progress = hook_progress;
  hooks.cancelled = hook_cancelled;
  std::string problem;
  XdxResult result = xdx_write_scene(qb_save_stream(save), qb_get_world(), options, header, hooks, &problem);
  set_progress_bar(0);
  // Each result other than XDX_WRITTEN gives up the pending save here, so the cases below only
  // have to report it and a partial file is never committed.
  if (result != XDX_WRITTEN) qb_save_cancel(save);
  switch (result) {
    case XDX_WRITTEN:
      if (qb_save_commit(save)) {
        // Reached only after a successful commit; a cancelled or failed export leaves the digits
        // in Meshframe.opt unchanged.
        write_options_file();
        display_message("Ready !");
      } else {
        message_dialog("Can not write the file '%s' !\n%s", file_name.c_str(), qb_save_error());
      }
      break;
    case XDX_CANCELLED:
      display_message("*** Abort by User ! ***");
      break;
    case XDX_NOT_FINITE:
      message_dialog("%s", problem.c_str());
      break;
    case XDX_WRITE_ERROR:
      message_dialog("Can not write the file '%s' !", file_name.c_str());
      break;
  }
}

// The command "save_as" or an empty name asks for a file; otherwise the name gets the extension,
// so "scene" becomes "scene.x". An empty answer ends the command before the exporting flag is set.
void command_xdx_save(char *cmd, char *name, char *option_text) {
  // hook_cancelled runs the Tcl event loop during an export, so this command can be called again
  // before the first call has returned.
  if (exporting) {
    display_message("An X file export is already running");
    return;
  }
  options.set(option_text);
  std::string file_name;
  if (std::strcmp(cmd, "save_as") != 0 && name[0]) {
    file_name = std::string(name) + ".x";
  } else {
    const char *filters[] = {"X Files", ".x", "All Files", "*", nullptr, nullptr};
    const char *answer = qb_get_export_filename("Save X File", filters);
    if (!answer || !answer[0]) return;
    file_name = answer;
  }
  exporting = true;
  // Clears a flag left from an earlier dialog, which would otherwise cancel this export at the
  // first poll.
  tcl_command("set ::xdx_cancel 0");
  show_dialog();
  export_to(file_name);
  release_dialog();
  exporting = false;
}

}  // namespace

// The version check comes first, so a refused plug-in registers no command or menu item.
int QUIBPluginInit(plugin_init_info_t *info) {
  if (qb_get_version_number() < 5.0) {
    std::printf("\n*** Falsches 'Meshframe'-Plugin fuer diese Quib-Version ! ***\n");
    return -1;
  }
  tcl_command("set ::xdx_opt_anz %d", XDX_OPTION_COUNT);
  tcl_command("set ::xdx_animation 0");
  // Must be set before xdx_main or xdx_save can run, since reading and writing the options both
  // use this path.
  options_path = std::string(info->folder) + "/Meshframe.opt";
  std::string script = std::string(info->folder) + "/Meshframe.tcl";
  tcl_eval_file(script.c_str());
  qb_add_command("xdx_main", QB_COMMAND_FUNC(command_xdx_main));
  qb_add_export_menu_item("Meshframe ( .x )...", "quib xdx_main");
  // The three "s" codes match the three string parameters of command_xdx_save.
  qb_add_command_full("xdx_save", QB_COMMAND_FUNC(command_xdx_save), 3, "sss",
                      "<cmd string>  <name string>  <opt string>", "Save X-File");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "Meshframe .x exporter, Version 1.9 (built " __DATE__ ")"; }

const char *QUIBPluginInfo(void) { return "Meshframe exports the scene as a .x text mesh file."; }
