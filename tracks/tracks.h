// Keyframe tracks: every animated quantity of the show is a named list of
// (row, value, shape) keys, read once from a small binary file and evaluated
// at a fractional row every frame.
//
// Track file (little-endian, no header): int32 N, then N packed 9-byte keys
// of int32 row, float32 value, int8 shape. File name:
// "res/" + base + "_" + name + ".qavo", relative to the working directory.
//
// Main thread only. Tracks live until the process ends; a Track pointer
// handed out by getTrack stays valid for the life of its TrackSet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "row_grid.h"

enum KeyShape : int32_t {
    Hold = 0,       // the segment keeps its first value
    Linear = 1,
    SmoothStep = 2, // t * t * (3 - 2t)
    EaseIn = 3,     // t squared
};

struct TrackKey {
    int32_t row;
    float value;
    int32_t shape; // KeyShape of the segment that starts here; other values kept as read
};

struct Track {
    std::string name;                 // compared byte for byte
    std::unique_ptr<TrackKey[]> keys; // strictly ascending rows
    int32_t keyCount = 0;
};

struct TrackSet {
    std::string baseName;                       // prefix of every file name, "sync" in the show
    std::vector<std::unique_ptr<Track>> tracks; // in order of first request
    int32_t trackCount = 0;
};

// A new, empty set; nullptr if it cannot be allocated.
TrackSet* createTrackSet(const char* baseName);

// The track called `name`, made and read from its file on first request.
// The file is read at most once; a missing file leaves the track without keys.
Track* getTrack(TrackSet* set, const char* name);

// "res/" + base + "_" + name + ".qavo", cut to 259 characters. The text lives
// in one buffer owned by this function and is overwritten by the next call.
const char* trackFilePath(const char* base, const char* name);

// The most keys a track keeps: a key on every row of a show of nine hours.
// Keys after these are not read (the file's count and size could otherwise
// ask for 19 GB).
constexpr int32_t MAX_TRACK_KEYS = 1 << 20;

// What reading a track file found, for callers that explain it (trackc).
struct TrackFileReport {
    bool opened;        // false: `missing`, or `reason` says why
    bool missing;       // there is no such file
    std::string reason; // "is a directory", "is a FIFO", "permission denied" ...
    int32_t announced;  // the count in the file; 0 when it is shorter than 4 bytes
    int64_t inFile;     // whole keys the file holds after the count
    int32_t read;       // keys read: the count, the keys in the file and MAX_TRACK_KEYS, whichever is least (0 when the count is negative)
    bool sorted;        // rows were out of order or repeated, and were sorted
    int32_t kept;       // keys kept after sorting (a repeated row keeps one)
};

// Reads a track file into `track`, printing nothing. Returns 0 when read, 1
// when the file cannot be opened or is not a regular file (the track is then
// left untouched). The file is opened without blocking, and no more than
// 4 + 9 × count bytes are read from it. `report`, when given, says what was
// found.
//
// Damaged files: only keys read in full are kept (a short file or a huge
// count never allocates more than the file holds; a negative count gives no
// keys). Rows out of order are sorted and a repeated row keeps its last key
// in file order.
int readTrackFile(const char* path, Track* track, TrackFileReport* report = nullptr);

// readTrackFile for the show: a missing file is silent, as is a damaged one;
// a file that is not a regular file or cannot be read, and one whose rows had
// to be sorted, get one line on stderr naming it.
int loadTrackFile(const char* path, Track* track);

// The decoding step of readTrackFile, on bytes already in memory (the count
// and the keys). Prints nothing; fills `report`'s counts when given.
void readTrackKeys(const unsigned char* bytes, size_t size, Track* track, TrackFileReport* report = nullptr);

// Replaces the keys of `track` with a copy of `keys[0..count)`, keeping the
// record itself, so that every pointer getTrack handed out sees the new keys
// from the next evaluation on. For tools that reload tracks while drawing;
// the show never calls it. Returns false, with the track untouched, when the
// rows do not rise strictly, the count is negative or the copy cannot be
// allocated. A count of 0 leaves the track without keys.
bool replaceTrackKeys(Track* track, const TrackKey* keys, int32_t count);

// Index of the key at `row`, or -1 - p where p is the index at which such a
// key would be inserted. A track without keys gives -1.
int findKey(const Track* track, int row);

// Value of the track at a fractional row: 0 without keys, the first value
// before the first key, the last value from the last key on, otherwise the
// segment's shape between its two keys. Unknown shapes give 0. No allocation.
float trackValue(const Track* track, Row row);
