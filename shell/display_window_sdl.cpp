// SDL2 backend of the tools' ordinary window (display_window.h): a resizable
// window with a compatibility-profile OpenGL context, no multisampling, and
// the same event loop as the show's: the frame callback runs whenever no
// event is waiting.
#include "display.h"
#include "display_common.h"
#include "sdl_gl_attributes.h"
#include "sdl_window_common.h"
#include "display_window.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

Display display;
WindowSetup windowSetup;

namespace {

constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 720;

struct SdlWindow {
    SDL_Window* window;
    SDL_GLContext glContext;
    int deliveredWidth; // the size onResize was last called with
    int deliveredHeight;
};

SdlWindow sdlWindow;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "display: %s: %s\n", what, SDL_GetError());
    std::exit(1);
}

WindowKey windowKey(SDL_Keycode code)
{
    switch (code) {
    case SDLK_SPACE: return KEY_SPACE;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_UP: return KEY_UP;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_PAGEUP: return KEY_PAGE_UP;
    case SDLK_PAGEDOWN: return KEY_PAGE_DOWN;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_h: return KEY_H;
    case SDLK_l: return KEY_L;
    default:
        if (code >= SDLK_1 && code <= SDLK_8)
            return WindowKey(KEY_1 + (code - SDLK_1));
        return KEY_OTHER;
    }
}

// Reads the drawable size into `display` and hands it to the tool when it
// changed since the last call.
void deliverSize()
{
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(sdlWindow.window, &width, &height);
    if (width < 1 || height < 1)
        return; // minimised: nothing to draw into
    display.desktopWidth = width;
    display.desktopHeight = height;
    if (width == sdlWindow.deliveredWidth && height == sdlWindow.deliveredHeight)
        return;
    sdlWindow.deliveredWidth = width;
    sdlWindow.deliveredHeight = height;
    if (windowSetup.onResize != nullptr)
        windowSetup.onResize(width, height);
}

// True when the event ends the program.
bool handleEvent(const SDL_Event& event)
{
    if (closesWindow(event))
        return true;
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE)
            return true;
        if (event.key.keysym.sym == SDLK_v) {
            toggleSwapInterval();
        } else if (windowSetup.onKey != nullptr) {
            KeyPress press = {windowKey(event.key.keysym.sym), (event.key.keysym.mod & KMOD_SHIFT) != 0,
                              event.key.repeat != 0};
            windowSetup.onKey(press);
        }
        return false;
    default:
        return false;
    }
}

} // namespace

void runDisplay(InitCallback init, FrameCallback frame)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        fail("cannot open the display");
    // A window nobody can see would play the music unseen.
    refuseInvisibleDisplay();

    SDL_DisplayMode mode;
    display.desktopBitsPerPixel = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? int(SDL_BITSPERPIXEL(mode.format)) : 24;

    requestSdlGlAttributes(0);
    int width = windowSetup.width > 0 ? windowSetup.width : DEFAULT_WIDTH;
    int height = windowSetup.height > 0 ? windowSetup.height : DEFAULT_HEIGHT;
    sdlWindow.window = SDL_CreateWindow(windowSetup.title ? windowSetup.title : "", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (sdlWindow.window == nullptr)
        fail("cannot create a window");
    sdlWindow.glContext = SDL_GL_CreateContext(sdlWindow.window);
    if (sdlWindow.glContext == nullptr)
        fail("cannot create an OpenGL context on the window");
    watchWindow(sdlWindow.window);

    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(sdlWindow.window, &drawableWidth, &drawableHeight);
    display.desktopWidth = drawableWidth > 0 ? drawableWidth : width;
    display.desktopHeight = drawableHeight > 0 ? drawableHeight : height;
    setGlDefaults();
    display.generateMipmap = reinterpret_cast<GenerateMipmapProc>(SDL_GL_GetProcAddress("glGenerateMipmap"));
    // Paced by the display where the driver can; V turns it off.
    SDL_GL_SetSwapInterval(1);

    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(sdlWindow.window);

    deliverSize();
    if (init != nullptr)
        init();

    bool quit = false;
    while (!quit) {
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            quit = handleEvent(event);
        } else {
            deliverSize();
            if (frame != nullptr)
                frame();
        }
        quit = quit || windowLost();
    }
    std::exit(0);
}

void presentFrame()
{
    SDL_GL_SwapWindow(sdlWindow.window);
}

void toggleSwapInterval()
{
    SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval() == 0 ? 1 : 0);
}
