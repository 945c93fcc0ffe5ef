// Off-screen backend of the display shell: SDL2's offscreen video driver,
// which makes its OpenGL context over EGL on the platform's GPU device (on
// Mesa, llvmpipe when there is no GPU) and needs no display server. The
// "window" is an EGL surface of the requested size that nobody sees, so the
// desktop, if there is one, is never covered. No multisampling is asked
// for: the software renderer pays for every sample.
#include "display.h"
#include "display_common.h"
#include "sdl_gl_attributes.h"
#include "display_offscreen.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

Display display;

namespace {

struct OffscreenDisplay {
    SDL_Window* window;
    SDL_GLContext glContext;
    int width;
    int height;
};

OffscreenDisplay offscreen = {nullptr, nullptr, 1920, 1080};

[[noreturn]] void fail(const std::string& what)
{
    reportDisplayFailure(what + ": " + SDL_GetError());
    std::exit(1);
}

} // namespace

void setOffscreenSize(int width, int height)
{
    offscreen.width = width;
    offscreen.height = height;
}

void runDisplay(InitCallback init, FrameCallback frame)
{
    // Ctrl+C and kill reach the program's own handlers or end it as usual.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // By name, so that SDL neither tries the display server first nor falls
    // back to a driver that draws nothing.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fail("cannot start an off-screen OpenGL context (SDL's offscreen video driver over EGL)");
    }

    requestSdlGlAttributes(0);

    offscreen.window = SDL_CreateWindow("", 0, 0, offscreen.width, offscreen.height, SDL_WINDOW_OPENGL);
    if (offscreen.window == nullptr) {
        fail("cannot make an off-screen OpenGL surface");
    }
    offscreen.glContext = SDL_GL_CreateContext(offscreen.window);
    if (offscreen.glContext == nullptr) {
        fail("cannot make an off-screen OpenGL context (asked for " + sdlGlRequestText(SHOW_DEPTH_BITS) + ")");
    }

    // The picture stands in for the desktop: the viewport, the band and the
    // font size follow from it.
    display.desktopWidth = offscreen.width;
    display.desktopHeight = offscreen.height;
    display.desktopBitsPerPixel = 32;
    // Off screen the frames are paced by the work, never by a display.
    SDL_GL_SetSwapInterval(0);

    setGlDefaults();
    display.generateMipmap = reinterpret_cast<GenerateMipmapProc>(SDL_GL_GetProcAddress("glGenerateMipmap"));

    if (init != nullptr) {
        init();
    }
    for (;;) {
        // Nothing can send events to a surface nobody sees; the frame
        // callback ends the process when it is done.
        if (frame != nullptr) {
            frame();
        }
    }
}

void presentFrame()
{
    SDL_GL_SwapWindow(offscreen.window);
}

void toggleSwapInterval()
{
    // Frames off screen are never paced by a display.
}
