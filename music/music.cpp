#include "music.h"

#include "audio_library.h"

#include <cstdio>

uint32_t MusicStream = 0;

namespace {

// The library's entry points. BOOL results are int; a 32-bit handle; 64-bit
// byte positions.
using InitFunction = int (*)(int device, uint32_t freq, uint32_t flags, void* win, const void* clsid);
using StreamCreateFileFunction = uint32_t (*)(int mem, const void* file, uint64_t offset, uint64_t length,
                                              uint32_t flags);
using StartFunction = int (*)();
using ChannelPlayFunction = int (*)(uint32_t handle, int restart);
using ChannelGetPositionFunction = uint64_t (*)(uint32_t handle, uint32_t mode);
using ChannelBytes2SecondsFunction = double (*)(uint32_t handle, uint64_t pos);

struct AudioLibrary {
    void* module;
    InitFunction init;
    StreamCreateFileFunction streamCreateFile;
    StartFunction start;
    ChannelPlayFunction channelPlay;
    ChannelGetPositionFunction channelGetPosition;
    ChannelBytes2SecondsFunction channelBytes2Seconds;
};

AudioLibrary Library;

// Binds every entry point by its exact export name; false, naming the first
// missing one on stderr, when the library lacks any of them.
bool bindEntryPoints(void* module, AudioLibrary* library)
{
    ExportedFunction found[AUDIO_ENTRY_POINT_COUNT];
    for (int i = 0; i < AUDIO_ENTRY_POINT_COUNT; ++i) {
        found[i] = findAudioExport(module, AUDIO_ENTRY_POINTS[i]);
        if (!found[i]) {
            std::fprintf(stderr, "music: \"%s\" has no entry point %s\n", AUDIO_LIBRARY_FILE,
                         AUDIO_ENTRY_POINTS[i]);
            return false;
        }
    }
    library->module = module;
    library->init = reinterpret_cast<InitFunction>(found[0]);
    library->streamCreateFile = reinterpret_cast<StreamCreateFileFunction>(found[1]);
    library->start = reinterpret_cast<StartFunction>(found[2]);
    library->channelPlay = reinterpret_cast<ChannelPlayFunction>(found[3]);
    library->channelGetPosition = reinterpret_cast<ChannelGetPositionFunction>(found[4]);
    library->channelBytes2Seconds = reinterpret_cast<ChannelBytes2SecondsFunction>(found[5]);
    return true;
}

} // namespace

bool openMusic()
{
    Library = {};
    MusicStream = 0;
    void* module = loadAudioLibrary();
    if (!module)
        return false;
    // A library without all six entry points counts as no library at all:
    // nothing is called, rather than one call through a null pointer later.
    if (!bindEntryPoints(module, &Library))
        return false;
    Library.init(-1, 44100, 0, nullptr, nullptr);
    MusicStream = Library.streamCreateFile(0, MUSIC_FILE_NAME, uint64_t(0), uint64_t(0), 0);
    if (MusicStream == 0)
        std::fprintf(stderr, "music: no music stream from \"%s\"; the show stays at row 0\n", MUSIC_FILE_NAME);
    return true;
}

void startMusic()
{
    if (!Library.module)
        return;
    Library.start();
    Library.channelPlay(MusicStream, 0);
}

Row currentRow()
{
    // Without a stream the position queries would only report errors.
    if (MusicStream == 0)
        return 0.0;
    uint64_t pos = Library.channelGetPosition(MusicStream, 0);
    double secs = Library.channelBytes2Seconds(MusicStream, pos);
    return secs * ROWS_PER_SECOND;
}
