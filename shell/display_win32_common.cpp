// What both Win32 window backends (the show's full-screen window and the
// tools' ordinary one) do the same way.
#include "display.h"
#include "display_win32.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/wglext.h>

void toggleSwapInterval()
{
    // Looked up at each call: the key is pressed rarely.
    auto getSwapInterval = lookUp<PFNWGLGETSWAPINTERVALEXTPROC>("wglGetSwapIntervalEXT");
    auto setSwapInterval = lookUp<PFNWGLSWAPINTERVALEXTPROC>("wglSwapIntervalEXT");
    if (getSwapInterval == nullptr || setSwapInterval == nullptr)
        return;
    setSwapInterval(getSwapInterval() == 0 ? 1 : 0);
}
