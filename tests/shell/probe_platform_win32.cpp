#include "probe_platform.h"

#include "display_win32.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdio>

int readSwapInterval()
{
    auto getSwapInterval = reinterpret_cast<PFNWGLGETSWAPINTERVALEXTPROC>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglGetSwapIntervalEXT")));
    return getSwapInterval != nullptr ? getSwapInterval() : -2;
}

void printBackendSetup()
{
    char className[64] = {};
    GetClassNameA(win32Display.window, className, sizeof className);
    const Win32DisplaySetup& setup = win32DisplaySetup;
    std::printf("backend win32\n");
    std::printf("class %s\n", className);
    std::printf("probe-context %d\n", setup.probeContextMade);
    std::printf("extensions-string %d\n", setup.extensionsStringOffered);
    std::printf("multisample-named %d\n", setup.multisampleNamed);
    std::printf("choose-offered %d\n", setup.choosePixelFormatOffered);
    std::printf("choose-succeeded %d\n", setup.choosePixelFormatSucceeded);
    std::printf("formats-found %u\n", setup.formatsFound);
    std::printf("multisample-path %d\n", setup.multisamplePath);
    std::printf("mode %lu %lu %lu\n", win32Display.displayMode.dmPelsWidth, win32Display.displayMode.dmPelsHeight,
                win32Display.displayMode.dmBitsPerPel);
    std::printf("context-current %d\n", wglGetCurrentContext() == win32Display.glContext &&
                                            wglGetCurrentDC() == win32Display.deviceContext);
}
