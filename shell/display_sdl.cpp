// SDL2 backend of the display shell: a borderless window covering the
// desktop at its current mode (no mode switch), an OpenGL 1.3 (or later)
// context with 8 samples where the driver offers them and without
// multisampling otherwise, and an event loop that runs the frame callback
// whenever no event is waiting.
#include "display.h"
#include "display_common.h"
#include "sdl_gl_attributes.h"
#include "glx_samples.h"
#include "sdl_window_common.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

Display display;

namespace {

constexpr int MULTISAMPLE_SAMPLES = 8;

struct SdlDisplay {
    SDL_Window* window;
    SDL_GLContext glContext;
};

SdlDisplay sdlDisplay;

[[noreturn]] void fail(const std::string& what)
{
    reportDisplayFailure(what + ": " + SDL_GetError());
    std::exit(1);
}

// Makes the window and a current context with the given sample count and
// depth bits; returns false, with nothing left over, when either cannot be
// made.
bool openWindow(int samples, int depthBits)
{
    requestSdlGlAttributes(samples, depthBits);

    // Created at the desktop's size and origin, so that the window covers
    // the screen even where no window manager handles the full-screen state.
    sdlDisplay.window = SDL_CreateWindow("", 0, 0, display.desktopWidth, display.desktopHeight,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (sdlDisplay.window == nullptr) {
        return false;
    }
    sdlDisplay.glContext = SDL_GL_CreateContext(sdlDisplay.window);
    if (sdlDisplay.glContext == nullptr) {
        SDL_DestroyWindow(sdlDisplay.window);
        sdlDisplay.window = nullptr;
        return false;
    }
    return true;
}

// False only when the display says that none of its configurations has that
// many samples, so that the attempt would fail; where it cannot be asked
// (EGL, a driver other than X11) the attempt decides.
bool samplesMayBeOffered(int samples)
{
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0
        || SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE))
        return true;
    int largest = largestGlxSampleCount();
    return largest < 0 || largest >= samples;
}

// True when the event ends the program.
bool handleEvent(const SDL_Event& event)
{
    if (closesWindow(event))
        return true;
    switch (event.type) {
    case SDL_KEYDOWN:
        // Key repeats arrive as key-downs too, so a held V keeps toggling.
        if (event.key.keysym.sym == SDLK_v) {
            toggleSwapInterval();
        }
        return event.key.keysym.sym == SDLK_ESCAPE;
    case SDL_MOUSEBUTTONDOWN:
        return event.button.button == SDL_BUTTON_RIGHT;
    default:
        return false;
    }
}

[[noreturn]] void runEventLoop(FrameCallback frame)
{
    bool quit = false;
    while (!quit) {
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            quit = handleEvent(event);
        } else if (frame != nullptr) {
            frame();
        }
        quit = quit || windowLost();
    }
    // Nothing is released: the process end takes the window and context.
    std::exit(0);
}

} // namespace

void runDisplay(InitCallback init, FrameCallback frame)
{
    // Ctrl+C and kill end the process as usual instead of arriving as a
    // quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The show stays up when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fail("cannot open the display");
    }
    // The show must not run unseen.
    refuseInvisibleDisplay();

    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        fail("cannot read the desktop's display mode");
    }
    display.desktopWidth = mode.w;
    display.desktopHeight = mode.h;
    display.desktopBitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));

    // 8 samples where the display has them, else none (llvmpipe offers at
    // most 4); asked first, since a failed attempt costs a window and the
    // loading of the GL library.
    bool multisampled = samplesMayBeOffered(MULTISAMPLE_SAMPLES) && openWindow(MULTISAMPLE_SAMPLES, SHOW_DEPTH_BITS);
    if (!multisampled && !openWindow(0, SHOW_DEPTH_BITS) && !openWindow(0, FALLBACK_DEPTH_BITS)) {
        // SDL's reason names the last attempt only; what the driver offers
        // at all tells a driver too old from a framebuffer it lacks.
        std::string reason = SDL_GetError();
        std::string offered = sdlGlVersionOffered();
        reportDisplayFailure("cannot create a window with an OpenGL context (asked for " +
                             sdlGlRequestText(FALLBACK_DEPTH_BITS) + "; the driver offers OpenGL " + offered +
                             "): " + reason);
        std::exit(1);
    }

    watchWindow(sdlDisplay.window);
    setGlDefaults();
    SDL_ShowCursor(SDL_DISABLE);
    display.generateMipmap = reinterpret_cast<GenerateMipmapProc>(SDL_GL_GetProcAddress("glGenerateMipmap"));

    // The window's first picture is black, as a window with a black
    // background brush shows while the init callback loads.
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(sdlDisplay.window);

    if (init != nullptr) {
        init();
    }
    runEventLoop(frame);
}

void presentFrame()
{
    SDL_GL_SwapWindow(sdlDisplay.window);
}

void toggleSwapInterval()
{
    // SDL reports -1 for adaptive sync; anything but 0 counts as on. Where
    // the driver cannot set an interval the call fails and nothing changes.
    SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval() == 0 ? 1 : 0);
}

bool swapControlOffered()
{
    // What V would do, undone at once. Some drivers can set an interval of 1
    // but not 0 again, so the toggle is tried both ways.
    int now = SDL_GL_GetSwapInterval();
    if (SDL_GL_SetSwapInterval(now == 0 ? 1 : 0) != 0)
        return false;
    return SDL_GL_SetSwapInterval(now) == 0;
}
