// What the SDL2 window backends (the show's full-screen window in
// display_sdl.cpp, the tools' ordinary one in display_window_sdl.cpp) share:
// refusing a display that shows nothing, and every way the person can close
// the window.
#pragma once

#include <SDL.h>

// After SDL_Init: where no display could be reached SDL falls back to
// drivers that show nothing (offscreen, dummy). Unless such a driver was
// asked for by name (SDL_VIDEODRIVER), says so in one line on stderr and
// ends the process with exit code 1.
void refuseInvisibleDisplay();

// For the window just made: from now on its destruction by another X client
// (xdotool windowclose, a window manager's kill) is noticed, whether by the
// event that says so or by the error of drawing into it, instead of the
// process running on without a window or being ended by Xlib with code 1.
// Does nothing on drivers other than X11.
void watchWindow(SDL_Window* window);

// Whether `event` closes the program however the person asked: the window
// manager's close (SDL_QUIT, from WM_DELETE_WINDOW), Alt+F4 (which the
// window manager would turn into that close; where there is none, the key
// arrives here) or the window destroyed from outside.
bool closesWindow(const SDL_Event& event);

// Whether the window was found destroyed from outside since watchWindow.
bool windowLost();
