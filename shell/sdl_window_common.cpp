#include "sdl_window_common.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One window per process; written on the main thread before the loop.
struct WindowWatch {
    ::Window window; // the X window, 0 when the driver is not X11
    bool lost;       // destroyed from outside
    XErrorHandler previous;
};

WindowWatch watch;

// Drawing into a window that another client destroyed fails with BadDrawable
// or BadWindow naming it; Xlib's own handler would print a page and exit with
// code 1. SDL's question where the window lies (TranslateCoordinates, from
// its handling of the window's events) fails with BadWindow too when the
// window went just before, and that error was seen naming no window of ours
// (a value like 0xd9fab300): it counts as the window lost as well, since SDL
// asks it of its own window only. Other errors are left to the handler that
// was there before.
constexpr unsigned char X_TRANSLATE_COORDS = 40;

int onXError(::Display* display, XErrorEvent* error)
{
    bool ours = error->resourceid == watch.window
        || (error->request_code == X_TRANSLATE_COORDS && error->error_code == BadWindow);
    if (ours && (error->error_code == BadDrawable || error->error_code == BadWindow)) {
        watch.lost = true;
        return 0;
    }
    return watch.previous ? watch.previous(display, error) : 0;
}

} // namespace

void refuseInvisibleDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr)
        return;
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        std::fprintf(stderr, "display: cannot open the display (SDL found only its \"%s\" driver)\n", driver);
        std::exit(1);
    }
}

void watchWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    watch.window = info.info.x11.window;
    watch.previous = XSetErrorHandler(onXError);
    // SDL passes the X events of its windows on as SDL_SYSWMEVENT only when
    // asked; DestroyNotify is among them (SDL selects StructureNotifyMask).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool closesWindow(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_KEYDOWN:
        return event.key.keysym.sym == SDLK_F4 && (event.key.keysym.mod & KMOD_ALT) != 0;
    case SDL_SYSWMEVENT: {
        const SDL_SysWMmsg* message = event.syswm.msg;
        if (message == nullptr || message->subsystem != SDL_SYSWM_X11)
            return false;
        const XEvent& x = message->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == watch.window && watch.window != 0) {
            watch.lost = true;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool windowLost()
{
    return watch.lost;
}
