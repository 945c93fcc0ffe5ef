// The SDL backends' watch over their window (sdl_window_common.h) against a
// real X server: the window destroyed by another client, then the requests
// SDL makes on its way to noticing. Needs $DISPLAY (Xvfb here).
// GoogleTest first: Xlib's macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include "sdl_window_common.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace {

TEST(WindowWatch, ErrorsAfterTheWindowWasDestroyedFromOutsideEndNothing)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("window_watch_test", 0, 0, 64, 64, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    ::Display* ours = info.info.x11.display;
    ::Window x11Window = info.info.x11.window;
    watchWindow(window);
    XSync(ours, False);
    EXPECT_FALSE(windowLost());

    // What xdotool windowclose does, from a connection of its own.
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, x11Window);
    XSync(other, False);
    XCloseDisplay(other);

    // SDL's handling of a ConfigureNotify that was queued before the
    // window went: the parent asked for (BadWindow on the window itself),
    // then coordinates translated from a parent that was never set (BadWindow
    // on an id that is nobody's). Xlib's handler would end the process here.
    ::Window root = 0, parent = 0x7ffffff0, *children = nullptr;
    unsigned childCount = 0;
    EXPECT_EQ(XQueryTree(ours, x11Window, &root, &parent, &children, &childCount), 0);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(ours, parent, DefaultRootWindow(ours), 0, 0, &x, &y, &child);
    XSync(ours, False);
    EXPECT_TRUE(windowLost());

    // The event that says so still closes the program.
    bool closed = false;
    for (int i = 0; i < 200 && !closed; ++i) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            closed = closed || closesWindow(event);
        if (!closed)
            SDL_Delay(10);
    }
    EXPECT_TRUE(closed);
}

} // namespace
