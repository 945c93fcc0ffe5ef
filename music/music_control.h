// Seeking, pausing, the length of the music and closing the output, for
// tools (the preview); the show never calls these. They use entry points of
// the audio library beyond the six the show binds (BASS_ChannelGetLength,
// BASS_ChannelPause, BASS_ChannelSetPosition, BASS_Free). Main thread only.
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

// Closes the audio library's output device (BASS_Free), so that the tool
// ends with nothing playing: under Wine a process that exits with its sound
// device open sometimes faults on the way out. Does nothing when openMusic
// loaded no library or the library has no BASS_Free (then it says so in one
// line). Call once, as the tool ends.
void closeMusic();
