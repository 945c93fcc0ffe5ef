// The OpenGL framebuffer every SDL2 backend asks for (the show's window, the
// tools' window, the off-screen picture): a compatibility-profile context,
// 8 bits a colour channel, a 24-bit depth buffer, double-buffered. Linux
// backends only; call after SDL_Init and before creating the window.
#pragma once

// `samples` 0 asks for no multisampling.
void requestSdlGlAttributes(int samples);
