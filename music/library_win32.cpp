#include "audio_library.h"

#include <windows.h>

#include <cstdio>

const char* const AUDIO_LIBRARY_FILE = "BASS.DLL";

void* loadAudioLibrary()
{
    // The search starts in the program's own directory.
    HMODULE module = LoadLibraryA(AUDIO_LIBRARY_FILE);
    if (!module)
        std::fprintf(stderr, "music: cannot load \"%s\" (error %lu)\n", AUDIO_LIBRARY_FILE, GetLastError());
    return module;
}

ExportedFunction findAudioExport(void* library, const char* name)
{
    return reinterpret_cast<ExportedFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}
