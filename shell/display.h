// Display shell: the full-screen window, the OpenGL context, the message loop
// that drives the show, and the 16:9 viewport with its projection.
//
// Portable code sees only what it reads of the display: the desktop mode and
// the optional mipmap entry point. Window and context handles stay inside the
// backend the program links: display_win32.cpp or display_sdl.cpp for the
// show's window, display_offscreen.cpp for tools that render to files (no
// window and no input there; its "desktop" is the picture's size).
//
// Everything here runs on the main thread; the callbacks run inside the loop
// with the context current.
#pragma once

using InitCallback = void (*)();
using FrameCallback = void (*)();

// glGenerateMipmap's signature; on x64 Windows there is one calling
// convention, so no APIENTRY is needed here.
using GenerateMipmapProc = void (*)(unsigned int target);

struct Display {
    GenerateMipmapProc generateMipmap; // null when the driver does not offer it
    // The desktop the show fills, in pixels: the screen's current mode, the
    // window's drawable in the preview, the picture's size off screen
    // (capture). The viewport, the band and the font's height follow it.
    int desktopWidth;
    int desktopHeight;
    int desktopBitsPerPixel;
};

// Written by the backend before the init callback runs; read-only afterwards.
extern Display display;

// Opens the window and context, calls `init` once, then calls `frame`
// whenever no window message is waiting. Either callback may be null.
// Escape, the right mouse button or closing the window (Alt+F4, the window
// manager's close) ends the process with exit code 0; V toggles the swap interval between 0 and 1. Does not return: the process
// ends in here. When no window or context can be made it prints one line on
// stderr and ends the process with a non-zero code. On Windows a program
// started from a console prints its diagnostics there.
[[noreturn]] void runDisplay(InitCallback init, FrameCallback frame);

// Why the backend gave up on the window or context, as the line it printed
// on stderr says it (without "display: "); empty while it has not. For a
// tool that explains the failure in its own words before the process ends
// (an atexit handler: runDisplay ends the process right after the line).
const char* displayFailure();

// Shows the frame just drawn (swaps the buffers).
void presentFrame();

// Sets the swap interval to 1 when it is 0, else to 0; does nothing where the
// driver cannot.
void toggleSwapInterval();

// Whether the driver lets toggleSwapInterval change the swap interval. Needs
// the context current; changes nothing.
bool swapControlOffered();

// Where the picture lies in a window of width × height pixels (see
// setViewport), in OpenGL window coordinates (y up), and the aspect its
// projection uses.
struct PictureBand {
    int x, y, width, height;
    float aspect;
};
PictureBand pictureBand(int width, int height);

// Viewport and projection for a desktop of width × height pixels (width 0:
// the desktop's own mode). A screen of aspect 1.77 to 1.78 gets the whole
// window; any other gets a full-width band of height width × 1000 / 1777,
// centred. Perspective of 45 degrees, near 0.1, far 100. Leaves the matrix
// mode at GL_MODELVIEW with an identity matrix.
void setViewport(int width, int height);
