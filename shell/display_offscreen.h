// The off-screen backend of the display shell (display_offscreen.cpp), for
// tools that render the show to files: no window, no X server, nothing on
// any screen. runDisplay makes an OpenGL context over EGL (SDL2's offscreen
// video driver) with a picture of the size set here, and reports that size
// as the desktop's, so that setViewport(0, 0) and the bitmap font work as
// they would on a desktop of that size. Frames are read back with
// glReadPixels from the back buffer; presentFrame swaps as usual.
#pragma once

// The picture's size in pixels; call before runDisplay. Without a call the
// picture is 1920 × 1080.
void setOffscreenSize(int width, int height);
