#include "probe_platform.h"

#include <SDL.h>

#include <cstdio>

namespace {

int windowsAttempted = 0;

} // namespace

// The shell's calls reach SDL through this (the probe is linked with
// --wrap=SDL_CreateWindow), so that the probe can tell how many windows the
// shell tried to make before one with a context stood.
extern "C" SDL_Window* __real_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
extern "C" SDL_Window* __wrap_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    ++windowsAttempted;
    return __real_SDL_CreateWindow(title, x, y, w, h, flags);
}

int readSwapInterval()
{
    return SDL_GL_GetSwapInterval();
}

void printBackendSetup()
{
    std::printf("backend sdl\n");
    std::printf("windows-attempted %d\n", windowsAttempted);
}
