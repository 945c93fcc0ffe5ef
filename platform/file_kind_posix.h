// What a path names when it is not a regular file, in words, for the POSIX
// backends that read outside files and write outputs. Implemented in
// outside_file_posix.cpp.
#pragma once

#include <sys/types.h>

// "a directory", "a FIFO", "a device", "a socket" or "not a regular file".
const char* fileKindOf(mode_t mode);
