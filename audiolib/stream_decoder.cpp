#include "stream_decoder.h"

#include "decoder.h"
#include "mp3_info.h"
#include "resampler.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Bytes of the file fed to the decoder at a time: a fraction of a second.
constexpr size_t FEED_BYTES = 8192;
// Bytes after an ID3v2 tag searched for the first audio frames.
constexpr size_t LAYOUT_WINDOW = 256 * 1024;
// Every this many frames, the seek index notes where a frame starts.
constexpr int64_t INDEX_STRIDE = 16;
// Bytes read at a time while walking frame headers for the seek index.
constexpr size_t SCAN_BLOCK = 65536;

// The bytes of the stream: a file kept open, or memory.
struct Source {
    std::ifstream file;
    const uint8_t* memory;
    std::vector<uint8_t> copy;
    uint64_t base; // where the stream's bytes start in the file
    uint64_t size;
};

// Up to `count` bytes from `offset` of the stream; how many were read.
size_t readAt(Source& source, uint64_t offset, uint8_t* out, size_t count)
{
    if (offset >= source.size)
        return 0;
    if (count > source.size - offset)
        count = size_t(source.size - offset);
    if (source.memory) {
        std::memcpy(out, source.memory + offset, count);
        return count;
    }
    source.file.clear();
    source.file.seekg(std::streamoff(source.base + offset));
    source.file.read(reinterpret_cast<char*>(out), std::streamsize(count));
    return size_t(source.file.gcount());
}

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

struct StreamDecoder {
    Source source;
    std::string name;
    Mp3Info info;
    FrameDecoder* frames;
    bool resampling; // the stream's rate is not the output's
    Resampler resampler;
    int64_t skip;     // raw samples before source frame 0 (the gapless trim)
    int64_t keep;     // source frames in the stream, once known
    bool lengthKnown; // from the info frame, or decoding reached the end

    // Decoding: the next byte to feed, the raw sample (counted from the first
    // audio frame) that the decoder gives next.
    uint64_t nextByte;
    int64_t rawNext;
    int64_t dropBelow; // source frames below this are thrown away (the run-up to a seek)
    bool ended;        // no more input, or the decoder failed
    std::vector<int16_t> raw;

    // Source frames decoded and trimmed, stereo, from source frame srcStart.
    std::vector<int16_t> src;
    int64_t srcStart;

    int64_t outNext; // the next output frame readStream gives

    // Where frame i * INDEX_STRIDE starts, for every such frame walked so far.
    std::vector<uint64_t> index;
    uint64_t scanByte; // the next frame header not yet walked
    int64_t scanFrame;
};

