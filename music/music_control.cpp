#include "music_control.h"

#include "audio_library.h"

#include <cmath>
#include <cstdio>

namespace {

using ChannelGetLengthFunction = uint64_t (*)(uint32_t handle, uint32_t mode);
using ChannelPauseFunction = int (*)(uint32_t handle);
using ChannelSetPositionFunction = int (*)(uint32_t handle, uint64_t pos, uint32_t mode);
using ChannelPlayFunction = int (*)(uint32_t handle, int restart);
using ChannelBytes2SecondsFunction = double (*)(uint32_t handle, uint64_t pos);

struct MusicControl {
    bool bound;
    ChannelGetLengthFunction getLength;
    ChannelPauseFunction pause;
    ChannelSetPositionFunction setPosition;
    ChannelPlayFunction play;
    ChannelBytes2SecondsFunction bytes2Seconds;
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
    static const char* const names[5] = {"BASS_ChannelGetLength", "BASS_ChannelPause", "BASS_ChannelSetPosition",
                                         "BASS_ChannelPlay", "BASS_ChannelBytes2Seconds"};
    ExportedFunction found[5];
    for (int i = 0; i < 5; ++i) {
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

void seekMusic(Row row)
{
    if (!usable())
        return;
    long long frame = std::llround(row / ROWS_PER_SECOND * FRAMES_PER_SECOND);
    // Before the start is the start; the library clamps past the end.
    uint64_t bytes = frame > 0 ? uint64_t(frame) * BYTES_PER_FRAME : 0;
    Control.setPosition(MusicStream, bytes, 0);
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
