// Seeking, pausing and the length of the music, for tools (the preview);
// the show never calls these. They use three entry points of the audio
// library beyond the six the show binds (BASS_ChannelGetLength,
// BASS_ChannelPause, BASS_ChannelSetPosition). Main thread only.
#pragma once

#include "music.h"

// Binds the extra entry points of the library that openMusic loaded. Call
// after openMusic() returned true. False, with one line on stderr, when the
// library lacks any of them; the other functions then do nothing.
bool openMusicControl();

// Holds the music where it is; currentRow() holds with it.
void pauseMusic();

// Plays on from where pauseMusic held it.
void resumeMusic();

// Moves the music to the sample that `row` names:
// frame = llround(row / ROWS_PER_SECOND * 44100), clamped to 0 and the
// music's length. currentRow() gives that row at once and runs on from it
// while playing (the only way the row ever goes back).
void seekMusic(Row row);

// The music's length in seconds (exact once the library knows it, else its
// estimate), or -1.0 when unknown (no stream, or no control).
double musicLengthSeconds();
