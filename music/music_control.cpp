#include "music_control.h"

#include "audio_library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using ChannelGetLengthFunction = uint64_t (*)(uint32_t handle, uint32_t mode);
using ChannelPauseFunction = int (*)(uint32_t handle);
using ChannelSetPositionFunction = int (*)(uint32_t handle, uint64_t pos, uint32_t mode);
using ChannelPlayFunction = int (*)(uint32_t handle, int restart);
using ChannelBytes2SecondsFunction = double (*)(uint32_t handle, uint64_t pos);
using ChannelGetPositionFunction = uint64_t (*)(uint32_t handle, uint32_t mode);

struct MusicControl {
    bool bound;
    ChannelGetLengthFunction getLength;
    ChannelPauseFunction pause;
    ChannelSetPositionFunction setPosition;
    ChannelPlayFunction play;
    ChannelBytes2SecondsFunction bytes2Seconds;
    ChannelGetPositionFunction getPosition;
    bool sought;        // seekMusic was called
    Row soughtRow;      // what it was asked for
    int64_t soughtFrame; // where the music went
};

MusicControl Control;

// The library's byte positions: 4 bytes a frame at 44,100 Hz.
constexpr double FRAMES_PER_SECOND = 44100.0;
constexpr uint64_t BYTES_PER_FRAME = 4;

bool usable()
{
    return Control.bound && MusicStream != 0;
}

} // namespace

bool openMusicControl()
{
    Control = {};
    // The library openMusic loaded: loading it again gives the same module.
    void* module = loadAudioLibrary();
    if (!module)
        return false;
    static const char* const names[6] = {"BASS_ChannelGetLength",     "BASS_ChannelPause",
                                         "BASS_ChannelSetPosition",   "BASS_ChannelPlay",
                                         "BASS_ChannelBytes2Seconds", "BASS_ChannelGetPosition"};
    ExportedFunction found[6];
    for (int i = 0; i < 6; ++i) {
        found[i] = findAudioExport(module, names[i]);
        if (!found[i]) {
            std::fprintf(stderr, "music: \"%s\" has no entry point %s; no seeking or pausing\n", AUDIO_LIBRARY_FILE,
                         names[i]);
            return false;
        }
    }
    Control.getLength = reinterpret_cast<ChannelGetLengthFunction>(found[0]);
    Control.pause = reinterpret_cast<ChannelPauseFunction>(found[1]);
    Control.setPosition = reinterpret_cast<ChannelSetPositionFunction>(found[2]);
    Control.play = reinterpret_cast<ChannelPlayFunction>(found[3]);
    Control.bytes2Seconds = reinterpret_cast<ChannelBytes2SecondsFunction>(found[4]);
    Control.getPosition = reinterpret_cast<ChannelGetPositionFunction>(found[5]);
    Control.bound = true;
    return true;
}

void pauseMusic()
{
    if (usable())
        Control.pause(MusicStream);
}

void resumeMusic()
{
    if (usable())
        Control.play(MusicStream, 0);
}

Row rowAtFrame(int64_t frame)
{
    // As currentRow() computes it from the library's byte position.
    double seconds = double(uint64_t(frame) * BYTES_PER_FRAME) / (FRAMES_PER_SECOND * double(BYTES_PER_FRAME));
    return seconds * ROWS_PER_SECOND;
}

int64_t frameAtRow(Row row)
{
    if (!(row > 0.0))
        return 0;
    int64_t frame = int64_t(std::ceil(row / ROWS_PER_SECOND * FRAMES_PER_SECOND));
    // The division and the product round: settle on the exact first frame.
    while (frame > 0 && rowAtFrame(frame - 1) >= row)
        --frame;
    while (rowAtFrame(frame) < row)
        ++frame;
    return frame;
}

Row rowSinceSeek(Row soughtRow, int64_t soughtFrame, int64_t frame)
{
    return soughtRow + (rowAtFrame(frame) - rowAtFrame(soughtFrame));
}

void seekMusic(Row row)
{
    if (!usable())
        return;
    int64_t frame = frameAtRow(row);
    uint64_t length = Control.getLength(MusicStream, 0);
    if (length != uint64_t(-1) && uint64_t(frame) > length / BYTES_PER_FRAME) {
        // The library stops at the end: so does the row.
        frame = int64_t(length / BYTES_PER_FRAME);
        row = rowAtFrame(frame);
    }
    row = std::max(row, 0.0);
    Control.setPosition(MusicStream, uint64_t(frame) * BYTES_PER_FRAME, 0);
    Control.sought = true;
    Control.soughtRow = row;
    Control.soughtFrame = frame;
}

Row playRow()
{
    if (!usable() || !Control.sought)
        return currentRow();
    uint64_t bytes = Control.getPosition(MusicStream, 0);
    if (bytes == uint64_t(-1))
        return currentRow();
    return rowSinceSeek(Control.soughtRow, Control.soughtFrame, int64_t(bytes / BYTES_PER_FRAME));
}

double musicLengthSeconds()
{
    if (!usable())
        return -1.0;
    uint64_t bytes = Control.getLength(MusicStream, 0);
    if (bytes == uint64_t(-1))
        return -1.0;
    return Control.bytes2Seconds(MusicStream, bytes);
}

void closeMusic()
{
    if (MusicStream == 0)
        return; // openMusic made no stream: nothing plays
    // The library openMusic loaded: loading it again gives the same module.
    void* module = loadAudioLibrary();
    if (!module)
        return;
    auto free = reinterpret_cast<int (*)()>(findAudioExport(module, "BASS_Free"));
    if (!free) {
        std::fprintf(stderr, "music: \"%s\" has no entry point BASS_Free; the sound device stays open\n",
                     AUDIO_LIBRARY_FILE);
        return;
    }
    free();
}
