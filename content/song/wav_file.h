// Reading and writing canonical PCM WAV files (RIFF, one "fmt " chunk of
// 16-bit PCM and one "data" chunk), as the music generator writes them and
// the tests read them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavAudio {
    int channels;
    int sampleRate;
    std::vector<int16_t> samples; // interleaved
};

// Writes `audio` to `path`, replacing it. False (with a line on stderr
// naming the file) when the file cannot be written.
bool writeWav(const std::string& path, const WavAudio& audio);

// Reads a 16-bit PCM WAV file; chunks other than "fmt " and "data" are
// skipped. False, `out` untouched, for a missing, short or other file.
bool readWav(const std::string& path, WavAudio& out);
