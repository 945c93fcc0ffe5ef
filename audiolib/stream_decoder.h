// An MP3 read as a stream of output frames (44,100 Hz, 16-bit stereo), a
// piece at a time: the file stays on disk (or in memory) and only a few
// frames are decoded ahead of what is read, so a song of any length takes
// the same small memory. The samples are exactly those of decoding the
// whole file at once and trimming it (decoder.h), however the stream is read
// or sought: the trim counts raw samples from the first audio frame, the
// rate conversion computes each output frame from fixed source frames.
//
// One thread at a time per decoder. Nothing here prints except opening (one
// line on stderr naming the file when it is refused) and a decoder failure
// part way (one line; the stream then ends, padded with silence to its
// announced length).
#pragma once

#include <cstddef>
#include <cstdint>

struct StreamDecoder;

// Opens `length` bytes of the file `name` from `offset` (0: to its end). The
// file's layout is read and its first frames decoded before this returns;
// null, with one line on stderr, when it cannot be read or is no playable MP3.
StreamDecoder* openFileStream(const char* name, uint64_t offset, uint64_t length);

// The same over `size` bytes in memory, which must outlive the decoder
// unless `copy` (then the decoder keeps its own copy). `name` is for messages.
StreamDecoder* openMemoryStream(const uint8_t* data, size_t size, const char* name, bool copy);

// Up to `frames` output frames from the current position into `out`
// (interleaved stereo), moving the position on; 0 once the stream has ended.
int64_t readStream(StreamDecoder* decoder, int16_t* out, int64_t frames);

// Moves to output frame `frame` (clamped to the length when that is known).
void seekStream(StreamDecoder* decoder, int64_t frame);

// The stream's length in output frames. `exact` says whether it is known
// (from the file's info frame, or because decoding reached the end) or
// estimated from the file's size and bit rate.
int64_t streamLength(const StreamDecoder* decoder, bool* exact);

// The stream's own sample rate, Hz.
int streamSourceRate(const StreamDecoder* decoder);

void closeStream(StreamDecoder* decoder);
