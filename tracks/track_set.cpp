// Track set, file names and the track file reader.
#include "tracks.h"

#include "outside_file.h"
#include "track_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr size_t KEY_BYTES = 9;
constexpr size_t PATH_CAPACITY = 260;

int32_t readInt32(const unsigned char* p)
{
    uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return int32_t(u);
}

float readFloat32(const unsigned char* p)
{
    uint32_t u = uint32_t(readInt32(p));
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Appends `text` to the buffer, never beyond its last byte (kept for the NUL).
void appendBounded(char* buffer, size_t& length, const char* text)
{
    while (*text && length + 1 < PATH_CAPACITY)
        buffer[length++] = *text++;
    buffer[length] = '\0';
}

} // namespace

TrackSet* createTrackSet(const char* baseName)
{
    TrackSet* set = new (std::nothrow) TrackSet;
    if (!set)
        return nullptr;
    set->baseName = baseName;
    return set;
}

Track* getTrack(TrackSet* set, const char* name)
{
    for (auto& track : set->tracks) {
        if (track->name == name)
            return track.get();
    }
    auto track = std::make_unique<Track>();
    track->name = name;
    Track* result = track.get();
    set->tracks.push_back(std::move(track));
    set->trackCount++;
    loadTrackFile(trackFilePath(set->baseName.c_str(), name), result);
    return result;
}

const char* trackFilePath(const char* base, const char* name)
{
    static char path[PATH_CAPACITY];
    size_t length = 0;
    path[0] = '\0';
    appendBounded(path, length, trackFileName(TRACK_FOLDER, base, name).c_str());
    return path;
}

void readTrackKeys(const unsigned char* bytes, size_t size, Track* track, TrackFileReport* report)
{
    TrackFileReport counts = {};
    counts.opened = true;
    track->keys.reset();
    track->keyCount = 0;
    if (report)
        *report = counts;
    if (size < 4)
        return;
    counts.announced = readInt32(bytes);
    counts.inFile = int64_t((size - 4) / KEY_BYTES);
    int64_t count = std::min<int64_t>({int64_t(counts.announced), counts.inFile, int64_t(MAX_TRACK_KEYS)});
    if (count < 0)
        count = 0;
    counts.read = int32_t(count);
    counts.kept = counts.read;
    if (report)
        *report = counts;
    if (count == 0)
        return;

    std::unique_ptr<TrackKey[]> keys(new (std::nothrow) TrackKey[size_t(count)]);
    if (!keys)
        return;
    bool ascending = true;
    for (int64_t k = 0; k < count; ++k) {
        const unsigned char* p = bytes + 4 + size_t(k) * KEY_BYTES;
        keys[k].row = readInt32(p);
        keys[k].value = readFloat32(p + 4);
        keys[k].shape = int32_t(int8_t(p[8]));
        if (k > 0 && keys[k].row <= keys[k - 1].row)
            ascending = false;
    }

    if (!ascending) {
        // Evaluation needs strictly ascending rows (a repeated row would make a
        // segment of length zero). Sort stably so that, among keys on the same
        // row, the one written last in the file is the one kept.
        std::stable_sort(keys.get(), keys.get() + count,
                         [](const TrackKey& a, const TrackKey& b) { return a.row < b.row; });
        int64_t kept = 0;
        for (int64_t k = 0; k < count; ++k) {
            if (kept > 0 && keys[kept - 1].row == keys[k].row)
                keys[kept - 1] = keys[k];
            else
                keys[kept++] = keys[k];
        }
        count = kept;
        counts.sorted = true;
    }
    counts.kept = int32_t(count);
    if (report)
        *report = counts;
    track->keys = std::move(keys);
    track->keyCount = int32_t(count);
}

int readTrackFile(const char* path, Track* track, TrackFileReport* report)
{
    TrackFileReport local = {};
    TrackFileReport& found = report ? *report : local;
    found = TrackFileReport{};

    OutsideFile file;
    OutsideFileProblem problem;
    if (!openOutsideFile(path, &file, &problem)) {
        found.missing = problem.missing;
        found.reason = problem.reason;
        return 1;
    }
    // The count first, then no more keys than it announces, the file holds
    // and a track keeps: a count of 2 in a file padded to gigabytes reads 22
    // bytes.
    std::vector<unsigned char> bytes(4);
    bytes.resize(readOutsideFile(&file, bytes.data(), 4));
    if (bytes.size() == 4) {
        int64_t announced = readInt32(bytes.data());
        int64_t inFile = file.size >= 4 ? int64_t((file.size - 4) / KEY_BYTES) : 0;
        int64_t wanted = std::max<int64_t>(0, std::min<int64_t>({announced, inFile, int64_t(MAX_TRACK_KEYS)}));
        bytes.resize(4 + size_t(wanted) * KEY_BYTES);
        bytes.resize(4 + readOutsideFile(&file, bytes.data() + 4, bytes.size() - 4));
        readTrackKeys(bytes.data(), bytes.size(), track, &found);
        // What lies beyond was never read, but the file's size says how much there is.
        found.inFile = inFile;
    } else {
        readTrackKeys(bytes.data(), bytes.size(), track, &found);
    }
    closeOutsideFile(&file);
    return 0;
}

bool replaceTrackKeys(Track* track, const TrackKey* keys, int32_t count)
{
    if (count < 0)
        return false;
    for (int32_t k = 1; k < count; ++k) {
        if (keys[k].row <= keys[k - 1].row)
            return false;
    }
    std::unique_ptr<TrackKey[]> copy;
    if (count > 0) {
        copy.reset(new (std::nothrow) TrackKey[size_t(count)]);
        if (!copy)
            return false;
        std::copy(keys, keys + count, copy.get());
    }
    track->keys = std::move(copy);
    track->keyCount = count;
    return true;
}

int loadTrackFile(const char* path, Track* track)
{
    TrackFileReport report;
    if (readTrackFile(path, track, &report) != 0) {
        if (!report.missing)
            std::fprintf(stderr, "tracks: cannot read \"%s\" (%s)\n", path, report.reason.c_str());
        return 1;
    }
    if (report.sorted)
        std::fprintf(stderr, "tracks: \"%s\" has rows out of order or repeated; sorted, %d of %d keys kept\n",
                     path, int(report.kept), int(report.read));
    return 0;
}
