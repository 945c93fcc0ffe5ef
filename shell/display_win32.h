// Windows side of the display shell: the handles other Windows backends need
// (the bitmap font builds its lists on the window's device context), a
// record of how the window set-up went, and what both Win32 window backends
// (display_win32.cpp, display_window_win32.cpp) share. Windows-only;
// portable code reads `display` (display.h) instead.
//
// Both records are written by runDisplay before the init callback runs and
// are read-only afterwards.
#pragma once

#include <windows.h>

struct Win32Display {
    HWND window;          // the final full-screen window
    HDC deviceContext;    // its own device context (class style CS_OWNDC)
    HGLRC glContext;      // current on the main thread for the whole run
    DEVMODEA displayMode; // the desktop's mode, read once at start
};

extern Win32Display win32Display;

// The steps the multisample path went through before the final window was
// made, so that a run can tell why it took the path it took.
struct Win32DisplaySetup {
    bool probeContextMade;          // the 1 × 1 probe window got a current context
    bool extensionsStringOffered;   // wglGetExtensionsStringARB exists
    bool multisampleNamed;          // its string names WGL_ARB_multisample
    bool choosePixelFormatOffered;  // wglChoosePixelFormatARB exists
    bool choosePixelFormatSucceeded;// it returned TRUE
    unsigned formatsFound;          // how many formats it returned (at most 1)
    bool multisamplePath;           // the final window is of class "GL\o/"
};

extern Win32DisplaySetup win32DisplaySetup;

// An OpenGL or WGL entry point of the current context by name, or null.
// wglGetProcAddress returns a generic pointer; going through void (*)()
// states that the cast to the real signature is intended.
template <typename Function>
Function lookUp(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

// Whether `window`'s picture was taken away from outside, with no message
// to say so. Under Wine each window is shown by an X window that Wine names
// in a property of ours; another X client can destroy that X window (xdotool
// windowclose, a window manager's kill), and Wine then drops the property
// and keeps our window, drawn nowhere. True once the property, seen before,
// is gone. On Windows the property never exists: always false. Called by the
// message loops when the queue is empty (one call to the window's owner
// process each time).
bool windowPictureLost(HWND window);

// Whether Ctrl+C reached the process: under Wine, SIGINT (Ctrl+C in the
// terminal that started it, kill -INT). A program of the windows subsystem
// has no console, so no console handler ever hears it; the loops end as on
// Escape. True once the thread Wine started for it has ended (waits up to
// half a second for that). On Windows such a program gets no Ctrl+C at all:
// always false.
bool ctrlCPressed();

// Called by both runDisplay first, so that ctrlCPressed hears every Ctrl+C:
// a console's Ctrl+C and Ctrl+Break are taken from the system's handler
// (which would end the process from another thread), and under Wine SIGINT
// goes to a thread that only sleeps, never to the main thread
// (display_win32_common.cpp says why).
void listenForCtrlC();

// toggleSwapInterval (display.h), windowPictureLost and ctrlCPressed are defined once for
// both backends, in display_win32_common.cpp.
