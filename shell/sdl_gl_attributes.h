// The OpenGL context and framebuffer every SDL2 backend asks for (the show's
// window, the tools' window, the off-screen picture): OpenGL 1.3, all the
// fixed-function show needs, with no profile named, 8 bits a colour channel,
// a depth buffer, double-buffered. Linux backends only; call after SDL_Init
// and before creating the window.
//
// Naming no profile and a version below 3.0 makes SDL create the context the
// old way on GLX and on EGL (no GLX_ARB_create_context or EGL_KHR_create_context
// attributes): the driver then gives its newest compatible version, whatever
// that is, instead of refusing a request for a version it does not offer
// (SDL's own default asks for a 2.1 compatibility context, which a 1.3 driver
// refuses with GLXBadFBConfig or EGL_BAD_MATCH).
#pragma once

#include <string>

// The version the show's drawing needs, and the one every backend asks for.
constexpr int SHOW_GL_MAJOR = 1;
constexpr int SHOW_GL_MINOR = 3;

// Depth bits asked first, and where the driver has no such framebuffer, the
// fallback (what old drivers always offer).
constexpr int SHOW_DEPTH_BITS = 24;
constexpr int FALLBACK_DEPTH_BITS = 16;

// `samples` 0 asks for no multisampling.
void requestSdlGlAttributes(int samples, int depthBits = SHOW_DEPTH_BITS);

// What was asked, in words, for a line that says why no context was made:
// "OpenGL 1.3 or later, 24-bit depth, double-buffered".
std::string sdlGlRequestText(int depthBits);

// The version a bare context (no depth buffer, no multisampling, single
// buffer) gets on a hidden 1 × 1 window: what the driver offers at all, as
// GL_VERSION says it; "none" when even that cannot be made, with SDL's
// reason. For the line that says why the show's context was refused; costs
// a window and a context.
std::string sdlGlVersionOffered();
