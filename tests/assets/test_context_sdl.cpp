#include "test_context.h"

#include "display.h"

#include <GL/gl.h>

#include <SDL.h>

#include <cstdio>

#ifdef ASSET_TESTS_DEFINE_DISPLAY
Display display;
#endif

static SDL_GLContext context;

static void forgetEarlierTests()
{
    GLuint names[400];
    for (GLuint i = 0; i < 400; ++i)
        names[i] = i + 1;
    glDeleteTextures(400, names);
    glDeleteLists(1, 4000);
    display.generateMipmap = testMipmapEntry();
    display.desktopWidth = 1920;
}

bool openTestContext(int width, int height)
{
    if (context) {
        forgetEarlierTests();
        return true;
    }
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
    display.generateMipmap = testMipmapEntry();
    display.desktopWidth = 1920;
    display.desktopHeight = 1080;
    return true;
}

void (*testMipmapEntry())(unsigned int)
{
    return reinterpret_cast<void (*)(unsigned int)>(SDL_GL_GetProcAddress("glGenerateMipmap"));
}
