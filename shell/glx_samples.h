// Asking the X display which sample counts its GLX framebuffer
// configurations offer, before any window or context is made: a request for
// more samples than any configuration has fails only after SDL has loaded
// the GL library and set up its window, which costs a good part of a
// second on Mesa's software renderer.
//
// Linux (SDL2 backend) only. Opens a connection of its own to the display
// that DISPLAY names (the one SDL's X11 driver opens) and closes it again;
// nothing is loaded on the client side, the server answers from its list.
#pragma once

// The largest GLX_SAMPLES among the default screen's framebuffer
// configurations (0 when none is multisampled); -1 when the display cannot
// be asked (no X display, no GLX). Every configuration a client can use is
// one of these, so a count above the result cannot be had.
int largestGlxSampleCount();
