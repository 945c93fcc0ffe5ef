// The steps of writing an output that differ between systems, for
// output_files.cpp. Each fills `why` (lower case, no full stop, without
// the file's name: "it is a FIFO", "No space left on device") when it fails.
#pragma once

#include "output_files.h"

#include <cstddef>

// Fills planned.target and planned.mode for planned.path: the regular file
// it names or leads to, or where a new one will be made. False for anything
// else.
bool findOutputTarget(PlannedOutput& planned, std::string& why);

// Makes a hidden temporary file of a unique name beside planned.target, with
// planned.mode, writes `bytes` and flushes them to the disk; sets
// planned.temporary once the file exists (also on a failure after that).
bool writeOutputTemporary(PlannedOutput& planned, const unsigned char* bytes, size_t size, std::string& why);

// Renames planned.temporary over planned.target (giving it planned.mode).
bool renameOutputTemporary(const PlannedOutput& planned, std::string& why);

// Removes planned.temporary when there is one.
void removeOutputTemporary(const PlannedOutput& planned);
