// MP3 decoding to the library's one sample format: 44,100 Hz, signed 16-bit,
// stereo, interleaved (4 bytes a frame). One backend per platform:
// decoder_mpg123.cpp (libmpg123) and decoder_acm.cpp (the system's MP3
// decoder through the Audio Compression Manager).
//
// Both backends decode the audio frames that readMp3Info finds (never the
// info frame), then keep the samples that gaplessTrim names, so the same file
// gives the same first sample on every platform. Mono files come out with
// the channel doubled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Pcm {
    std::vector<int16_t> samples; // interleaved left/right, 2 * frames of them
    int64_t frames;               // sample pairs
};

constexpr int OUTPUT_RATE = 44100;
constexpr int BYTES_PER_FRAME = 4;

// Decodes a whole MP3 held in memory into `pcm`. False, with `pcm` untouched
// and one line on stderr naming `name`, when the bytes are no MPEG-1 Layer III
// stream at 44,100 Hz or decode to nothing.
bool decodeMp3(const uint8_t* data, size_t size, const char* name, Pcm* pcm);

// The platform's part (decoder_mpg123.cpp, decoder_acm.cpp): decodes the
// audio frames data[info.audioStart, info.audioEnd) at their own rate into
// `samples`, interleaved with info.channels channels, without trimming
// anything. False, with `why` set, on a failure of the decoder itself.
struct Mp3Info;
bool decodeAudioFrames(const uint8_t* data, const Mp3Info& info, std::vector<int16_t>* samples,
                       const char** why);
