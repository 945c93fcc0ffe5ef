// The library's state: its streams, the mix handed to the output device, and
// play positions. Entry points call in from the program's thread; the output
// backend calls fillOutput from its own thread; a decoder thread of the
// library keeps a window of each stream decoded ahead of what the output
// takes (a few seconds, whatever the song's length); one lock guards it all.
//
// Positions are stream frames (1/44,100 s of the stream). A stream's position
// is the frame being heard now: it never passes what was handed to the
// device (so never what was decoded: when decoding falls behind, the stream
// stalls and its position holds), and it never goes back except by a seek.
#pragma once

#include <cstdint>

struct StreamDecoder;

constexpr int MAX_STREAMS = 16;

// Decoded frames kept per stream: up to DECODE_AHEAD_FRAMES ahead of what the
// output takes, the rest of the ring behind it (for pausing and short seeks
// back without decoding again).
constexpr int64_t RING_FRAMES = 6 * 44100;
constexpr int64_t DECODE_AHEAD_FRAMES = 3 * 44100;

// Opens the output device (outputDevice true) or plays silently on the system
// clock, and starts the decoder thread. False when already started.
bool startMixer(bool outputDevice);

// Closes the output device (waiting for its last buffer to be handed over)
// and stops playing silently; streams hold where they are, and nothing plays
// again in this process. Programs call it before they exit: under Wine a
// process that ends with its waveOut device open and playing sometimes
// faults while ending. False when not started or already stopped.
bool stopMixer();

// Adds a stream, taking over its decoder; its handle, or 0 (the decoder
// closed) when the mixer is not started or the table is full.
uint32_t addStream(StreamDecoder* decoder);

// Plays a stream from the next buffer the device takes. `restart` goes back
// to its first frame; otherwise a paused stream resumes where it was paused
// and a playing one goes on. False for an unknown handle.
bool playStream(uint32_t handle, bool restart);

// Stops taking frames of a playing stream; its position holds still at the
// frame heard now. False for an unknown handle.
bool pauseStream(uint32_t handle);

// Moves a stream to `frame` (clamped to its length when known): its position
// is `frame` at once and runs on from there once the device plays the new
// frames. False for an unknown handle.
bool moveStream(uint32_t handle, int64_t frame);

// The frame of the stream being heard now: 0 before it plays, its length
// after it ended. -1 for an unknown handle.
int64_t streamPosition(uint32_t handle);

// The stream's length in frames, exact or (`exact` false) estimated; -1 for
// an unknown handle.
int64_t streamFrames(uint32_t handle, bool* exact);

// Whether `handle` names a stream.
bool isStream(uint32_t handle);

// Whether startMixer has run.
bool mixerStarted();

// Whether the library plays without an output device (none at start, or the
// device was lost).
bool playsSilently();

// Decoded frames of all streams held in memory now, for the tests and the
// benchmark of memory use.
int64_t heldFrames();

// For the output backend, each time the device takes a buffer: mixes `frames`
// frames into `out`. `queuedFrames` are frames handed over earlier that the
// device still holds, not yet heard; negative while the device is being
// filled before it starts playing (nothing is heard yet, so nothing is
// reported to the clock).
void fillOutput(int16_t* out, int frames, int64_t queuedFrames);

// For the output backend: the device has gone (`why` for the one line on
// stderr). Playback goes on silently in real time from the position reached;
// later calls of fillOutput get silence and move nothing.
void outputLost(const char* why);
