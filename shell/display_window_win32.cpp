// Win32/WGL backend of the tools' ordinary window (display_window.h): an
// overlapped, resizable window with an ordinary double-buffered pixel format
// (no multisampling) and the same PeekMessage loop as the show's.
#include "display.h"
#include "display_common.h"
#include "display_win32.h"
#include "display_window.h"

#include <windows.h>
#include <windowsx.h>
#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdio>
#include <cstdlib>

Display display;
Win32Display win32Display;
WindowSetup windowSetup;

namespace {

const char* const WINDOW_CLASS = "ToolWindow";
constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 720;
constexpr WPARAM KEY_V_CODE = 0x56;
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

struct Win32Window {
    int width; // client size from the last WM_SIZE
    int height;
    int deliveredWidth; // the size onResize was last called with
    int deliveredHeight;
    bool mouseSeen; // a move arrived: mouseX, mouseY hold where
    int mouseX, mouseY;
};

Win32Window win32Window;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "display: %s (Windows error %lu)\n", what, GetLastError());
    std::exit(1);
}

WindowKey windowKey(WPARAM code)
{
    switch (code) {
    case VK_SPACE: return KEY_SPACE;
    case VK_LEFT: return KEY_LEFT;
    case VK_RIGHT: return KEY_RIGHT;
    case VK_UP: return KEY_UP;
    case VK_DOWN: return KEY_DOWN;
    case VK_PRIOR: return KEY_PAGE_UP;
    case VK_NEXT: return KEY_PAGE_DOWN;
    case VK_HOME: return KEY_HOME;
    case VK_END: return KEY_END;
    case '0': return KEY_0;
    case VK_TAB: return KEY_TAB;
    case VK_RETURN: return KEY_ENTER;
    case VK_BACK: return KEY_BACKSPACE;
    case VK_DELETE: return KEY_DELETE;
    case VK_INSERT: return KEY_INSERT;
    case VK_OEM_MINUS:
    case VK_SUBTRACT: return KEY_MINUS;
    case VK_OEM_PLUS:
    case VK_ADD: return KEY_EQUALS;
    case VK_OEM_4: return KEY_LEFT_BRACKET;
    case VK_OEM_6: return KEY_RIGHT_BRACKET;
    case VK_OEM_COMMA: return KEY_COMMA;
    case VK_OEM_PERIOD: return KEY_PERIOD;
    case VK_OEM_1: return KEY_SEMICOLON;
    case VK_OEM_2: return KEY_SLASH;
    default:
        if (code >= '1' && code <= '9')
            return WindowKey(KEY_1 + int(code - '1'));
        if (code >= 'A' && code <= 'Z')
            return WindowKey(KEY_A + int(code - 'A'));
        return KEY_OTHER;
    }
}

KeyPress keyPress(WPARAM wParam, LPARAM lParam)
{
    // Bit 30 of lParam: the key was already down (a repeat).
    return {windowKey(wParam), GetKeyState(VK_SHIFT) < 0, (lParam & (1L << 30)) != 0, GetKeyState(VK_CONTROL) < 0};
}

