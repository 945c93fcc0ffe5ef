#include "sdl_gl_attributes.h"

#include <SDL.h>
#include <GL/gl.h>

void requestSdlGlAttributes(int samples, int depthBits)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, SHOW_GL_MAJOR);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, SHOW_GL_MINOR);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

std::string sdlGlRequestText(int depthBits)
{
    return "OpenGL " + std::to_string(SHOW_GL_MAJOR) + "." + std::to_string(SHOW_GL_MINOR) + " or later, " +
           std::to_string(depthBits) + "-bit depth, double-buffered";
}

std::string sdlGlVersionOffered()
{
    requestSdlGlAttributes(0, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return std::string("none (") + SDL_GetError() + ")";
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::string why = std::string("none (") + SDL_GetError() + ")";
        SDL_DestroyWindow(window);
        return why;
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::string offered = version ? version : "none (no GL_VERSION)";
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return offered;
}
