#include "wav_file.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

uint32_t get16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t get32(const uint8_t* p)
{
    return get16(p) | get16(p + 2) << 16;
}

} // namespace

bool writeWav(const std::string& path, const WavAudio& audio)
{
    uint32_t dataBytes = uint32_t(audio.samples.size() * 2);
    uint32_t blockAlign = uint32_t(audio.channels) * 2;
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, uint32_t(audio.channels));
    put32(b, uint32_t(audio.sampleRate));
    put32(b, uint32_t(audio.sampleRate) * blockAlign);
    put16(b, blockAlign);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataBytes);
    for (int16_t s : audio.samples) {
        put16(b, uint16_t(s));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
    if (f && std::fclose(f) != 0) {
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "wav: cannot write \"%s\"\n", path.c_str());
    }
    return ok;
}

bool readWav(const std::string& path, WavAudio& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    std::vector<uint8_t> b;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        b.insert(b.end(), chunk, chunk + got);
    }
    std::fclose(f);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0
        || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    WavAudio audio{};
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        uint32_t size = get32(b.data() + pos + 4);
        const uint8_t* body = b.data() + pos + 8;
        if (size > b.size() - pos - 8) {
            return false;
        }
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && size >= 16) {
            if (get16(body) != 1 || get16(body + 14) != 16) {
                return false;
            }
            audio.channels = int(get16(body + 2));
            audio.sampleRate = int(get32(body + 4));
            haveFormat = audio.channels > 0;
        } else if (std::memcmp(b.data() + pos, "data", 4) == 0 && haveFormat) {
            audio.samples.resize(size / 2);
            for (size_t i = 0; i < audio.samples.size(); i++) {
                audio.samples[i] = int16_t(get16(body + 2 * i));
            }
            out = std::move(audio);
            return true;
        }
        pos += 8 + size + (size & 1);
    }
    return false;
}
