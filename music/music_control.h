// Seeking, pausing, the length of the music and closing the output, for
// tools (the preview); the show never calls these. They use entry points of
// the audio library beyond the six the show binds (BASS_ChannelGetLength,
// BASS_ChannelPause, BASS_ChannelSetPosition, BASS_Free). Main thread only.
#pragma once

#include "music.h"

#include <cstdint>

// Binds the extra entry points of the library that openMusic loaded. Call
// after openMusic() returned true. False, with one line on stderr, when the
// library lacks any of them; the other functions then do nothing.
bool openMusicControl();

// Holds the music where it is; currentRow() holds with it.
void pauseMusic();

// Plays on from where pauseMusic held it.
void resumeMusic();

// Moves the music to frameAtRow(row) (clamped to 0 and the music's length):
// the sound starts at the row, never a sample before it. currentRow() gives
// that frame's row at once (row itself or up to one frame, 0.0007 rows,
// later) and playRow() gives `row` exactly; both run on from there while
// playing (the only way the row ever goes back).
void seekMusic(Row row);

// The row of the music for a tool that seeks: the row last sought plus the
// rows played since, so that a seek to a whole row reads that whole row
// until the music moves on. currentRow() before the first seek.
Row playRow();

// The library's positions are whole output frames (1/44,100 s). The row
// currentRow() gives at `frame`.
Row rowAtFrame(int64_t frame);

// The first frame whose row (rowAtFrame) is not before `row`; 0 for rows
// at or before 0. Rounding to the nearest frame instead would land up to
// half a frame early, on the previous row at a whole row.
int64_t frameAtRow(Row row);

// What playRow() gives when `soughtRow` was sought at `soughtFrame` and the
// music is at `frame`.
Row rowSinceSeek(Row soughtRow, int64_t soughtFrame, int64_t frame);

// The music's length in seconds (exact once the library knows it, else its
// estimate), or -1.0 when unknown (no stream, or no control).
double musicLengthSeconds();

// Closes the audio library's output device (BASS_Free), so that the tool
// ends with nothing playing: under Wine a process that exits with its sound
// device open sometimes faults on the way out. Does nothing when openMusic
// loaded no library or the library has no BASS_Free (then it says so in one
// line). Call once, as the tool ends.
void closeMusic();
