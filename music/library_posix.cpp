#include "audio_library.h"

#include "file_kind_posix.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <string>

const char* const AUDIO_LIBRARY_FILE = "libbass.so";

namespace {

// The directory of the running program, with a trailing slash; "./" when the
// system does not say.
std::string programDirectory()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "./";
    std::string program(path, size_t(length));
    return program.substr(0, program.rfind('/') + 1);
}

} // namespace

void* loadAudioLibrary()
{
    // A full path: the file beside the program, never one found on the
    // system's library path.
    std::string path = programDirectory() + AUDIO_LIBRARY_FILE;
    // The loader opens what it is given and waits: a FIFO in the library's
    // place would stop the program before its window, for good. Only a
    // regular file goes to the loader.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "music: cannot load \"%s\" (%s)\n", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "music: cannot load \"%s\" (it is %s)\n", path.c_str(), fileKindOf(info.st_mode));
        return nullptr;
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        std::fprintf(stderr, "music: cannot load \"%s\" (%s)\n", path.c_str(), dlerror());
    return library;
}

bool audioLibraryFilePresent()
{
    struct stat info;
    return stat((programDirectory() + AUDIO_LIBRARY_FILE).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

ExportedFunction findAudioExport(void* library, const char* name)
{
    return reinterpret_cast<ExportedFunction>(dlsym(library, name));
}
