#include "test_context.h"

#include "display.h"
#include "display_win32.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdio>

#ifdef ASSET_TESTS_DEFINE_DISPLAY
Display display;
Win32Display win32Display;
#endif

static void forgetEarlierTests()
{
    GLuint names[400];
    for (GLuint i = 0; i < 400; ++i)
        names[i] = i + 1;
    glDeleteTextures(400, names);
    glDeleteLists(1, 4000);
    display.generateMipmap = testMipmapEntry();
    display.desktopWidth = 1920;
}

bool openTestContext(int width, int height)
{
    if (win32Display.glContext) {
        forgetEarlierTests();
        return true;
    }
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
    display.generateMipmap = testMipmapEntry();
    display.desktopWidth = 1920;
    display.desktopHeight = 1080;
    return true;
}

void (*testMipmapEntry())(unsigned int)
{
    // Through void*: PROC and the entry point differ in arguments only.
    return reinterpret_cast<void (*)(unsigned int)>(reinterpret_cast<void*>(wglGetProcAddress("glGenerateMipmap")));
}