namespace {

int64_t bufferedFrames(const StreamDecoder* d)
{
    return int64_t(d->src.size() / 2);
}

int64_t outputLength(const StreamDecoder* d)
{
    return d->resampling ? resampledLength(d->info.sampleRate, d->keep) : d->keep;
}

// Decoding reached the end (or failed): the length is now known, and the
// frames between the last decoded one and the announced length are silence.
void finish(StreamDecoder* d)
{
    d->ended = true;
    if (!d->lengthKnown) {
        d->keep = gaplessTrim(d->info, d->rawNext).keep;
        d->lengthKnown = true;
    }
    int64_t beyond = d->srcStart + bufferedFrames(d) - d->keep;
    if (beyond > 0)
        d->src.resize(d->src.size() - size_t(beyond < bufferedFrames(d) ? beyond : bufferedFrames(d)) * 2);
}

// Raw decoder output (the file's channels) to trimmed stereo source frames.
void appendRaw(StreamDecoder* d)
{
    int channels = d->info.channels;
    int64_t count = int64_t(d->raw.size()) / channels;
    for (int64_t i = 0; i < count; ++i) {
        int64_t frame = d->rawNext + i - d->skip;
        if (frame < d->dropBelow || (d->lengthKnown && frame >= d->keep))
            continue;
        const int16_t* sample = &d->raw[size_t(i * channels)];
        d->src.push_back(sample[0]);
        d->src.push_back(sample[channels - 1]); // mono: the channel doubled
    }
    d->rawNext += count;
    d->raw.clear();
}

// Feeds the decoder one block of the file. False, with `why` set, when the
// decoder failed (the stream has then ended).
bool decodeMore(StreamDecoder* d, std::string& why)
{
    uint8_t block[FEED_BYTES];
    uint64_t end = d->info.audioEnd;
    size_t want = end - d->nextByte < FEED_BYTES ? size_t(end - d->nextByte) : FEED_BYTES;
    size_t got = readAt(d->source, d->nextByte, block, want);
    d->nextByte += got;
    bool last = got < want || d->nextByte >= end;
    bool ok = decodeFrameBytes(d->frames, block, got, last, &d->raw, why);
    appendRaw(d);
    if (!ok && d->rawNext > d->skip) {
        std::fprintf(stderr, "audiolib: \"%s\" cannot be decoded after %.1f s (%s); the rest is silence\n",
                     d->name.c_str(), double(d->rawNext - d->skip) / d->info.sampleRate, why.c_str());
    }
    if (!ok || last)
        finish(d);
    return ok;
}

// The source frames up to which decoding is final: what the decoder gave,
// less what the end trim may still take (when the length is not known).
int64_t settledSourceEnd(const StreamDecoder* d)
{
    int64_t decoded = d->rawNext - d->skip;
    if (d->lengthKnown)
        return decoded < d->keep ? decoded : d->keep;
    if (d->info.gapless && d->info.padding > DECODER_DELAY)
        decoded -= d->info.padding - DECODER_DELAY;
    return decoded;
}

// One past the last output frame that can be made from what is decoded.
int64_t producibleEnd(const StreamDecoder* d)
{
    if (d->ended)
        return outputLength(d);
    int64_t settled = settledSourceEnd(d);
    if (!d->resampling)
        return settled;
    // Output frame k needs source frames up to sourceFrameOf(k) + REACH.
    int64_t last = settled - RESAMPLE_REACH - 1; // the last source position usable
    if (last < 0)
        return 0;
    return ((last + 1) * 44100 + d->info.sampleRate - 1) / d->info.sampleRate;
}

// Source frames below what the next output frame needs are let go.
void dropUsedSource(StreamDecoder* d)
{
    int64_t needed = d->resampling ? firstSourceFrame(d->resampler, d->outNext) : d->outNext;
    int64_t drop = needed - d->srcStart;
    if (drop <= 0)
        return;
    if (drop > bufferedFrames(d))
        drop = bufferedFrames(d);
    d->src.erase(d->src.begin(), d->src.begin() + drop * 2);
    d->srcStart += drop;
}

// The frame header at `offset`, through a block cache; 0 past the audio.
uint32_t headerAt(StreamDecoder* d, uint64_t offset, std::vector<uint8_t>* cache, uint64_t* cacheStart)
{
    if (offset + 4 > d->info.audioEnd)
        return 0;
    if (offset < *cacheStart || offset + 4 > *cacheStart + cache->size()) {
        cache->resize(SCAN_BLOCK);
        *cacheStart = offset;
        cache->resize(readAt(d->source, offset, cache->data(), SCAN_BLOCK));
        if (cache->size() < 4)
            return 0;
    }
    return bigEndian32(cache->data() + (offset - *cacheStart));
}

// Where audio frame `frame` starts (counted from the first audio frame),
// walking frame headers as far as needed; the end of the audio when the file
// has fewer frames. Damaged stretches are passed over to the next header of
// the stream's rate, as the decoder does.
uint64_t frameOffset(StreamDecoder* d, int64_t frame)
{
    int64_t stride = frame / INDEX_STRIDE;
    std::vector<uint8_t> cache;
    uint64_t cacheStart = 0;
    while (int64_t(d->index.size()) <= stride && d->scanByte < d->info.audioEnd) {
        int channels, rate, bitrate;
        int bytes = mp3FrameBytes(headerAt(d, d->scanByte, &cache, &cacheStart), &channels, &rate, &bitrate);
        if (bytes == 0 || rate != d->info.sampleRate) {
            ++d->scanByte;
            continue;
        }
        if (d->scanFrame % INDEX_STRIDE == 0)
            d->index.push_back(d->scanByte);
        d->scanByte += uint64_t(bytes);
        ++d->scanFrame;
    }
    if (int64_t(d->index.size()) <= stride)
        return d->info.audioEnd;
    uint64_t offset = d->index[size_t(stride)];
    for (int64_t k = stride * INDEX_STRIDE; k < frame; ++k) {
        int channels, rate, bitrate;
        int bytes = mp3FrameBytes(headerAt(d, offset, &cache, &cacheStart), &channels, &rate, &bitrate);
        if (bytes == 0)
            break;
        offset += uint64_t(bytes);
    }
    return offset;
}

// Frames decoded before a seek's target so that the decoder's state (the bit
// reservoir of up to 511 bytes, the filter banks' overlap) is that of
// decoding from the start by the time the target is reached.
int64_t prerollFrames(const Mp3Info& info)
{
    return info.samplesPerFrame == 1152 ? 8 : 13;
}

StreamDecoder* openSource(StreamDecoder* d)
{
    Source& source = d->source;
    const char* name = d->name.c_str();
    uint8_t head[10] = {};
    size_t headBytes = readAt(source, 0, head, sizeof head);
    uint64_t end = source.size;
    if (source.size >= 128) {
        uint8_t tail[128];
        if (readAt(source, source.size - 128, tail, 128) == 128)
            end = mp3AudioEnd(tail, size_t(source.size));
    }
    uint64_t start = id3v2TagBytes(head, headBytes);
    std::vector<uint8_t> window(start < end ? size_t(end - start < LAYOUT_WINDOW ? end - start : LAYOUT_WINDOW) : 0);
    window.resize(readAt(source, start, window.data(), window.size()));
    if (start > end || !findMp3Layout(window.data(), size_t(start), window.size(), size_t(end), &d->info)) {
        std::fprintf(stderr, "audiolib: \"%s\" is not an MP3 file (no Layer III frames found)\n", name);
        delete d;
        return nullptr;
    }
    std::string why;
    d->frames = openFrameDecoder(d->info, why);
    if (!d->frames) {
        std::fprintf(stderr, "audiolib: cannot decode \"%s\": %s\n", name, why.c_str());
        delete d;
        return nullptr;
    }
    d->resampling = d->info.sampleRate != OUTPUT_RATE;
    if (d->resampling)
        makeResampler(d->info.sampleRate, &d->resampler);
    GaplessTrim trim = gaplessTrim(d->info, 0);
    d->skip = trim.skip;
    d->lengthKnown = d->info.gapless && d->info.frameCount > 0;
    d->keep = d->lengthKnown ? trim.keep : 0;
    d->nextByte = d->info.audioStart;
    d->scanByte = d->info.audioStart;

    // The first frames decode, or the stream is refused now rather than
    // playing silence later.
    while (!d->ended && producibleEnd(d) <= 0) {
        if (!decodeMore(d, why) && d->rawNext <= d->skip) {
            std::fprintf(stderr, "audiolib: cannot decode \"%s\": %s\n", name, why.c_str());
            closeStream(d);
            return nullptr;
        }
    }
    if (d->ended && (d->keep == 0 || d->rawNext <= d->skip)) {
        std::fprintf(stderr, "audiolib: \"%s\" decodes to no sound\n", name);
        closeStream(d);
        return nullptr;
    }
    return d;
}

} // namespace

