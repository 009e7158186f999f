// What the program and its reader process (the small program "quib-reader"
// installed beside it) say to each other. The program starts
//   quib-reader <job> <file> <memory limit MB> <time limit s> [debug]
// with the reader's end of a pipe as descriptor 3; the reader answers on it
// with frames (one type byte, a 64-bit little-endian length, the payload)
// and ends with an exit code. Descriptor 4, when open, is a shared-memory
// file for the result: the reader writes its stream there and sends a
// frame saying how long it is, so that the stream does not go through the
// pipe and the program reads it in place. The program first seals the file
// against any change (a reader must not keep it mapped writable once it has
// sent that frame); when it cannot, it reads a copy.
#ifndef QUIB_FILEIO_READER_PROTOCOL_H
#define QUIB_FILEIO_READER_PROTOCOL_H

// A reader started as "quib-reader wait" loads its libraries and then reads
// its job from standard input, as NUL-ended fields: the folder relative file
// names start from, then the words of the command line after the program.
#define READER_WAIT_FOR_JOB "wait"

// Jobs: the general import library, lib3ds, DevIL.
#define READER_JOB_SCENE "scene"
#define READER_JOB_3DS "3ds"
#define READER_JOB_IMAGE "image"

constexpr int kReaderChannel = 3;
constexpr int kReaderResultFile = 4;
// Frames: progress (one byte, 0-100), the result (a stream of
// scene_stream.h, studio_stream.h or image_stream.h), the library's reason
// for refusing the file (text), the result left in the shared file (its
// length: 8 bytes, little-endian).
constexpr char kFrameProgress = 'P';
constexpr char kFrameResult = 'R';
constexpr char kFrameError = 'E';
constexpr char kFrameShared = 'S';
constexpr int kFrameHeader = 9;

// Exit codes besides 0 (result sent): the file was refused (reason sent),
// the memory limit was reached, the command line was wrong.
constexpr int kReaderExitRefused = 2;
constexpr int kReaderExitMemory = 3;
constexpr int kReaderExitUsage = 4;

#define READER_PROGRAM_NAME "quib-reader"

#endif
