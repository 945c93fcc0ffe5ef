#include "probe_platform.h"

#include <SDL.h>

#include <cstdio>

int readSwapInterval()
{
    return SDL_GL_GetSwapInterval();
}

void printBackendSetup()
{
    std::printf("backend sdl\n");
}