StreamDecoder* openFileStream(const char* name, uint64_t offset, uint64_t length)
{
    std::error_code error;
    // Only a regular file: opening a pipe would wait for a writer for good.
    if (!std::filesystem::is_regular_file(std::filesystem::path(name), error)) {
        std::fprintf(stderr, "audiolib: cannot read \"%s\" (%s)\n", name,
                     error ? "no such file" : "not a regular file");
        return nullptr;
    }
    uint64_t size = std::filesystem::file_size(std::filesystem::path(name), error);
    StreamDecoder* d = new StreamDecoder{};
    d->name = name;
    d->source.file.open(std::filesystem::path(name), std::ios::binary);
    if (error || !d->source.file || offset > size) {
        std::fprintf(stderr, "audiolib: cannot read \"%s\"\n", name);
        delete d;
        return nullptr;
    }
    d->source.base = offset;
    d->source.size = length == 0 || length > size - offset ? size - offset : length;
    return openSource(d);
}

StreamDecoder* openMemoryStream(const uint8_t* data, size_t size, const char* name, bool copy)
{
    StreamDecoder* d = new StreamDecoder{};
    d->name = name;
    if (copy) {
        d->source.copy.assign(data, data + size);
        data = d->source.copy.data();
    }
    d->source.memory = data;
    d->source.size = size;
    return openSource(d);
}

