// The steps of writing an output that differ between systems, for
// output_files.cpp. Each fills `why` (lower case, no full stop, without
// the file's name: "it is a FIFO", "No space left on device") when it fails.
#pragma once

#include "output_files.h"

#include <cstddef>
#include <string>
#include <vector>

// Fills planned.target and planned.mode for planned.path: the regular file
// it names or leads to, or where a new one will be made. False for anything
// else, and for a file that is read-only, has other hard links or belongs
// to someone whose ownership a replacement could not keep.
bool findOutputTarget(PlannedOutput& planned, std::string& why);

// Makes a hidden temporary file beside planned.target named
// temporaryNameFor(target, n) for the first free n, with planned.mode and
// the target's owner, writes `bytes` and flushes them to the disk; sets
// planned.temporary once the file exists (also on a failure after that).
bool writeOutputTemporary(PlannedOutput& planned, const unsigned char* bytes, size_t size, std::string& why);

// Renames planned.temporary over planned.target (giving it planned.mode).
bool renameOutputTemporary(const PlannedOutput& planned, std::string& why);

// Swaps planned.temporary and planned.target in one step: afterwards the
// temporary name holds what the target held. 1 when swapped, 0 when the
// system or file system has no such step (nothing changed), -1 on failure.
int swapOutputTemporary(const PlannedOutput& planned, std::string& why);

// Renames `from` to `to` when nothing is at `to`; false (nothing changed)
// when something is, or the rename fails.
bool renameWithoutReplacing(const std::string& from, const std::string& to, std::string& why);

// Removes planned.temporary when there is one.
void removeOutputTemporary(const PlannedOutput& planned);

// Removes `path`; async-signal-safe.
void removeFileNow(const char* path);

// This process's id, and whether the process `id` has ended.
unsigned long currentProcessId();
bool processHasEnded(unsigned long id);

// The names in `directory` (without "." and ".."); empty when it cannot be
// listed. Regular files only.
std::vector<std::string> regularFilesIn(const std::string& directory);

// The directory part of `path` ("." when it has none) and its last part.
std::string directoryOf(const std::string& path);
std::string lastPartOf(const std::string& path);

// For output_files.cpp's table of temporary files: called by the platform's
// writeOutputTemporary and removeOutputTemporary.
void noteTemporary(const std::string& path);
void forgetTemporary(const std::string& path);
