#include "audio_library.h"

#include "windows_error.h"
#include "windows_paths.h"

#include <windows.h>

#include <cstdio>
#include <string>

const char* const AUDIO_LIBRARY_FILE = "BASS.DLL";

namespace {

// The library's full path: the directory of the running program, never the
// working directory or the search path (a DLL planted there must not load).
// Empty when the system does not say where the program is.
std::wstring libraryBesideProgram()
{
    std::wstring program = runningProgramPath();
    if (program.empty())
        return std::wstring();
    size_t slash = program.find_last_of(L"\\/");
    std::wstring directory = slash == std::wstring::npos ? std::wstring() : program.substr(0, slash + 1);
    std::wstring name(AUDIO_LIBRARY_FILE, AUDIO_LIBRARY_FILE + std::char_traits<char>::length(AUDIO_LIBRARY_FILE));
    return directory + name;
}

} // namespace

void* loadAudioLibrary()
{
    std::wstring path = libraryBesideProgram();
    if (path.empty()) {
        std::fprintf(stderr, "music: cannot load \"%s\" (the program's own path is unknown: %s)\n",
                     AUDIO_LIBRARY_FILE, windowsErrorText(GetLastError()).c_str());
        return nullptr;
    }
    // A full path loads that file alone; the altered search path makes the
    // library's own dependencies be looked for beside it first.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        std::fprintf(stderr, "music: cannot load \"%s\" (%s)\n", codePageText(path).c_str(),
                     windowsErrorText(GetLastError()).c_str());
    return module;
}

bool audioLibraryFilePresent()
{
    std::wstring path = libraryBesideProgram();
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

ExportedFunction findAudioExport(void* library, const char* name)
{
    return reinterpret_cast<ExportedFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}
