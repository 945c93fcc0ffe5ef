// What preflight says about the part of the screen the show draws in, in the
// words of someone looking at the screen. Pure: the caller reads the
// viewport back from the driver after setViewport and passes it here.
#pragma once

#include <string>

// The viewport (x, y from the bottom left, width, height, in pixels, as
// glGetIntegerv(GL_VIEWPORT) gives it) on a desktop of the given size, as one
// line without its end: "1280 x 720 at (0, 152), a 16:9 band across the
// whole width, with black bars of 152 px above and below". A band taller than
// the screen (a desktop wider than 16:9) is told as a picture that fills the
// width and is cut at top and bottom.
std::string describePicture(int desktopWidth, int desktopHeight, const int viewport[4]);
