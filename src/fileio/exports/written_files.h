// What an exporter wrote when that is not the one file the user chose (a
// writer that writes a pair of files under names of its own): the status
// line names what is on the disc.
#ifndef QUIB_FILEIO_WRITTEN_FILES_H
#define QUIB_FILEIO_WRITTEN_FILES_H

#include <string>
#include <vector>

// Notes the files a writer wrote (replacing an earlier note).
void note_written_files(const std::vector<std::string> &names);
// "File <name> written", or the files noted since the last call named
// instead ("Files a.vmf and a.vgf written in /folder" for files of one
// folder); forgets the note.
std::string take_written_message(const char *chosen);

#endif
