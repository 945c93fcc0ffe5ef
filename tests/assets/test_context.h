// A small OpenGL context for the loader tests: a hidden SDL2 window on Linux
// (under the virtual display), a hidden WGL window on Windows (under Wine).
// Also fills the parts of the shell's records that the loaders read: the
// mipmap entry point, the desktop size and, on Windows, the device context.
#pragma once

// Every test program uses one window of this size.
constexpr int TEST_WINDOW_WIDTH = 320;
constexpr int TEST_WINDOW_HEIGHT = 240;

// Opens the window (once per process) and makes its context current; false
// (with a message on stderr) when there is no display. Deletes the textures
// and display lists that earlier tests of the process made, so that each
// test starts from names that hold nothing.
bool openTestContext(int width, int height);

// Returns the driver's glGenerateMipmap, or null.
void (*testMipmapEntry())(unsigned int);

// The platform part (test_context_sdl.cpp, test_context_wgl.cpp): makes the
// window and its context current; called once.
bool openPlatformContext(int width, int height);
