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
// - Key presses other than Escape and V (Ctrl+V is passed on) reach
//   `windowSetup.onKey`, key releases `onKeyUp`, the mouse `onMouse`, and
//   size changes `windowSetup.onResize` (once before the init callback with
//   the first size, then before the first frame after each change), all on
//   the main thread with the context current.
// - Escape asks `onEscape` first: when it returns true the tool used the
//   press (it closed a prompt or a mode). Otherwise Escape, Alt+F4, the
//   window manager's close and the window destroyed from outside end the
//   process with exit code 0; V (without Ctrl) toggles the swap interval; a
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
    KEY_1, // KEY_1 + n - 1 is the digit n, for n = 1 .. 9 (KEY_9 follows KEY_8)
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    KEY_0,
    KEY_A, // KEY_A + n is the letter n of the alphabet (0-based)
    KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
    KEY_TAB,
    KEY_ENTER,
    KEY_BACKSPACE,
    KEY_DELETE,
    KEY_END,
    KEY_MINUS,
    KEY_EQUALS, // the key with '=' and '+'
    KEY_LEFT_BRACKET,
    KEY_RIGHT_BRACKET,
    KEY_COMMA,
    KEY_PERIOD,
    KEY_SEMICOLON, // the key with ';' and ':'
    KEY_SLASH,
    KEY_INSERT,
};

struct KeyPress {
    WindowKey key;
    bool shift;  // a Shift key was held
    bool repeat; // sent again because the key is held down
    bool ctrl = false; // a Control key was held
};

enum MouseAction {
    MOUSE_MOVE,
    MOUSE_PRESS,
    MOUSE_RELEASE,
    MOUSE_WHEEL,
};

struct MouseEvent {
    MouseAction action;
    int button;     // 1 left, 2 middle, 3 right (press and release)
    int x, y;       // pixels from the drawable's bottom-left corner (OpenGL window coordinates)
    int dx, dy;     // motion since the last move, pixels, dy upwards
    int wheel;      // notches, positive away from the user
    bool leftHeld;  // the left button is down (during moves)
};

using KeyCallback = void (*)(KeyPress press);
using MouseCallback = void (*)(const MouseEvent& event);
using EscapeCallback = bool (*)();
// Drawable size in pixels, both at least 1.
using ResizeCallback = void (*)(int width, int height);

struct WindowSetup {
    int width; // drawable size at the start, in pixels; 0: 1280 × 720
    int height;
    const char* title; // null: no title
    KeyCallback onKey;       // may be null
    ResizeCallback onResize; // may be null
    KeyCallback onKeyUp;     // may be null; `repeat` is false
    MouseCallback onMouse;   // may be null
    EscapeCallback onEscape; // may be null: Escape quits
};

// Written by the tool before runDisplay; read by the window backend.
extern WindowSetup windowSetup;
