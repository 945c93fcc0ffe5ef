// Writing the tools' outputs so that nothing they were not asked to write is
// touched and no output is ever left half made:
// - an output that exists and is not a regular file (a directory, FIFO,
//   device or socket) is refused with the reason, never replaced; nothing is
//   ever renamed over a device;
// - an output that is a symbolic link is written through to the regular file
//   it leads to (the link stays); a dangling link or a loop is refused; on
//   Windows a link (reparse point) is refused, and under Wine, where a link
//   of the host's file system is not one, the file it leads to is written;
// - a read-only file (no write permission for anyone, or none for us; on
//   Windows the read-only attribute) is refused, never replaced: root's
//   power to write over it is not used;
// - a file with more than one hard link is refused: a replacement would cut
//   it from its other names;
// - the file's permissions and owner are kept (an owner that cannot be kept,
//   a file of another user, is refused);
// - each file is written to a temporary file of a unique name beside the file
//   it replaces (".NAME.PID.N.partial", never a fixed name such as
//   OUT.partial, which could be a user's own file), then renamed over it;
// - the renames begin only once every file of the run is fully written, so a
//   failure while writing leaves every target as it was;
// - the temporary files of a run are removed when it is ended by a signal
//   that can be caught (catchSignalsForOutputs), and those that a killed run
//   left are removed by the next write into the same directory.
//
// The protocol is output_files.cpp; the four steps that differ between
// systems (find the file replaced, write a temporary, rename, remove) are
// output_files_posix.cpp and output_files_win32.cpp behind
// output_files_platform.h.
#pragma once

#include "outside_file.h"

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
    unsigned owner = 0;    // POSIX: the user and group the file keeps
    unsigned group = 0;
    bool keepsOwner = false;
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

// How a guarded replacement ended.
enum class GuardedWrite {
    Written,   // the file held `expected` and now holds the new bytes
    Changed,   // the file did not hold `expected`: nothing written
    SaveKept,  // another program saved the file while it was replaced: its
               // save is back in place (or, when yet another save came,
               // kept beside the file as `keptAs`); the new bytes are not
    Failed,    // the file could not be written (`why`)
};

// Replaces the file at `path` with `bytes` when it holds `expected`, for a
// text that an author's editor may save at any moment (compared in pieces:
// no copy of a large text). The file is compared
// as the very last step before the replacement, and the replacement swaps
// the two files in one step (Linux: renameat2 with RENAME_EXCHANGE), so the
// file displaced is still at hand: when it is not what was compared (an
// editor saved in between, by rename or in place), it is put back, and a
// file that comes out of that second swap and is not ours is kept beside the
// file as "NAME.saved-PID-N" (`keptAs`). Where the swap is missing (a file
// system without it, Windows) the file is moved aside under the temporary
// name and the new one moved in without replacing anything, with the same
// checks after. The same refusals as writeFilesAllOrNone; `why` names the
// file for Changed, SaveKept and Failed.
//
// An editor that looked the file up just before the swap may truncate and
// write the file displaced a moment after it was found unchanged. With
// `displaced`, a Written leaves that file at its temporary name and says
// where: the caller looks at it again a while later and removes it
// (removeDisplacedFile) or keeps it beside the file (keepDisplacedFile).
struct DisplacedFile {
    std::string path;   // empty when there is none
    std::string target; // the file it was displaced from
};

GuardedWrite writeFileIfUnchanged(const std::string& path, const std::string& bytes, const std::string& expected,
                                  std::string& keptAs, std::string& why, DisplacedFile* displaced = nullptr);
// The same with the text expected given in pieces (outsideFileHolds): a
// caller that edited its text in place names the old one as the new text's
// parts around what it put back.
GuardedWrite writeFileIfUnchanged(const std::string& path, const std::string& bytes,
                                  const std::vector<ByteSpan>& expected, std::string& keptAs, std::string& why,
                                  DisplacedFile* displaced = nullptr);

void removeDisplacedFile(const DisplacedFile& displaced);

// Keeps a displaced file that an editor saved into as "NAME.saved-PID-N"
// beside its target; `why` says so in one line.
bool keepDisplacedFile(const DisplacedFile& displaced, std::string& keptAs, std::string& why);

// Removes every temporary file this process is writing through this module.
// Async-signal-safe (a fixed table, unlink or DeleteFileA): for a tool's own
// signal handler.
void removeOutputTemporaries();

// For a tool that has no handler of its own: on SIGINT, SIGTERM and SIGHUP
// (Windows: the console's Ctrl+C, Ctrl+Break and close) the temporary files
// are removed and the process then ends as the signal would have ended it.
// A signal that already has a handler (SDL's, which turns Ctrl+C into a quit
// event) keeps it.
void catchSignalsForOutputs();

// The temporary name ".NAME.PID.N.partial" beside `target`, for a program
// that writes an output's temporary file itself (the capture's encoder).
std::string temporaryNameFor(const std::string& target, unsigned n);

// Removes, in `directory`, the temporary files ".NAME.PID.N.partial" and
// ".NAME.PID.pcm" of runs that are gone (their process no longer exists).
// The writes above call it once per directory and process.
void removeOutputLeftovers(const std::string& directory);
