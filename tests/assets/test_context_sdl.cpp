#include "test_context.h"

#include <SDL.h>

#include <cstdio>

static SDL_GLContext context;

bool openPlatformContext(int width, int height)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "test context: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("asset test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !(context = SDL_GL_CreateContext(window))) {
        fprintf(stderr, "test context: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void (*testMipmapEntry())(unsigned int)
{
    return reinterpret_cast<void (*)(unsigned int)>(SDL_GL_GetProcAddress("glGenerateMipmap"));
}
