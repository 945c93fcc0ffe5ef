// Writing the track tool's outputs so that nothing it was not asked to write
// is touched and no output is ever left half made:
// - each file is written to a temporary file of a unique name beside its
//   target (never a fixed name such as OUT.partial, which could be a user's
//   own file), then renamed over the target;
// - the renames begin only once every file of the run is fully written, so a
//   failure while writing leaves every target as it was;
// - an output that is a symbolic link is written through to the file it
//   points at (the link stays; POSIX) or refused (Windows); one that is a
//   directory, FIFO or device is refused with the reason.
//
// One backend per platform: output_files_posix.cpp, output_files_win32.cpp.
#pragma once

#include <string>
#include <vector>

struct OutputFile {
    std::string path;
    std::vector<unsigned char> bytes;
};

// Writes all `files` or, on failure, none (see above), and sets `error` to
// one line naming the file and the reason. A rename that fails after others
// have succeeded (not seen in practice: the targets were checked and their
// directories written moments before) says which files were replaced.
bool writeFilesAllOrNone(const std::vector<OutputFile>& files, std::string& error);

// writeFilesAllOrNone for one file.
bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);