// Windows counts y down from the client area's top; the tools count up from
// the bottom. Moves carry the motion since the last one.
void deliverMouse(MouseAction action, int button, LPARAM lParam, WPARAM wParam)
{
    if (windowSetup.onMouse == nullptr)
        return;
    MouseEvent mouse = {};
    mouse.action = action;
    mouse.button = button;
    int x = GET_X_LPARAM(lParam);
    int y = GET_Y_LPARAM(lParam);
    if (action == MOUSE_WHEEL) {
        POINT point = {x, y}; // wheel positions are on the screen
        ScreenToClient(win32Display.window, &point);
        x = point.x;
        y = point.y;
        mouse.wheel = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    }
    mouse.x = x;
    mouse.y = win32Window.height - 1 - y;
    if (action == MOUSE_MOVE) {
        mouse.dx = win32Window.mouseSeen ? x - win32Window.mouseX : 0;
        mouse.dy = win32Window.mouseSeen ? win32Window.mouseY - y : 0;
        mouse.leftHeld = (wParam & MK_LBUTTON) != 0;
        win32Window.mouseX = x;
        win32Window.mouseY = y;
        win32Window.mouseSeen = true;
    }
    windowSetup.onMouse(mouse);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            if (windowSetup.onEscape == nullptr || !windowSetup.onEscape())
                PostQuitMessage(0);
        } else if (wParam == KEY_V_CODE && GetKeyState(VK_CONTROL) >= 0) {
            toggleSwapInterval();
        } else if (windowSetup.onKey != nullptr) {
            windowSetup.onKey(keyPress(wParam, lParam));
        }
        return 0;
    case WM_KEYUP:
        if (windowSetup.onKeyUp != nullptr)
            windowSetup.onKeyUp(keyPress(wParam, 0));
        return 0;
    case WM_MOUSEMOVE: deliverMouse(MOUSE_MOVE, 0, lParam, wParam); return 0;
    case WM_LBUTTONDOWN: SetCapture(window); deliverMouse(MOUSE_PRESS, 1, lParam, wParam); return 0;
    case WM_LBUTTONUP: ReleaseCapture(); deliverMouse(MOUSE_RELEASE, 1, lParam, wParam); return 0;
    case WM_MBUTTONDOWN: deliverMouse(MOUSE_PRESS, 2, lParam, wParam); return 0;
    case WM_MBUTTONUP: deliverMouse(MOUSE_RELEASE, 2, lParam, wParam); return 0;
    case WM_RBUTTONDOWN: deliverMouse(MOUSE_PRESS, 3, lParam, wParam); return 0;
    case WM_RBUTTONUP: deliverMouse(MOUSE_RELEASE, 3, lParam, wParam); return 0;
    case WM_MOUSEWHEEL: deliverMouse(MOUSE_WHEEL, 0, lParam, wParam); return 0;
    case WM_SIZE:
        // Arrives while the window is being made too, before the context
        // exists: the tool hears of it from the loop.
        win32Window.width = LOWORD(lParam);
        win32Window.height = HIWORD(lParam);
        return 0;
    case WM_CLOSE:
        // Alt+F4 or the window manager's close: ends the preview as Escape
        // does, without destroying the window first (which under Wine took
        // seconds).
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void deliverSize()
{
    int width = win32Window.width, height = win32Window.height;
    if (width < 1 || height < 1)
        return; // minimised: nothing to draw into
    display.desktopWidth = width;
    display.desktopHeight = height;
    if (width == win32Window.deliveredWidth && height == win32Window.deliveredHeight)
        return;
    win32Window.deliveredWidth = width;
    win32Window.deliveredHeight = height;
    if (windowSetup.onResize != nullptr)
        windowSetup.onResize(width, height);
}

void openWindow()
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = WINDOW_CLASS;
    RegisterClassA(&windowClass);

    DEVMODEA& mode = win32Display.displayMode;
    mode.dmSize = sizeof(DEVMODEA);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    display.desktopBitsPerPixel = int(mode.dmBitsPerPel);

    int width = windowSetup.width > 0 ? windowSetup.width : DEFAULT_WIDTH;
    int height = windowSetup.height > 0 ? windowSetup.height : DEFAULT_HEIGHT;
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, WINDOW_STYLE, FALSE);
    win32Display.window = CreateWindowExA(0, WINDOW_CLASS, windowSetup.title ? windowSetup.title : "", WINDOW_STYLE,
                                          CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                          frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                          nullptr);
    if (win32Display.window == nullptr)
        fail("cannot create the window");
    win32Window.width = width;
    win32Window.height = height;

    win32Display.deviceContext = GetDC(win32Display.window);
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cAlphaBits = 8;
    descriptor.cDepthBits = 24;
    int format = ChoosePixelFormat(win32Display.deviceContext, &descriptor);
    if (!SetPixelFormat(win32Display.deviceContext, format, &descriptor))
        fail("no pixel format for the window");
    win32Display.glContext = wglCreateContext(win32Display.deviceContext);
    if (win32Display.glContext == nullptr || !wglMakeCurrent(win32Display.deviceContext, win32Display.glContext))
        fail("cannot create an OpenGL context on the window");

    ShowWindow(win32Display.window, SW_SHOW);
    RECT client;
    if (GetClientRect(win32Display.window, &client)) {
        win32Window.width = client.right - client.left;
        win32Window.height = client.bottom - client.top;
    }
    display.desktopWidth = win32Window.width > 0 ? win32Window.width : width;
    display.desktopHeight = win32Window.height > 0 ? win32Window.height : height;
}

} // namespace

void runDisplay(InitCallback init, FrameCallback frame)
{
    listenForCtrlC();
    openWindow();
    setGlDefaults();
    display.generateMipmap = lookUp<GenerateMipmapProc>("glGenerateMipmap");

    deliverSize();
    if (init != nullptr)
        init();

    MSG message = {};
    while (message.message != WM_QUIT) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (windowPictureLost(win32Display.window)) {
            break; // the window was taken from outside, as if closed
        } else if (ctrlCPressed()) {
            break; // as if closed
        } else {
            deliverSize();
            if (frame != nullptr)
                frame();
        }
    }
    std::exit(0);
}

void presentFrame()
{
    SwapBuffers(win32Display.deviceContext);
}
