// What an MP3 file says about itself before decoding: where its audio frames
// lie and, when the encoder wrote an info tag, how many samples of encoder
// delay and end padding to drop so that decoding is gapless.
//
// Only MPEG-1 Layer III is accepted (1152 samples a frame; 32, 44.1 or
// 48 kHz). Both decoders of the library read the file through this parser
// first, so a file is accepted or refused the same way on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

// Every standard Layer III decoder's synthesis filter bank delays its output
// by this many samples; the encoder delay in the info tag does not include it.
constexpr int DECODER_DELAY = 529;
constexpr int SAMPLES_PER_FRAME = 1152;

// The smallest Layer III frame: 32 kbit/s at 48 kHz.
constexpr int SMALLEST_FRAME_BYTES = 96;

struct Mp3Info {
    size_t audioStart;  // first byte of the first audio frame (after an ID3v2 tag and the info frame)
    size_t audioEnd;    // one past the last byte of audio (before an ID3v1 tag)
    int channels;       // 1 or 2
    int sampleRate;     // Hz
    int bitrate;        // bits per second of the first audio frame
    int frameBytes;     // size of the first audio frame
    bool hasInfoFrame;  // a "Xing" or "Info" frame leads the audio (it holds no sound and is skipped)
    int64_t frameCount; // audio frames the info frame announces; 0 when unknown or more than
                        // the file's bytes could hold (a damaged tag must not size the output)
    bool gapless;       // the info frame carries encoder delay and padding
    int encoderDelay;   // samples the encoder put before the first input sample
    int padding;        // samples the encoder appended after the last one
};

// Reads the layout of an MP3 held in memory. False, with `info` untouched,
// when no run of two consecutive MPEG-1 Layer III frame headers is found.
bool readMp3Info(const uint8_t* data, size_t size, Mp3Info* info);

// Frame length in bytes of the MPEG-1 Layer III frame whose 4-byte header is
// `header` (big-endian as in the file), with the header's channel count and
// rate; 0 when the header is not a valid one of that kind.
int mp3FrameBytes(uint32_t header, int* channels, int* sampleRate, int* bitrate);

// Samples of the decoder's raw output (all audio frames, info frame skipped)
// to drop at the start, and how many to keep after them, for gapless output.
// Without delay information nothing is dropped and everything is kept.
struct GaplessTrim {
    int64_t skip;
    int64_t keep;
};
GaplessTrim gaplessTrim(const Mp3Info& info, int64_t decodedSamples);
