// Seeking, pausing and the length of the music, for tools; the show never
// calls these. Call after openMusic() returned true.
#pragma once

#include "music.h"

// False when the library lacks the extra entry points.
bool openMusicControl();
void pauseMusic();
void resumeMusic();
// Moves the music to the sample that `row` names.
void seekMusic(Row row);
// The music's length in seconds, or -1.0 when unknown.
double musicLengthSeconds();
