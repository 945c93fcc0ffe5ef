// The ordinary window that tools (the preview) draw the show in: movable,
// resizable, with a title, instead of the show's full-screen one. It is one
// more backend behind display.h (display_window_sdl.cpp,
// display_window_win32.cpp), chosen by the program that links `shell_window`
// instead of `shell`; the show's own backends know nothing of it.
//
// What differs from the show's window:
// - `display.desktopWidth` and `desktopHeight` hold the window's drawable
//   size, not the desktop's, and follow every resize: setViewport(0, 0) then
//   fills the window, and a font built at start is sized for the window.
// - Key presses other than Escape and V reach `windowSetup.onKey`, and size
//   changes reach `windowSetup.onResize` (once before the init callback with
//   the first size, then before the first frame after each change), both on
//   the main thread with the context current.
// - Escape, Alt+F4, the window manager's close and the window destroyed from
//   outside end the process with exit code 0; V toggles the swap interval; a
//   right click does nothing. Where SDL finds no display it would show
//   nothing on: one line, exit code 1.
#pragma once

// The keys tools react to; every other key arrives as KEY_OTHER.
enum WindowKey {
    KEY_OTHER,
    KEY_SPACE,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_UP,
    KEY_DOWN,
    KEY_PAGE_UP,
    KEY_PAGE_DOWN,
    KEY_HOME,
    KEY_1, // KEY_1 + n - 1 is the digit n, for n = 1 .. 8
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_H,
    KEY_L,
};

struct KeyPress {
    WindowKey key;
    bool shift;  // a Shift key was held
    bool repeat; // sent again because the key is held down
};

using KeyCallback = void (*)(KeyPress press);
// Drawable size in pixels, both at least 1.
using ResizeCallback = void (*)(int width, int height);

struct WindowSetup {
    int width; // drawable size at the start, in pixels; 0: 1280 × 720
    int height;
    const char* title; // null: no title
    KeyCallback onKey;       // may be null
    ResizeCallback onResize; // may be null
};

// Written by the tool before runDisplay; read by the window backend.
extern WindowSetup windowSetup;
