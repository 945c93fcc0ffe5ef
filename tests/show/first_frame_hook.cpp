// Preloaded (LD_PRELOAD) into a program whose start-up is being timed: notes
// the moment a chosen buffer swap has been handed to the X server, writes it
// to a file and ends the process. The program itself is the one users run;
// nothing in it knows about this.
//
//   FIRST_FRAME_FILE   where the time goes: CLOCK_MONOTONIC nanoseconds, one
//                      line (the clock Python's time.monotonic_ns reads)
//   FIRST_FRAME_SWAP   which swap counts, 1 for the first (default 1)
//   FIRST_FRAME_LOG    when set, the time of every swap goes to stderr, and
//                      on Linux that of the steps of start-up this library
//                      can see: the audio library's calls (looked up with
//                      dlsym) and the reserving of texture names that begins
//                      the images and the pages
//
// Both builds swap through glXSwapBuffers, which SDL (Linux, through
// glXGetProcAddress) and Wine's X11 driver (Windows build) look up with
// dlsym on their own handle of libGL; a preloaded definition of it would not
// be reached that way, so dlsym is wrapped to hand out ours.
// (dlsym(RTLD_NEXT, ...) from elsewhere would look past this library instead
// of its caller; neither program asks for glXSwapBuffers that way.)
#include <GL/glx.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long long nowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void mark(const char* what, int count, long long at)
{
    if (getenv("FIRST_FRAME_LOG"))
        fprintf(stderr, "first_frame_hook: %s %d at %lld\n", what, count, at);
}

int swapsSeen = 0;

void afterSwap()
{
    long long now = nowNanoseconds();
    ++swapsSeen;
    mark("swap", swapsSeen, now);
    const char* wanted = getenv("FIRST_FRAME_SWAP");
    if (swapsSeen < (wanted ? atoi(wanted) : 1))
        return;
    const char* path = getenv("FIRST_FRAME_FILE");
    if (!path)
        return;
    FILE* out = fopen(path, "w");
    if (out) {
        fprintf(out, "%lld\n", now);
        fclose(out);
    }
    _exit(0);
}

using DlsymProc = void* (*)(void*, const char*);

DlsymProc realDlsym()
{
    static DlsymProc real = reinterpret_cast<DlsymProc>(dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34"));
    if (!real)
        real = reinterpret_cast<DlsymProc>(dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5"));
    return real;
}

using GlxSwapProc = void (*)(Display*, GLXDrawable);
GlxSwapProc realGlxSwap = nullptr;

void hookedGlxSwap(Display* display, GLXDrawable drawable)
{
    realGlxSwap(display, drawable);
    // The image goes to the server in the swap; this waits until it is there.
    XSync(display, False);
    afterSwap();
}

using GetProcAddressProc = void (*(*)(const GLubyte*))();
GetProcAddressProc realGetProcAddress = nullptr;

void (*hookedGetProcAddress(const GLubyte* name))()
{
    void (*found)() = realGetProcAddress(name);
    if (found && strcmp(reinterpret_cast<const char*>(name), "glXSwapBuffers") == 0) {
        realGlxSwap = reinterpret_cast<GlxSwapProc>(found);
        return reinterpret_cast<void (*)()>(hookedGlxSwap);
    }
    return found;
}

// The audio library's calls that start-up makes, timed on return.
using InitProc = int (*)(int, uint32_t, uint32_t, void*, const void*);
using StreamCreateFileProc = uint32_t (*)(int, const void*, uint64_t, uint64_t, uint32_t);
using ChannelPlayProc = int (*)(uint32_t, int);
InitProc realInit = nullptr;
StreamCreateFileProc realStreamCreateFile = nullptr;
ChannelPlayProc realChannelPlay = nullptr;

int hookedInit(int device, uint32_t frequency, uint32_t flags, void* window, const void* clsid)
{
    int result = realInit(device, frequency, flags, window, clsid);
    mark("audio-init", 1, nowNanoseconds());
    return result;
}

uint32_t hookedStreamCreateFile(int memory, const void* file, uint64_t offset, uint64_t length, uint32_t flags)
{
    uint32_t result = realStreamCreateFile(memory, file, offset, length, flags);
    mark("stream-created", 1, nowNanoseconds());
    return result;
}

int hookedChannelPlay(uint32_t handle, int restart)
{
    int result = realChannelPlay(handle, restart);
    mark("music-started", 1, nowNanoseconds());
    return result;
}

template <typename Proc>
void* substitute(void* found, Proc* real, Proc hooked)
{
    *real = reinterpret_cast<Proc>(found);
    return reinterpret_cast<void*>(hooked);
}

// The first moment this library runs: the program and its libraries are
// loaded and linked (their own initialisers may follow).
__attribute__((constructor)) void markEntry()
{
    mark("entry", 1, nowNanoseconds());
}

// The steps of making the window and context, timed on return. Called by
// the program itself, so a definition here is the one its calls reach.
template <typename Proc>
Proc nextDefinition(const char* name)
{
    return reinterpret_cast<Proc>(realDlsym()(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int SDL_Init(uint32_t flags)
{
    static auto real = nextDefinition<int (*)(uint32_t)>("SDL_Init");
    int result = real(flags);
    mark("sdl-init", 1, nowNanoseconds());
    return result;
}

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags)
{
    static auto real = nextDefinition<void* (*)(const char*, int, int, int, int, uint32_t)>("SDL_CreateWindow");
    static int calls = 0;
    void* result = real(title, x, y, w, h, flags);
    mark("window", ++calls, nowNanoseconds());
    return result;
}

void* SDL_GL_CreateContext(void* window)
{
    static auto real = nextDefinition<void* (*)(void*)>("SDL_GL_CreateContext");
    static int calls = 0;
    void* result = real(window);
    mark("context", ++calls, nowNanoseconds());
    return result;
}

void glGenTextures(GLsizei count, GLuint* names)
{
    static auto real = reinterpret_cast<void (*)(GLsizei, GLuint*)>(realDlsym()(RTLD_NEXT, "glGenTextures"));
    static int calls = 0;
    mark("reserve-textures", ++calls, nowNanoseconds());
    real(count, names);
}

void* dlsym(void* handle, const char* name)
{
    void* found = realDlsym()(handle, name);
    if (!found)
        return found;
    if (strcmp(name, "glXSwapBuffers") == 0) {
        realGlxSwap = reinterpret_cast<GlxSwapProc>(found);
        return reinterpret_cast<void*>(hookedGlxSwap);
    }
    // SDL asks glXGetProcAddress for the swap.
    if (strcmp(name, "glXGetProcAddress") == 0 || strcmp(name, "glXGetProcAddressARB") == 0) {
        realGetProcAddress = reinterpret_cast<GetProcAddressProc>(found);
        return reinterpret_cast<void*>(hookedGetProcAddress);
    }
    if (strcmp(name, "BASS_Init") == 0)
        return substitute(found, &realInit, hookedInit);
    if (strcmp(name, "BASS_StreamCreateFile") == 0)
        return substitute(found, &realStreamCreateFile, hookedStreamCreateFile);
    if (strcmp(name, "BASS_ChannelPlay") == 0)
        return substitute(found, &realChannelPlay, hookedChannelPlay);
    return found;
}

} // extern "C"
