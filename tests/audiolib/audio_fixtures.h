// The test sounds made by the build (see CMakeLists.txt) and small helpers
// to look at decoded samples.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The tone of the "onset" sounds starts on this frame of the source.
constexpr int64_t ONSET_FRAME = 10000;

inline std::string fixturePath(const std::string& name)
{
    return std::string(AUDIO_FIXTURES) + "/" + name;
}

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Samples of a raw 16-bit little-endian file.
inline std::vector<int16_t> readSamples(const std::string& path)
{
    std::vector<uint8_t> bytes = readBytes(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

// The first frame whose first channel exceeds a quarter of full scale (the
// tones are at half scale, so this lies on the first rising edge, clear of
// the codec's pre-echo); -1 when none does.
inline int64_t firstLoudFrame(const int16_t* samples, int64_t frames, int channels)
{
    for (int64_t i = 0; i < frames; ++i) {
        if (std::abs(samples[i * channels]) > 8192)
            return i;
    }
    return -1;
}
