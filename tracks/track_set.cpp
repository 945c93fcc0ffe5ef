// Track set, file names and the track file reader.
#include "tracks.h"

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
    appendBounded(path, length, "res/");
    appendBounded(path, length, base);
    appendBounded(path, length, "_");
    appendBounded(path, length, name);
    appendBounded(path, length, ".qavo");
    return path;
}

void readTrackKeys(const unsigned char* bytes, size_t size, Track* track, const char* path)
{
    track->keys.reset();
    track->keyCount = 0;
    if (size < 4)
        return;
    int32_t announced = readInt32(bytes);
    if (announced <= 0)
        return;
    size_t present = (size - 4) / KEY_BYTES;
    int32_t count = int32_t(std::min<size_t>(size_t(announced), present));
    if (count == 0)
        return;

    std::unique_ptr<TrackKey[]> keys(new (std::nothrow) TrackKey[size_t(count)]);
    if (!keys)
        return;
    bool ascending = true;
    for (int32_t k = 0; k < count; ++k) {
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
        int32_t kept = 0;
        for (int32_t k = 0; k < count; ++k) {
            if (kept > 0 && keys[kept - 1].row == keys[k].row)
                keys[kept - 1] = keys[k];
            else
                keys[kept++] = keys[k];
        }
        std::fprintf(stderr, "tracks: \"%s\" has rows out of order or repeated; sorted, %d of %d keys kept\n",
                     path, int(kept), int(count));
        count = kept;
    }
    track->keys = std::move(keys);
    track->keyCount = count;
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
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 1;

    // The file's own size bounds what a count can ask for.
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);

    readTrackKeys(bytes.data(), bytes.size(), track, path);
    return 0;
}
