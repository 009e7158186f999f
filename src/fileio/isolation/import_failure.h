// Why the last importer gave nothing back, for the one message the user
// sees when no importer could read a file (the importer registry shows it
// unless an importer showed a message of its own), and whether the user
// cancelled (then no further importer is tried and nothing is shown).
#ifndef QUIB_FILEIO_IMPORT_FAILURE_H
#define QUIB_FILEIO_IMPORT_FAILURE_H

#include <string>

struct ImportFailure {
  std::string reason;  // empty when no importer said why
  bool cancelled = false;
};

void note_import_failure(const std::string &reason);
void note_import_cancelled(void);
// True once the user cancelled the import in progress.
bool import_was_cancelled(void);
// The failure noted since the last call, which forgets it.
ImportFailure take_import_failure(void);

#endif
