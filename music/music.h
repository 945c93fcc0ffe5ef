// Music and row clock: plays the music through the audio library, bound at
// run time from the file beside the program, and turns its play position
// into rows, the time unit of every track. Main thread only.
#pragma once

#include "row_grid.h"

#include <cstdint>

// The music file, in the working directory.
constexpr const char* MUSIC_FILE_NAME = "Vantrel - Duskwave.mp3";

// Handle of the one music stream; 0 when none could be made.
extern uint32_t MusicStream;

// Loads the audio library and creates the music stream (not yet playing).
// False when the library is missing or lacks one of its entry points; then
// nothing else is done.
bool openMusic();

// Starts playback from the beginning of the music.
void startMusic();

// The current play position in rows. 0.0 when no stream was made.
Row currentRow();
