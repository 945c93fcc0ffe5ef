// Reading files that come from outside the program: track files, text pages,
// the track tool's input. Such a file may be anything a path can name, so it
// is opened without blocking (a FIFO without a writer would otherwise stop
// the caller for good), only a regular file is read, and the caller reads no
// more than its format can use (a device such as /dev/zero never ends).
//
// One backend per platform: outside_file_posix.cpp (open with O_NONBLOCK,
// fstat) and outside_file_win32.cpp (CreateFileA, GetFileType). Any thread;
// each OutsideFile belongs to one caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OutsideFile {
    intptr_t handle; // a file descriptor, or a HANDLE on Windows; for this module's functions
    uint64_t size;   // bytes in the file when it was opened
};

struct OutsideFileProblem {
    bool missing;     // there is no such file (callers that expect optional files stay silent)
    std::string reason; // lower case, no full stop: "is a directory", "is a FIFO", "permission denied" ...
};

// Opens `path` (8-bit text, the system's code page) for reading. True when it
// is a regular file; otherwise false with `problem` filled and nothing open.
bool openOutsideFile(const char* path, OutsideFile* file, OutsideFileProblem* problem);

// Reads up to `count` bytes at the current position; fewer only at the end of
// the file or on a read error. Returns the number read.
size_t readOutsideFile(OutsideFile* file, void* buffer, size_t count);

// Moves the read position to `offset` bytes from the start. False when the
// system refuses.
bool seekOutsideFile(OutsideFile* file, uint64_t offset);

// Closes the file; a closed or never-opened record (handle -1) is fine.
void closeOutsideFile(OutsideFile* file);

// What a path looks like now, to notice a change without reading it: every
// field at the resolution the system keeps (POSIX: stat's nanosecond times,
// the change time too, which no program can set back; Windows: the file's
// times in 100 ns, read through the file rather than the C library, whose
// times are whole seconds under Wine). A change of any field is a change.
struct OutsideFileStamp {
    bool exists;
    uint64_t size;
    uint64_t identity;  // inode or file index: a save by rename gives a new one
    int64_t written;    // modification time, system units
    int64_t changed;    // status change time (POSIX), creation time (Windows)
};

OutsideFileStamp stampOutsideFile(const char* path);

bool operator==(const OutsideFileStamp& a, const OutsideFileStamp& b);

// The whole of a regular file of at most `maxBytes` bytes. False with
// `problem` filled when it cannot be opened, is not a regular file, is larger
// ("larger than N bytes", nothing read) or cannot be read in full.
bool readWholeOutsideFile(const char* path, size_t maxBytes, std::vector<unsigned char>* bytes,
                          OutsideFileProblem* problem);
// The same into a string: a text read once, with no second copy. With
// `room`, the string has room for that many bytes more (a text edited in
// place then grows without being moved whole).
bool readWholeOutsideFile(const char* path, size_t maxBytes, std::string* text, OutsideFileProblem* problem,
                          size_t room = 0);

// Bytes in memory, not owned: one piece of a text given in pieces.
struct ByteSpan {
    const char* data;
    size_t size;
};

// True when the regular file at `path` holds exactly the bytes of `pieces`,
// one after the other. Read a piece of a megabyte at a time, so a large text
// costs no copy of it; false when the file cannot be opened or read.
bool outsideFileHolds(const char* path, const std::vector<ByteSpan>& pieces);
bool outsideFileHolds(const char* path, const std::string& text);
