// The shell's own small commands: version and platform queries, running a
// system command, the credits.
#include "shell/shell_commands.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "quib/animator.h"
#include "quib/app.h"
#include "quib/command.h"
#include "quib/messages.h"

extern char **environ;

void command_get_platform(void) { command_result_append_string(qb_get_platform()); }
void command_get_version_string(void) { command_result_append_string(qb_get_version_string()); }
void command_get_version_number(void) { command_result_appendf("%f", qb_get_version_number()); }

void command_animator_get_current_time(void) { command_result_appendf("%f", (double)animator_get_current_time()); }

void command_animator_get_max_time(void) { command_result_appendf("%f", (double)animator_get_max_time()); }

// Runs the text with the system's command interpreter and waits for it; the
// user asked for exactly that, so the text goes to the shell as it is.
void command_execute(char *text) {
  std::printf("Quib executing '%s'\n\n", text);
  std::fflush(stdout);
  char sh[] = "/bin/sh", dash_c[] = "-c";
  char *argv[] = {sh, dash_c, text, nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return;
  // Only an interrupted wait is tried again: any other failure (no such
  // child, when children are reaped for us) ends the wait.
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void command_menu_credits(void) {
  message_dialog("%s\n\nA polygon modeller for 3D hobbyists and game modders.\n\n"
                 "Built with Tcl/Tk, Togl, OpenGL, FreeType, Assimp, lib3ds, DevIL and Eigen.",
                 QUIB_VERSION_TITLE);
}
