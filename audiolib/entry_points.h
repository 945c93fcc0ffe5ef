// The library's exported entry points, C linkage, undecorated names: the six
// the show binds, and three more for tools (length, pause, seek). BOOL
// results are int: 1 for success, 0 for failure.
//
// The library plays MP3 streams on the default output device as 44,100 Hz
// 16-bit stereo; byte positions count 4 bytes a frame of that format. A
// stream's position is the frame being heard now (see play_clock.h), in the
// stream's own time: a file at another rate is converted to 44,100 Hz.
// Streams are decoded while they play, a few seconds ahead, and live until
// the process ends.
#pragma once

#include <cstdint>

extern "C" {

// Opens the output. device -1 or 1: the default output device, or, when there
// is none, silent playback timed by the system clock (said once on stderr);
// device 0: silent playback by choice. freq, flags, win and clsid are not
// used (the output always runs at 44,100 Hz). 0 when already initialised or
// for any other device number.
int BASS_Init(int device, uint32_t freq, uint32_t flags, void* win, const void* clsid);

// Creates a stream from an MP3: mem 0, `file` a file name (bytes from
// `offset`, `length` of them, 0 meaning to the end); mem 1, `file` points to
// `length` bytes in memory, starting `offset` bytes in (copied). Reads the
// file's layout and decodes its first frames, then returns; the rest is
// decoded as it plays. flags are not used. The handle, or 0 when the library is not initialised,
// the file cannot be read or decoded, or 16 streams exist already.
uint32_t BASS_StreamCreateFile(int mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags);

// The output runs from BASS_Init on; 1 when initialised, else 0.
int BASS_Start(void);

// Starts the stream with the next buffer the device takes. restart 0: a
// stream already started goes on, a paused one resumes; restart 1: from its
// beginning. 0 for an
// unknown handle.
int BASS_ChannelPlay(uint32_t handle, int restart);

// mode 0: the play position in bytes, from 0 before the stream plays up to
// its length once it has ended; never decreasing while it plays, except
// across BASS_ChannelSetPosition. (uint64_t)-1 for an unknown handle or any
// other mode.
uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode);

// `pos` bytes of the stream in seconds; -1.0 for an unknown handle.
double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos);

// mode 0: the stream's length in bytes: exact when the file's info frame
// gives it or once decoding has reached the end; otherwise an estimate from
// the file's size and bit rate. (uint64_t)-1 for an unknown handle or any
// other mode.
uint64_t BASS_ChannelGetLength(uint32_t handle, uint32_t mode);

// Pauses a playing stream: its position holds still until
// BASS_ChannelPlay(handle, 0) resumes it from there. 0 for an unknown handle.
int BASS_ChannelPause(uint32_t handle);

// mode 0: moves the stream to byte position `pos` (rounded down to a whole
// frame, clamped to the length). BASS_ChannelGetPosition returns `pos` at
// once afterwards and runs on from there while playing. 0 for an unknown
// handle or any other mode.
int BASS_ChannelSetPosition(uint32_t handle, uint64_t pos, uint32_t mode);

// Stops and closes the output device and stops playing; streams hold where
// they are and keep answering. Nothing plays again in this process (a second
// BASS_Init fails). For tools, before they exit: the show never calls it. 1
// when the library was initialised and not yet freed, else 0.
int BASS_Free(void);

} // extern "C"
