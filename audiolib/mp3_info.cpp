#include "mp3_info.h"

namespace {

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Length of an ID3v2 tag at the start of the file (header, body and the
// optional footer); 0 when there is none.
size_t id3v2Length(const uint8_t* data, size_t size)
{
    if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3')
        return 0;
    // The body size is "synchsafe": four bytes of seven bits each.
    for (int i = 6; i < 10; ++i) {
        if (data[i] & 0x80)
            return 0;
    }
    size_t body = size_t(data[6]) << 21 | size_t(data[7]) << 14 | size_t(data[8]) << 7 | size_t(data[9]);
    size_t footer = (data[5] & 0x10) ? 10 : 0;
    return 10 + body + footer;
}

// Where the info tag ("Xing" or "Info") of a frame would begin: after the
// 4-byte header and the side information, sized by version and channels.
size_t infoTagOffset(int channels, int samplesPerFrame)
{
    if (samplesPerFrame == 1152)
        return 4 + (channels == 1 ? 17 : 32);
    return 4 + (channels == 1 ? 9 : 17); // MPEG-2 and 2.5: one granule of side information
}

// Reads an info frame at `frame` (of `frameBytes` bytes) into `info`; false
// when the frame is an ordinary audio frame.
bool readInfoFrame(const uint8_t* frame, size_t frameBytes, Mp3Info* info)
{
    size_t at = infoTagOffset(info->channels, info->samplesPerFrame);
    if (at + 8 > frameBytes)
        return false;
    const uint8_t* tag = frame + at;
    bool xing = tag[0] == 'X' && tag[1] == 'i' && tag[2] == 'n' && tag[3] == 'g';
    bool plain = tag[0] == 'I' && tag[1] == 'n' && tag[2] == 'f' && tag[3] == 'o';
    if (!xing && !plain)
        return false;
    uint32_t flags = bigEndian32(tag + 4);
    at += 8;
    if (flags & 1) {
        if (at + 4 > frameBytes)
            return true;
        info->frameCount = bigEndian32(frame + at);
        at += 4;
    }
    if (flags & 2)
        at += 4; // byte count
    if (flags & 4)
        at += 100; // seek table
    if (flags & 8)
        at += 4; // quality
    // The encoder's extension: a 9-character version string, then fields of
    // which bytes 21..23 hold the 12-bit encoder delay and 12-bit padding.
    if (at + 24 > frameBytes)
        return true;
    const uint8_t* ext = frame + at;
    for (int i = 0; i < 4; ++i) {
        if (ext[i] < 0x20 || ext[i] > 0x7e)
            return true;
    }
    info->gapless = true;
    info->encoderDelay = int(ext[21]) << 4 | ext[22] >> 4;
    info->padding = (int(ext[22]) & 0x0f) << 8 | ext[23];
    return true;
}

} // namespace

namespace {

// The version field of a frame header.
constexpr uint32_t MPEG_RESERVED = 1;
constexpr uint32_t MPEG_2 = 2;
constexpr uint32_t MPEG_1 = 3;

uint32_t versionOf(uint32_t header)
{
    return (header >> 19) & 3;
}

} // namespace

int mp3FrameBytes(uint32_t header, int* channels, int* sampleRate, int* bitrate)
{
    static const int kbpsMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kbpsMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int ratesMpeg1[4] = {44100, 48000, 32000, 0};
    bool sync = (header >> 21) == 0x7ff;
    uint32_t version = versionOf(header);
    bool layer3 = ((header >> 17) & 3) == 1;
    if (!sync || !layer3 || version == MPEG_RESERVED)
        return 0;
    // MPEG-2 halves the rates of MPEG-1, MPEG-2.5 quarters them.
    int rate = ratesMpeg1[(header >> 10) & 3] >> (version == MPEG_1 ? 0 : version == MPEG_2 ? 1 : 2);
    const int* kbps = version == MPEG_1 ? kbpsMpeg1 : kbpsMpeg2;
    int bits = kbps[(header >> 12) & 15] * 1000;
    if (rate == 0 || bits == 0)
        return 0;
    int pad = (header >> 9) & 1;
    *channels = ((header >> 6) & 3) == 3 ? 1 : 2;
    *sampleRate = rate;
    *bitrate = bits;
    // Bytes per frame: samples per frame / 8 bits of bitrate per second of rate.
    return (version == MPEG_1 ? 144 : 72) * bits / rate + pad;
}

int mp3SamplesPerFrame(uint32_t header)
{
    return versionOf(header) == MPEG_1 ? 1152 : 576;
}

size_t mp3AudioEnd(const uint8_t* last128, size_t size)
{
    if (size >= 128 && last128[0] == 'T' && last128[1] == 'A' && last128[2] == 'G')
        return size - 128;
    return size;
}

size_t id3v2TagBytes(const uint8_t* data, size_t size)
{
    return id3v2Length(data, size);
}

bool findMp3Layout(const uint8_t* window, size_t windowStart, size_t windowBytes, size_t end, Mp3Info* info)
{
    if (windowStart > end)
        return false;
    size_t limit = windowStart + windowBytes < end ? windowStart + windowBytes : end;
    // Offsets are in the file; `window` holds the file's bytes [windowStart, limit).
    auto at = [&](size_t offset) { return window + (offset - windowStart); };
    // A frame counts as found when the next one follows right after it with
    // the same layout, so stray sync bits in a tag or in junk are passed over.
    for (size_t pos = windowStart; pos + 4 <= limit; ++pos) {
        if (*at(pos) != 0xff)
            continue;
        int channels, rate, bitrate;
        int bytes = mp3FrameBytes(bigEndian32(at(pos)), &channels, &rate, &bitrate);
        if (bytes == 0 || pos + size_t(bytes) > end)
            continue;
        if (pos + size_t(bytes) + 4 <= end) {
            if (pos + size_t(bytes) + 4 > limit)
                return false; // the window ends before the frame that would confirm this one
            int nextChannels, nextRate, nextBitrate;
            int next = mp3FrameBytes(bigEndian32(at(pos + bytes)), &nextChannels, &nextRate, &nextBitrate);
            if (next == 0 || nextRate != rate || nextChannels != channels)
                continue;
        } else if (pos + size_t(bytes) != end) {
            continue;
        }
        Mp3Info found = {};
        found.audioStart = pos;
        found.audioEnd = end;
        found.channels = channels;
        found.sampleRate = rate;
        found.bitrate = bitrate;
        found.frameBytes = bytes;
        found.samplesPerFrame = mp3SamplesPerFrame(bigEndian32(at(pos)));
        if (readInfoFrame(at(pos), size_t(bytes), &found)) {
            found.hasInfoFrame = true;
            found.audioStart = pos + size_t(bytes);
            int nextBytes = found.audioStart + 4 <= limit
                ? mp3FrameBytes(bigEndian32(at(found.audioStart)), &channels, &rate, &bitrate)
                : 0;
            if (nextBytes == 0)
                return false; // an info frame and no audio after it
            found.frameBytes = nextBytes;
            found.bitrate = bitrate;
            // The smallest frame of MPEG-1 is 96 bytes (32 kbit/s at 48 kHz).
            int smallest = found.samplesPerFrame == 1152 ? 96 : SMALLEST_FRAME_BYTES;
            if (found.frameCount > int64_t((end - found.audioStart) / size_t(smallest)) + 1)
                found.frameCount = 0;
        }
        *info = found;
        return true;
    }
    return false;
}

bool readMp3Info(const uint8_t* data, size_t size, Mp3Info* info)
{
    size_t end = size >= 128 ? mp3AudioEnd(data + size - 128, size) : size;
    size_t start = id3v2Length(data, end);
    if (start > end)
        return false;
    return findMp3Layout(data + start, start, end - start, end, info);
}

GaplessTrim gaplessTrim(const Mp3Info& info, int64_t decodedSamples)
{
    if (!info.gapless)
        return {0, decodedSamples};
    int64_t perFrame = info.samplesPerFrame;
    int64_t frames = info.frameCount > 0 ? info.frameCount : (decodedSamples + perFrame - 1) / perFrame;
    int64_t keep = frames * perFrame - info.encoderDelay - info.padding;
    return {info.encoderDelay + DECODER_DELAY, keep > 0 ? keep : 0};
}
