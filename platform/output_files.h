// Writing the tools' outputs so that nothing they were not asked to write is
// touched and no output is ever left half made:
// - an output that exists and is not a regular file (a directory, FIFO,
//   device or socket) is refused with the reason, never replaced; nothing is
//   ever renamed over a device;
// - an output that is a symbolic link is written through to the regular file
//   it leads to (the link stays; POSIX); a dangling link or a loop is
//   refused; on Windows a link (reparse point) is refused;
// - each file is written to a temporary file of a unique name beside the file
//   it replaces (never a fixed name such as OUT.partial, which could be a
//   user's own file), then renamed over it;
// - the renames begin only once every file of the run is fully written, so a
//   failure while writing leaves every target as it was.
//
// The protocol is output_files.cpp; the four steps that differ between
// systems (find the file replaced, write a temporary, rename, remove) are
// output_files_posix.cpp and output_files_win32.cpp behind
// output_files_platform.h.
#pragma once

#include <string>
#include <vector>

struct OutputFile {
    std::string path;
    std::vector<unsigned char> bytes;
};

// An output on its way: the path asked for, the regular file it replaces or
// creates (the path itself, or where its links lead), and the temporary file
// that will take its place.
struct PlannedOutput {
    std::string path;
    std::string target;
    std::string temporary; // empty until made
    unsigned mode;         // the permissions the file keeps, or a new file's
};

// Writes all `files` or, on failure, none (see above), and sets `why` to
// one line naming the file and the reason. A rename that fails after others
// have succeeded (not seen in practice: the targets were checked and their
// directories written moments before) says which files were replaced.
bool writeFilesAllOrNone(const std::vector<OutputFile>& files, std::string& why);

// writeFilesAllOrNone for one file.
bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string& why);

// For an output that another program writes (the capture's video): finds the
// file `path` replaces, refusing what is not a regular file. The caller makes
// its temporary file beside `planned.target` and sets `planned.temporary`.
bool planOutput(const std::string& path, PlannedOutput& planned, std::string& why);

// Moves the finished temporary file over the output, after checking the
// output again (it may have become something else meanwhile); on failure the
// temporary file is removed.
bool placeOutput(PlannedOutput& planned, std::string& why);
