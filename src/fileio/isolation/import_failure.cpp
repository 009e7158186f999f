// The reason an import failed, kept until the importer registry asks.
#include "fileio/isolation/import_failure.h"

static ImportFailure last_failure;

void note_import_failure(const std::string &reason) { last_failure.reason = reason; }

void note_import_cancelled(void) {
  last_failure.cancelled = true;
  last_failure.reason = "loading was cancelled";
}

ImportFailure take_import_failure(void) {
  ImportFailure f = last_failure;
  last_failure = ImportFailure();
  return f;
}

bool import_was_cancelled(void) { return last_failure.cancelled; }
