// Win32/WGL backend of the display shell: a borderless window covering the
// desktop, an OpenGL context (multisampled where the driver offers it), and
// the PeekMessage loop that runs the frame callback whenever the queue is
// empty.
//
// Asking WGL for a multisampled format needs a context to exist first, and a
// window's pixel format can be set only once: so the multisample path makes
// a 1 × 1 probe window with a plain format, asks wglChoosePixelFormatARB
// through its context, throws the probe away and builds the final window
// with the format it was given. When any step finds no multisampling the
// plain path builds the window with an ordinary format instead.
#include "display.h"
#include "display_common.h"
#include "display_win32.h"
#include "windows_error.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdio>
#include <cstdlib>

Display display;
Win32Display win32Display;
Win32DisplaySetup win32DisplaySetup;

namespace {

static_assert(sizeof(DEVMODEA) == 156, "the display mode record is the 156-byte ANSI DEVMODE");
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "pixel-format descriptors are 40 bytes");

const char* const MULTISAMPLE_CLASS = "GL\\o/";
const char* const PLAIN_CLASS = "Thing";
constexpr WPARAM KEY_V = 0x56;

// Attribute pairs for wglChoosePixelFormatARB, ended by a 0, 0 pair.
const int MULTISAMPLE_ATTRIBUTES[] = {
    WGL_DRAW_TO_WINDOW_ARB, 1,
    WGL_SUPPORT_OPENGL_ARB, 1,
    WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
    WGL_COLOR_BITS_ARB, 24,
    WGL_ALPHA_BITS_ARB, 8,
    WGL_DEPTH_BITS_ARB, 24,
    WGL_STENCIL_BITS_ARB, 8,
    WGL_DOUBLE_BUFFER_ARB, 1,
    WGL_SAMPLE_BUFFERS_ARB, 1,
    WGL_SAMPLES_ARB, 8,
    0, 0,
};
const FLOAT MULTISAMPLE_FLOAT_ATTRIBUTES[] = {0, 0};

PIXELFORMATDESCRIPTOR makeDescriptor(BYTE colourBits, BYTE alphaBits, BYTE depthBits)
{
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = colourBits;
    descriptor.cAlphaBits = alphaBits;
    descriptor.cDepthBits = depthBits;
    return descriptor;
}

PIXELFORMATDESCRIPTOR plainDescriptor = makeDescriptor(32, 8, 32);
// Its colour bits are the desktop's, written once the mode is known.
PIXELFORMATDESCRIPTOR probeDescriptor = makeDescriptor(0, 0, 16);

[[noreturn]] void fail(const char* what)
{
    reportDisplayFailure(std::string(what) + " (" + windowsErrorText(GetLastError()) + ")");
    std::exit(1);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && wParam == KEY_V) {
        toggleSwapInterval();
    }
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        PostQuitMessage(0);
    }
    if (message == WM_RBUTTONDOWN) {
        PostQuitMessage(0);
    }
    // Alt+F4 or the window manager's close: the show ends as on Escape. The
    // system's own handling would destroy the window first, which under Wine
    // took seconds with the music playing on.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    // Destroyed all the same (by the system, say): the show ends rather than
    // playing on without a window. The probe window of the multisample path
    // is destroyed before this one exists.
    if (message == WM_DESTROY && window == win32Display.window && window != nullptr) {
        PostQuitMessage(0);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerWindowClass(const char* name)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
}

void readDesktopMode()
{
    DEVMODEA& mode = win32Display.displayMode;
    mode.dmSize = sizeof(DEVMODEA);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    display.desktopWidth = static_cast<int>(mode.dmPelsWidth);
    display.desktopHeight = static_cast<int>(mode.dmPelsHeight);
    display.desktopBitsPerPixel = static_cast<int>(mode.dmBitsPerPel);
}

