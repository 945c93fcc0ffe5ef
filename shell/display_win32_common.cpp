// What both Win32 window backends (the show's full-screen window and the
// tools' ordinary one) do the same way.
#include "display.h"
#include "display_win32.h"

#include <windows.h>
#include <winternl.h>
#include <GL/gl.h>
#include <GL/wglext.h>
#include <cstdint>

namespace {

// The id of the thread that brought a Ctrl+C (Wine's for SIGINT, or the
// console's), once it has started; read by the loops.
volatile LONG ctrlCThread;

constexpr DWORD CTRL_C_THREAD_WAIT_MS = 500;

FARPROC wineCtrlRoutine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr ? GetProcAddress(ntdll, "__wine_ctrl_routine") : nullptr;
}

// Sleeps for good; under Wine it is the thread that SIGINT interrupts.
// Says when it is asleep (through the event it is given): a process that
// ended while a thread of it was still starting died in Wine now and then.
DWORD WINAPI receiveCtrlC(LPVOID started)
{
    SetEvent(static_cast<HANDLE>(started));
    for (;;)
        Sleep(INFINITE);
}

constexpr DWORD RECEIVER_START_WAIT_MS = 5000;

// A program with a console (the preview, or the show attached to its
// parent's) hears Ctrl+C here, on a thread the system starts for it; the
// system's own handler would end the process from that thread, with the
// main thread drawing and the sound device open (under Wine the preview then
// died of a segmentation fault or a SIGKILL in 3 runs of 40).
BOOL WINAPI onConsoleCtrl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    InterlockedExchange(&ctrlCThread, LONG(GetCurrentThreadId()));
    return TRUE;
}

// Wine's SIGINT handler creates its thread on whichever thread the signal
// interrupted, and creating a thread allocates: a signal that landed while
// that thread was inside malloc (the main thread drawing, Mesa allocating)
// waited for the allocator's lock it held itself, and the process hung
// (once in 15 to 40 Ctrl+C under load). Linux gives a process's signal to
// its main thread unless that thread blocks it, and otherwise to the next
// thread that does not, so the main thread blocks SIGINT and the first
// thread made after it sleeps: Wine's non-alertable Sleep waits in select()
// with signals open, holding nothing. The mask is the Linux thread's, set
// with the kernel's own call (Wine has no Windows call for it); made only
// where ntdll has Wine's Ctrl+C routine.
void routeSigintToASleepingThread()
{
    // Linux's types, not Windows' (where long has 32 bits).
    constexpr int64_t LINUX_RT_SIGPROCMASK = 14;
    constexpr int64_t LINUX_SIG_BLOCK = 0;
    constexpr uint64_t LINUX_SIGINT_BIT = uint64_t(1) << (2 - 1);
    uint64_t set = LINUX_SIGINT_BIT;
    int64_t result;
    register int64_t setSize asm("r10") = sizeof set;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(LINUX_RT_SIGPROCMASK), "D"(LINUX_SIG_BLOCK), "S"(&set), "d"(int64_t(0)), "r"(setSize)
                 : "rcx", "r11", "memory");
    if (result != 0)
        return;
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (started == nullptr)
        return;
    HANDLE thread = CreateThread(nullptr, 64 * 1024, receiveCtrlC, started, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (thread != nullptr) {
        // The event stays with the thread, which may set it after the wait
        // gave up.
        WaitForSingleObject(started, RECEIVER_START_WAIT_MS);
        CloseHandle(thread);
    } else {
        CloseHandle(started);
    }
}

} // namespace

void listenForCtrlC()
{
    SetConsoleCtrlHandler(onConsoleCtrl, TRUE);
    if (wineCtrlRoutine() != nullptr)
        routeSigintToASleepingThread();
}

namespace {

// Called by the loader on the new thread, before it runs, for every thread
// the process gets. Under Wine, SIGINT starts a thread at ntdll's
// __wine_ctrl_routine, which hands the event to the console's handlers only
// when the process has a console (the show has none): the thread's start is how
// the Ctrl+C is heard. Windows has no such routine, so nothing matches there.
void NTAPI noticeNewThread(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_ATTACH)
        return;
    FARPROC ctrlRoutine = wineCtrlRoutine();
    if (ctrlRoutine == nullptr)
        return;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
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
