#include "test_context.h"

#include "display_win32.h"

#include <windows.h>

#include <cstdio>

bool openPlatformContext(int width, int height)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "asset test";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("asset test", "asset test", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    HDC dc = window ? GetDC(window) : nullptr;
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    int index = dc ? ChoosePixelFormat(dc, &format) : 0;
    HGLRC context = nullptr;
    if (index && SetPixelFormat(dc, index, &format))
        context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) {
        fprintf(stderr, "test context: no WGL context (error %lu)\n", GetLastError());
        return false;
    }
    win32Display.window = window;
    win32Display.deviceContext = dc;
    win32Display.glContext = context;
    return true;
}

void (*testMipmapEntry())(unsigned int)
{
    // Through void*: PROC and the entry point differ in arguments only.
    return reinterpret_cast<void (*)(unsigned int)>(reinterpret_cast<void*>(wglGetProcAddress("glGenerateMipmap")));
}
