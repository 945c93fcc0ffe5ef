// What both Win32 window backends (the show's full-screen window and the
// tools' ordinary one) do the same way.
#include "display.h"
#include "display_win32.h"

#include <windows.h>
#include <winternl.h>
#include <GL/gl.h>
#include <GL/wglext.h>

namespace {

// The id of Wine's thread for a Ctrl+C, once it has started; read by the
// loops.
volatile LONG ctrlCThread;

constexpr DWORD CTRL_C_THREAD_WAIT_MS = 500;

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
    // Found in ntdll at run time like the routine, so that the programs
    // import no more than the system's usual libraries.
    using QueryThread = NTSTATUS(NTAPI*)(HANDLE, THREADINFOCLASS, PVOID, ULONG, PULONG);
    auto queryThread = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationThread")));
    void* start = nullptr;
    if (queryThread != nullptr
        && queryThread(GetCurrentThread(), ThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) == 0
        && start == reinterpret_cast<void*>(ctrlRoutine))
        InterlockedExchange(&ctrlCThread, LONG(GetCurrentThreadId()));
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
    DWORD id = DWORD(InterlockedCompareExchange(&ctrlCThread, 0, 0));
    if (id == 0)
        return false;
    // Wine's thread ends first: a process that ended while it was still
    // ending died with a segmentation fault in 3 runs of 14 (0 of 16 with
    // the wait). It takes microseconds; the bound is for a thread that hangs.
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    if (thread != nullptr) {
        WaitForSingleObject(thread, CTRL_C_THREAD_WAIT_MS);
        CloseHandle(thread);
    }
    return true;
}
