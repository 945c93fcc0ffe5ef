// Run-time loading of the audio library, one backend per platform:
// library_win32.cpp ("BASS.DLL" beside the program, through LoadLibraryExW)
// and library_posix.cpp ("libbass.so" beside the program, through dlopen).
// Both load by the full path of the program's directory, never from the
// working directory or the search path. Used by music.cpp, and by tools that
// check the library the show would bind.
#pragma once

// The library's file name on this platform, for messages.
extern const char* const AUDIO_LIBRARY_FILE;

// Any exported function, to be cast to its real type by the caller.
using ExportedFunction = void (*)();

// Loads the library; its module handle, or null (with one line on stderr
// naming the file and the reason) when it cannot be loaded.
void* loadAudioLibrary();

// Whether a regular file of the library's name lies beside the program,
// without loading it: for work that is only worth starting when start-up
// will get past the library (nothing is said; loadAudioLibrary says why).
bool audioLibraryFilePresent();

// The export called exactly `name`, or null when the library has none.
ExportedFunction findAudioExport(void* library, const char* name);

// The six entry points the show binds, by their exact export names, in the
// order music.cpp binds them.
constexpr int AUDIO_ENTRY_POINT_COUNT = 6;
constexpr const char* AUDIO_ENTRY_POINTS[AUDIO_ENTRY_POINT_COUNT] = {
    "BASS_Init",        "BASS_StreamCreateFile",   "BASS_Start",
    "BASS_ChannelPlay", "BASS_ChannelGetPosition", "BASS_ChannelBytes2Seconds",
};
