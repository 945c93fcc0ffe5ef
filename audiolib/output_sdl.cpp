// Output through SDL2 audio: SDL's audio thread asks for a buffer whenever
// the device has room. SDL tells nothing of the latency beyond that, so a
// buffer counts as heard once the device asks for the next one.
#include "output.h"

#include "mixer.h"

#include <SDL.h>

namespace {

// Frames per device buffer: 23 ms, short enough for fine clock reports,
// long enough not to starve on a busy machine.
constexpr int BUFFER_FRAMES = 1024;

void feed(void*, Uint8* stream, int bytes)
{
    fillOutput(reinterpret_cast<int16_t*>(stream), bytes / BYTES_PER_FRAME, 0);
}

} // namespace

bool openOutput(const char** why)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want = {};
    want.freq = OUTPUT_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = BUFFER_FRAMES;
    want.callback = feed;
    SDL_AudioSpec have = {};
    // No format changes allowed: SDL converts for the device if it must, and
    // the callback always sees our own format.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        *why = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}
