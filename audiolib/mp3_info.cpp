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
// 4-byte header and the side information, which MPEG-1 sizes by channels.
size_t infoTagOffset(int channels)
{
    return 4 + (channels == 1 ? 17 : 32);
}

// Reads an info frame at `frame` (of `frameBytes` bytes) into `info`; false
// when the frame is an ordinary audio frame.
bool readInfoFrame(const uint8_t* frame, size_t frameBytes, Mp3Info* info)
{
    size_t at = infoTagOffset(info->channels);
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

int mp3FrameBytes(uint32_t header, int* channels, int* sampleRate, int* bitrate)
{
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    bool sync = (header >> 21) == 0x7ff;
    bool mpeg1 = ((header >> 19) & 3) == 3;
    bool layer3 = ((header >> 17) & 3) == 1;
    int rate = rates[(header >> 10) & 3];
    int bits = kbps[(header >> 12) & 15] * 1000;
    if (!sync || !mpeg1 || !layer3 || rate == 0 || bits == 0)
        return 0;
    int pad = (header >> 9) & 1;
    *channels = ((header >> 6) & 3) == 3 ? 1 : 2;
    *sampleRate = rate;
    *bitrate = bits;
    return 144 * bits / rate + pad;
}

bool readMp3Info(const uint8_t* data, size_t size, Mp3Info* info)
{
    size_t end = size;
    if (end >= 128 && data[end - 128] == 'T' && data[end - 127] == 'A' && data[end - 126] == 'G')
        end -= 128;
    size_t at = id3v2Length(data, end);
    // A frame counts as found when the next one follows right after it with
    // the same layout, so stray sync bits in a tag or in junk are passed over.
    for (; at + 4 <= end; ++at) {
        if (data[at] != 0xff)
            continue;
        int channels, rate, bitrate;
        int bytes = mp3FrameBytes(bigEndian32(data + at), &channels, &rate, &bitrate);
        if (bytes == 0 || at + size_t(bytes) > end)
            continue;
        if (at + size_t(bytes) + 4 <= end) {
            int nextChannels, nextRate, nextBitrate;
            int next = mp3FrameBytes(bigEndian32(data + at + bytes), &nextChannels, &nextRate, &nextBitrate);
            if (next == 0 || nextRate != rate || nextChannels != channels)
                continue;
        } else if (at + size_t(bytes) != end) {
            continue;
        }
        Mp3Info found = {};
        found.audioStart = at;
        found.audioEnd = end;
        found.channels = channels;
        found.sampleRate = rate;
        found.bitrate = bitrate;
        found.frameBytes = bytes;
        if (readInfoFrame(data + at, size_t(bytes), &found)) {
            found.hasInfoFrame = true;
            found.audioStart = at + size_t(bytes);
            int nextBytes = found.audioStart + 4 <= end
                ? mp3FrameBytes(bigEndian32(data + found.audioStart), &channels, &rate, &bitrate)
                : 0;
            if (nextBytes == 0)
                return false; // an info frame and no audio after it
            found.frameBytes = nextBytes;
            found.bitrate = bitrate;
            if (found.frameCount > int64_t((end - found.audioStart) / SMALLEST_FRAME_BYTES) + 1)
                found.frameCount = 0;
        }
        *info = found;
        return true;
    }
    return false;
}

GaplessTrim gaplessTrim(const Mp3Info& info, int64_t decodedSamples)
{
    if (!info.gapless)
        return {0, decodedSamples};
    int64_t frames = info.frameCount > 0 ? info.frameCount
                                         : (decodedSamples + SAMPLES_PER_FRAME - 1) / SAMPLES_PER_FRAME;
    int64_t keep = frames * SAMPLES_PER_FRAME - info.encoderDelay - info.padding;
    return {info.encoderDelay + DECODER_DELAY, keep > 0 ? keep : 0};
}
