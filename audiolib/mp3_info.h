// What an MP3 file says about itself before decoding: where its audio frames
// lie and, when the encoder wrote an info tag, how many samples of encoder
// delay and end padding to drop so that decoding is gapless.
//
// Layer III of MPEG-1 (1152 samples a frame at 32, 44.1 or 48 kHz), MPEG-2
// (576 samples at 16, 22.05 or 24 kHz) and MPEG-2.5 (576 samples at 8,
// 11.025 or 12 kHz). Both decoders of the library read the file through this
// parser first, so a file is accepted or refused the same way on every
// platform.
#pragma once

#include <cstddef>
#include <cstdint>

// Every standard Layer III decoder's synthesis filter bank delays its output
// by this many samples; the encoder delay in the info tag does not include it.
constexpr int DECODER_DELAY = 529;
constexpr int MAX_SAMPLES_PER_FRAME = 1152;

// The smallest Layer III frame: MPEG-2 at 8 kbit/s and 24 kHz.
constexpr int SMALLEST_FRAME_BYTES = 24;

struct Mp3Info {
    size_t audioStart;  // first byte of the first audio frame (after an ID3v2 tag and the info frame)
    size_t audioEnd;    // one past the last byte of audio (before an ID3v1 tag)
    int channels;       // 1 or 2
    int sampleRate;     // Hz
    int bitrate;        // bits per second of the first audio frame
    int frameBytes;     // size of the first audio frame
    int samplesPerFrame; // 1152 (MPEG-1) or 576 (MPEG-2 and 2.5)
    bool hasInfoFrame;  // a "Xing" or "Info" frame leads the audio (it holds no sound and is skipped)
    int64_t frameCount; // audio frames the info frame announces; 0 when unknown or more than
                        // the file's bytes could hold (a damaged tag must not size the output)
    bool gapless;       // the info frame carries encoder delay and padding
    int encoderDelay;   // samples the encoder put before the first input sample
    int padding;        // samples the encoder appended after the last one
};

// Reads the layout of an MP3 held in memory. False, with `info` untouched,
// when no run of two consecutive Layer III frame headers is found.
bool readMp3Info(const uint8_t* data, size_t size, Mp3Info* info);

// The same for a file read in pieces: `window` holds the file's bytes from
// offset `windowStart` (where the audio may begin: after the ID3v2 tag),
// `windowBytes` of them; `end` is where the audio ends (mp3AudioEnd). False
// when no frame run starts within the window. Offsets in `info` are the file's.
bool findMp3Layout(const uint8_t* window, size_t windowStart, size_t windowBytes, size_t end, Mp3Info* info);

// The bytes an ID3v2 tag at the start takes (from the first 10 bytes of the
// file, `size` of them at most); 0 when there is none.
size_t id3v2TagBytes(const uint8_t* data, size_t size);

// Where the audio of a file of `size` bytes ends, given its last 128 bytes
// (`size` >= 128): before an ID3v1 tag, or at the end.
size_t mp3AudioEnd(const uint8_t* last128, size_t size);

// Frame length in bytes of the Layer III frame whose 4-byte header is
// `header` (big-endian as in the file), with the header's channel count and
// rate; 0 when the header is not a valid one of that kind (free format
// included).
int mp3FrameBytes(uint32_t header, int* channels, int* sampleRate, int* bitrate);

// Samples per channel in a frame with a valid `header`: 1152 or 576.
int mp3SamplesPerFrame(uint32_t header);

// Samples of the decoder's raw output (all audio frames, info frame skipped)
// to drop at the start, and how many to keep after them, for gapless output.
// Without delay information nothing is dropped and everything is kept.
struct GaplessTrim {
    int64_t skip;
    int64_t keep;
};
GaplessTrim gaplessTrim(const Mp3Info& info, int64_t decodedSamples);
