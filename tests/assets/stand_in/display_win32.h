// Stand-in until the shell's Windows backend lands: the record it declares
// in shell/display_win32.h, which the GDI font reads. Tests define it.
#pragma once

#include <windows.h>

struct Win32Display {
    HWND window;
    HDC deviceContext;
    HGLRC glContext;
    DEVMODEA displayMode;
};

extern Win32Display win32Display;