HWND createWindow(const char* className, DWORD style, int width, int height)
{
    return CreateWindowExA(WS_EX_APPWINDOW, className, "", style, 0, 0, width, height, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

void makeContextCurrent()
{
    win32Display.glContext = wglCreateContext(win32Display.deviceContext);
    if (win32Display.glContext == nullptr) {
        fail("cannot create an OpenGL context on the window");
    }
    if (!wglMakeCurrent(win32Display.deviceContext, win32Display.glContext)) {
        fail("cannot make the OpenGL context current");
    }
}

void lookUpGenerateMipmap()
{
    display.generateMipmap = lookUp<GenerateMipmapProc>("glGenerateMipmap");
}

// Returns false, with the probe gone, when the plain path has to be taken.
bool openMultisampleWindow()
{
    registerWindowClass(MULTISAMPLE_CLASS);
    readDesktopMode();

    HWND probe = createWindow(MULTISAMPLE_CLASS, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 1, 1);
    probeDescriptor.cColorBits = static_cast<BYTE>(win32Display.displayMode.dmBitsPerPel & 0xFF);
    HDC probeDeviceContext = GetDC(probe);
    SetPixelFormat(probeDeviceContext, ChoosePixelFormat(probeDeviceContext, &probeDescriptor), &probeDescriptor);
    HGLRC probeContext = wglCreateContext(probeDeviceContext);
    win32DisplaySetup.probeContextMade = wglMakeCurrent(probeDeviceContext, probeContext) != FALSE;

    auto getExtensionsString = lookUp<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
    win32DisplaySetup.extensionsStringOffered = getExtensionsString != nullptr;
    if (getExtensionsString != nullptr) {
        win32DisplaySetup.multisampleNamed =
            findSubstring(getExtensionsString(wglGetCurrentDC()), "WGL_ARB_multisample") != nullptr;
        if (!win32DisplaySetup.multisampleNamed) {
            ReleaseDC(probe, probeDeviceContext);
            DestroyWindow(probe);
            return false;
        }
    }

    auto choosePixelFormat = lookUp<PFNWGLCHOOSEPIXELFORMATARBPROC>("wglChoosePixelFormatARB");
    win32DisplaySetup.choosePixelFormatOffered = choosePixelFormat != nullptr;
    if (choosePixelFormat == nullptr) {
        ReleaseDC(probe, probeDeviceContext);
        DestroyWindow(probe);
        return false;
    }
    // The call leaves both untouched when it finds nothing.
    int format = 0;
    UINT formatCount = 0;
    win32DisplaySetup.choosePixelFormatSucceeded =
        choosePixelFormat(probeDeviceContext, MULTISAMPLE_ATTRIBUTES, MULTISAMPLE_FLOAT_ATTRIBUTES, 1,
                          &format, &formatCount) != FALSE;
    win32DisplaySetup.formatsFound = formatCount;

    wglDeleteContext(probeContext);
    ReleaseDC(probe, probeDeviceContext);
    DestroyWindow(probe);

    // A failed call or no matching format (a driver without 8-sample
    // formats) leaves nothing to build on: the plain path takes over.
    if (!win32DisplaySetup.choosePixelFormatSucceeded || formatCount == 0) {
        return false;
    }

    win32Display.window = createWindow(MULTISAMPLE_CLASS, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                       display.desktopWidth, display.desktopHeight);
    if (win32Display.window == nullptr) {
        fail("cannot create the window");
    }
    SetWindowPos(win32Display.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    win32Display.deviceContext = GetDC(win32Display.window);
    if (!SetPixelFormat(win32Display.deviceContext, format, &probeDescriptor)) {
        fail("cannot set the multisampled pixel format on the window");
    }
    makeContextCurrent();
    win32DisplaySetup.multisamplePath = true;

    setGlDefaults();
    // The desktop's own mode, set again as a full-screen mode.
    ChangeDisplaySettingsA(&win32Display.displayMode, CDS_FULLSCREEN);
    ShowCursor(FALSE);
    lookUpGenerateMipmap();
    return true;
}

void openPlainWindow()
{
    registerWindowClass(PLAIN_CLASS);
    readDesktopMode();

    win32Display.window = createWindow(PLAIN_CLASS, WS_POPUP | WS_VISIBLE, display.desktopWidth, display.desktopHeight);
    if (win32Display.window == nullptr) {
        fail("cannot create the window");
    }
    ShowCursor(FALSE);
    win32Display.deviceContext = GetDC(win32Display.window);
    int format = ChoosePixelFormat(win32Display.deviceContext, &plainDescriptor);
    if (!SetPixelFormat(win32Display.deviceContext, format, &plainDescriptor)) {
        fail("no pixel format for the window");
    }
    makeContextCurrent();

    setGlDefaults();
    lookUpGenerateMipmap();
}

bool isValidHandle(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A program of the windows subsystem is given no console: started from one,
// its diagnostics would go nowhere. It attaches to the console of the process
// that started it, and only the streams that lead nowhere are pointed at it
// (output already redirected to a file or pipe stays there).
void attachParentConsole()
{
    bool outputMissing = !isValidHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    bool errorMissing = !isValidHandle(GetStdHandle(STD_ERROR_HANDLE));
    if (!outputMissing && !errorMissing) {
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (outputMissing) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (errorMissing) {
        std::freopen("CONOUT$", "w", stderr);
    }
}

[[noreturn]] void runMessageLoop(FrameCallback frame)
{
    MSG message = {};
    while (message.message != WM_QUIT) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (windowPictureLost(win32Display.window)) {
            // The window was taken from outside: nothing is left to show,
            // and the process ends at once, as the system ends one. Through
            // exit() Wine sometimes hung for over a minute here, its X
            // window gone and the sound device open (measured: 1 run in 2).
            std::fflush(nullptr);
            TerminateProcess(GetCurrentProcess(), 0);
        } else if (ctrlCPressed()) {
            break; // Ctrl+C ends the show as Escape does
        } else if (frame != nullptr) {
            frame();
        }
    }
    // Nothing is released: the system takes the context and restores the
    // display mode when the process ends.
    std::exit(0);
}

} // namespace

void runDisplay(InitCallback init, FrameCallback frame)
{
    listenForCtrlC();
    attachParentConsole();
    if (!openMultisampleWindow()) {
        openPlainWindow();
    }
    if (init != nullptr) {
        init();
    }
    runMessageLoop(frame);
}

void presentFrame()
{
    SwapBuffers(win32Display.deviceContext);
}

bool swapControlOffered()
{
    return lookUp<PFNWGLGETSWAPINTERVALEXTPROC>("wglGetSwapIntervalEXT") != nullptr &&
           lookUp<PFNWGLSWAPINTERVALEXTPROC>("wglSwapIntervalEXT") != nullptr;
}
