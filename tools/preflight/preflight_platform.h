// What preflight asks of the platform beside the show's own modules. One
// backend per platform: preflight_sdl.cpp (SDL2 audio) and
// preflight_win32.cpp (waveOut, the console).
#pragma once

#include <string>

// Opens the default audio output device in the audio library's one format
// (44,100 Hz, 16-bit stereo) and closes it again. False, with `why` set,
// when no device opens: the library would then play silently.
bool defaultOutputOpens(std::string& why);

// Called last: where preflight was started in a console window of its own
// (double-clicked), keeps that window on screen until Enter is pressed.
// Does nothing when run from a shell or with redirected input.
void holdConsoleBeforeExit();
