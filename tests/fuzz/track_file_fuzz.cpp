// Feeds arbitrary bytes through the track file reader and evaluates the
// result at a few rows taken from the same bytes.
#include "tracks.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    Track track;
    readTrackKeys(data, size, &track);
    for (int32_t k = 1; k < track.keyCount; ++k) {
        if (track.keys[k].row <= track.keys[k - 1].row)
            __builtin_trap();
    }
    double rows[4] = {0.0, -0.5, 1e6, 123.25};
    if (size >= 8)
        std::memcpy(&rows[0], data + size - 8, 8);
    for (double row : rows)
        (void)trackValue(&track, row);
    return 0;
}
