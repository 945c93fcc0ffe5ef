// MP3 decoding to the library's one sample format: 44,100 Hz, signed 16-bit,
// stereo, interleaved (4 bytes a frame). Layer III of MPEG-1, 2 and 2.5 at
// any of their rates; other rates are converted (resampler.h), mono files
// come out with the channel doubled.
//
// The platform's decoder (decoder_mpg123.cpp with libmpg123,
// decoder_acm.cpp with the system's MP3 decoder through the Audio
// Compression Manager) decodes the audio frames that the layout reader finds
// (never the info frame); the portable part keeps the samples that
// gaplessTrim names, so the same file gives the same first sample on every
// platform. stream_decoder.h reads a file this way a piece at a time; the
// library plays that. decodeMp3 gives the same samples at once, for tools
// and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Pcm {
    std::vector<int16_t> samples; // interleaved left/right, 2 * frames of them
    int64_t frames;               // sample pairs
};

constexpr int OUTPUT_RATE = 44100;
constexpr int BYTES_PER_FRAME = 4;

// Decodes a whole MP3 held in memory into `pcm`: exactly the samples the
// library plays. False, with `pcm` untouched and one line on stderr naming
// `name`, when the bytes hold no Layer III stream or decode to nothing.
bool decodeMp3(const uint8_t* data, size_t size, const char* name, Pcm* pcm);

// The platform's part: a decoder of the audio frames of one file, fed its
// bytes in pieces (from the first audio frame, or after resetFrameDecoder
// from any frame's first byte). It gives samples at the file's own rate,
// interleaved with the file's channels, as many per frame as the frame
// holds, nothing trimmed.
struct Mp3Info;
struct FrameDecoder;

// Null, with `why` set, when the platform cannot decode this kind of file.
FrameDecoder* openFrameDecoder(const Mp3Info& info, std::string& why);

// Decodes `size` more bytes, appending what comes out to `samples`; `last`:
// no more bytes follow, give out everything held. False, with `why` set, on
// a failure of the decoder itself.
bool decodeFrameBytes(FrameDecoder* decoder, const uint8_t* bytes, size_t size, bool last,
                      std::vector<int16_t>* samples, std::string& why);

// Forgets all bytes fed so far, ready for the bytes of another frame.
bool resetFrameDecoder(FrameDecoder* decoder, std::string& why);

void closeFrameDecoder(FrameDecoder* decoder);