int64_t readStream(StreamDecoder* d, int16_t* out, int64_t frames)
{
    int64_t produced = 0;
    while (produced < frames) {
        int64_t ready = producibleEnd(d) - d->outNext;
        if (ready <= 0) {
            if (d->ended)
                break;
            std::string why;
            decodeMore(d, why);
            continue;
        }
        int64_t count = ready < frames - produced ? ready : frames - produced;
        int16_t* to = out + produced * 2;
        if (d->resampling) {
            resampleFrames(d->resampler, d->src.data(), d->srcStart, bufferedFrames(d), d->ended ? d->keep : -1,
                           d->outNext, count, to);
        } else {
            // Frames past the decoded ones (a file cut short of its announced
            // length) are silence.
            int64_t from = d->outNext - d->srcStart;
            int64_t copied = bufferedFrames(d) - from < count ? bufferedFrames(d) - from : count;
            if (copied < 0)
                copied = 0;
            std::memcpy(to, d->src.data() + from * 2, size_t(copied) * 4);
            std::memset(to + copied * 2, 0, size_t(count - copied) * 4);
        }
        d->outNext += count;
        produced += count;
        dropUsedSource(d);
    }
    return produced;
}

void seekStream(StreamDecoder* d, int64_t frame)
{
    if (frame < 0)
        frame = 0;
    if (d->lengthKnown && frame > outputLength(d))
        frame = outputLength(d);
    int64_t needed = d->resampling ? firstSourceFrame(d->resampler, frame) : frame;
    if (needed < 0)
        needed = 0;
    // Already decoded: no need to decode again.
    if (needed >= d->srcStart && needed <= d->srcStart + bufferedFrames(d)) {
        d->outNext = frame;
        dropUsedSource(d);
        return;
    }
    int64_t perFrame = d->info.samplesPerFrame;
    int64_t target = (needed + d->skip) / perFrame;
    int64_t first = target - prerollFrames(d->info);
    if (first < 0)
        first = 0;
    std::string why;
    d->src.clear();
    d->srcStart = needed;
    d->dropBelow = needed;
    d->outNext = frame;
    d->rawNext = first * perFrame;
    d->nextByte = frameOffset(d, first);
    d->ended = false;
    if (!resetFrameDecoder(d->frames, why)) {
        std::fprintf(stderr, "audiolib: cannot decode \"%s\" after a seek: %s\n", d->name.c_str(), why.c_str());
        d->nextByte = d->info.audioEnd;
        finish(d);
    }
}

int64_t streamLength(const StreamDecoder* d, bool* exact)
{
    *exact = d->lengthKnown;
    if (d->lengthKnown)
        return outputLength(d);
    // Bytes at the first frame's bit rate, in output frames.
    uint64_t bytes = d->info.audioEnd - d->info.audioStart;
    return int64_t(bytes * 8 * uint64_t(OUTPUT_RATE) / uint64_t(d->info.bitrate));
}

int streamSourceRate(const StreamDecoder* d)
{
    return d->info.sampleRate;
}

void closeStream(StreamDecoder* d)
{
    if (d->frames)
        closeFrameDecoder(d->frames);
    delete d;
}
