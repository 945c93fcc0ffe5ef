// What both Win32 window backends (the show's full-screen window and the
// tools' ordinary one) do the same way.
#include "display.h"
#include "display_win32.h"

#include <windows.h>
#include <winternl.h>
#include <GL/gl.h>
#include <GL/wglext.h>

namespace {

// Set once Wine has started its thread for a Ctrl+C; read by the loops.
volatile LONG ctrlCArrived;

// Called by the loader on the new thread, before it runs, for every thread
// the process gets. Under Wine, SIGINT starts a thread at ntdll's
// __wine_ctrl_routine, which hands the event to the console's handlers only
// when the process has a console (ours has none): the thread's start is how
// the Ctrl+C is heard. Windows has no such routine, so nothing matches there.
void NTAPI noticeNewThread(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_ATTACH)
        return;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    FARPROC ctrlRoutine = ntdll != nullptr ? GetProcAddress(ntdll, "__wine_ctrl_routine") : nullptr;
    if (ctrlRoutine == nullptr)
        return;
    void* start = nullptr;
    if (NtQueryInformationThread(GetCurrentThread(), ThreadQuerySetWin32StartAddress, &start, sizeof start,
                                 nullptr) == 0 &&
        start == reinterpret_cast<void*>(ctrlRoutine))
        InterlockedExchange(&ctrlCArrived, 1);
}

} // namespace

// The loader's list of TLS callbacks (the C runtime's .CRT$XLA to .CRT$XLZ):
// kept although nothing names it.
extern "C" __attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK const threadNoticeCallback =
    noticeNewThread;

void toggleSwapInterval()
{
    // Looked up at each call: the key is pressed rarely.
    auto getSwapInterval = lookUp<PFNWGLGETSWAPINTERVALEXTPROC>("wglGetSwapIntervalEXT");
    auto setSwapInterval = lookUp<PFNWGLSWAPINTERVALEXTPROC>("wglSwapIntervalEXT");
    if (getSwapInterval == nullptr || setSwapInterval == nullptr)
        return;
    setSwapInterval(getSwapInterval() == 0 ? 1 : 0);
}

bool windowPictureLost(HWND window)
{
    static bool pictureSeen;
    bool picture = GetPropA(window, "__wine_x11_whole_window") != nullptr;
    pictureSeen = pictureSeen || picture;
    return pictureSeen && !picture;
}


bool ctrlCPressed()
{
    return InterlockedCompareExchange(&ctrlCArrived, 0, 0) != 0;
}
